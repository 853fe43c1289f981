#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "dados/auditoria.hpp"
#include "dados/banco.hpp"
#include "dados/pool.hpp"

using namespace balcora::dados;

// One audit append on a file database (WAL, synchronous FULL): the cost every
// change pays after its own commit.
// Argument 1: on the store's file; 0: in memory, where the CPU work of an
// append (the statements' parsing above all) is all there is to see.
static Resultado<Banco> abrir_para_medir(const std::string& pasta, bool arquivo) {
    return arquivo ? abrir_banco(pasta + "/loja.db") : abrir_memoria_sem_dados();
}

static void BM_AnotarAuditoria(benchmark::State& state) {
    std::string modelo = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
    ::mkdtemp(modelo.data());
    {
        auto banco = abrir_para_medir(modelo, state.range(0) != 0);
        if (!banco) {
            state.SkipWithError("banco");
            return;
        }
        const nlohmann::json detalhe = {{"venda", 123}, {"total", "27,90"}};
        for (auto _ : state) {
            auto r = auditar(*banco->pool, "CAIXA-1", "dono", "venda_registrada", detalhe);
            benchmark::DoNotOptimize(r);
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(modelo);
}
// Ten thousand appends: a long enough chain that the index on the last record matters.
// Wall time, not CPU time: an append mostly waits for its commit to reach the disk,
// so records per second must count that wait.
BENCHMARK(BM_AnotarAuditoria)->Arg(1)->Arg(0)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_HashAuditoria(benchmark::State& state) {
    const std::string detalhe(200, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(
            hash_auditoria(HASH_INICIAL, "2026-12-16T20:00:00.000Z", "dono", "CAIXA-1", "acao", detalhe));
}
BENCHMARK(BM_HashAuditoria);

// The floor of an append: the same statements on the same kind of database,
// prepared once and run through the SQLite C interface in a plain loop, with
// the same hash. An append through the program should stay within 1.1× of it.
static void BM_AnotarAuditoriaPisoApiC(benchmark::State& state) {
    std::string modelo = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
    ::mkdtemp(modelo.data());
    {
        auto banco = abrir_para_medir(modelo, state.range(0) != 0);
        auto c = banco ? banco->pool->emprestar() : Resultado<Emprestimo>(std::unexpected(ErroDados::abrir("")));
        if (!c) {
            state.SkipWithError("banco");
            return;
        }
        sqlite3* db = (*c)->bruto();
        sqlite3_stmt *inicio, *ultimo, *agora, *inserir, *fim;
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &inicio, nullptr);
        sqlite3_prepare_v2(db, "SELECT hash FROM auditoria ORDER BY id DESC LIMIT 1", -1, &ultimo, nullptr);
        sqlite3_prepare_v2(db, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')", -1, &agora, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO auditoria (quando, usuario, computador, acao, detalhe, hash_anterior, hash) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           -1, &inserir, nullptr);
        sqlite3_prepare_v2(db, "COMMIT", -1, &fim, nullptr);
        const std::string detalhe = nlohmann::json{{"venda", 123}, {"total", "27,90"}}.dump();
        for (auto _ : state) {
            sqlite3_step(inicio);
            sqlite3_reset(inicio);
            std::string anterior(HASH_INICIAL);
            if (sqlite3_step(ultimo) == SQLITE_ROW) anterior = reinterpret_cast<const char*>(sqlite3_column_text(ultimo, 0));
            sqlite3_reset(ultimo);
            sqlite3_step(agora);
            std::string quando = reinterpret_cast<const char*>(sqlite3_column_text(agora, 0));
            sqlite3_reset(agora);
            auto hash = hash_auditoria(anterior, quando, "dono", "CAIXA-1", "venda_registrada", detalhe);
            const std::string campos[] = {quando, "dono", "CAIXA-1", "venda_registrada", detalhe, anterior, hash};
            for (int i = 0; i < 7; ++i)
                sqlite3_bind_text(inserir, i + 1, campos[i].data(), static_cast<int>(campos[i].size()), SQLITE_TRANSIENT);
            sqlite3_step(inserir);
            sqlite3_reset(inserir);
            sqlite3_step(fim);
            sqlite3_reset(fim);
        }
        for (auto* st : {inicio, ultimo, agora, inserir, fim}) sqlite3_finalize(st);
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(modelo);
}
BENCHMARK(BM_AnotarAuditoriaPisoApiC)->Arg(1)->Arg(0)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
