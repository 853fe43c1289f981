#pragma once
// Timing a data-layer call beside the bare statements it wraps: each
// iteration runs the call and then the statements (prepared once, bound,
// stepped to the end, no column read) on the same connection, so the ratio
// shows what the program adds on top of SQLite under the same load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../tests/apoio/processo.hpp"
#include "dados/banco.hpp"
#include "dados/pool.hpp"

namespace balcora::bench {

// A store file in a fresh temporary folder, loaded by `carga` in one
// transaction and analysed; no pool when anything failed. Removed at the end.
struct BancoDeCarga {
    std::string pasta;
    dados::Banco banco;

    explicit BancoDeCarga(const std::string& carga) {
        pasta = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
        ::mkdtemp(pasta.data());
        auto aberto = dados::abrir_banco(pasta + "/loja.db");
        if (!aberto) return;
        banco = std::move(*aberto);
        auto c = banco.pool->emprestar();
        if (!c || !(*c)->executar_script("BEGIN;" + carga + "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);")) banco = {};
    }
    ~BancoDeCarga() {
        banco = {};
        std::filesystem::remove_all(pasta);
    }
};

// A store file loaded by `carga` once and kept at `caminho` for later runs,
// opened (and migrated) as the program opens it; no pool when anything
// failed. A load cut short leaves no file behind under that name.
struct BancoGuardado {
    dados::Banco banco;

    BancoGuardado(const std::filesystem::path& caminho, const std::string& carga) {
        std::error_code ec;
        if (!std::filesystem::exists(caminho, ec)) {
            std::filesystem::create_directories(caminho.parent_path(), ec);
            const auto fazendo = caminho.string() + ".fazendo";
            for (const char* fim : {"", "-wal", "-shm"}) std::filesystem::remove(fazendo + fim, ec);
            {
                auto novo = dados::abrir_banco(fazendo);
                if (!novo) return;
                auto c = novo->pool->emprestar();
                if (!c || !(*c)->executar_script("BEGIN;" + carga + "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);"))
                    return;
            }
            std::filesystem::rename(fazendo, caminho, ec);
            if (ec) return;
        }
        if (auto aberto = dados::abrir_banco(caminho.string())) banco = std::move(*aberto);
    }
};

inline std::string pasta_do_bench() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// balcora-cmd of the build on `pasta`/dados, its vault in `pasta`/cofre.
inline teste::Processo balcora_cmd(const std::filesystem::path& pasta) {
    return teste::Processo(pasta_do_bench() + "/balcora-cmd", {},
                           {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()},
                            {"XDG_CONFIG_HOME", (pasta / "cofre").string()},
                            {"COMPUTERNAME", "CAIXA-1"}});
}

// A store as balcora-cmd finds it: the owner ("dona", "segredo1") created
// through the program on an empty store, then `carga` loaded into it (the
// program refuses an owner for a store that already has sales). Kept under
// the build folder as `nome` (the store and the vault), complete once
// "pronta" is there; copy it before a run writes to it.
inline std::optional<std::filesystem::path> loja_do_programa(const std::string& nome, const std::string& carga) {
    const auto pasta = std::filesystem::path(BALCORA_BENCH_LOJAS) / nome;
    std::error_code ec;
    if (std::filesystem::exists(pasta / "pronta", ec)) return pasta;
    std::filesystem::remove_all(pasta, ec);
    std::filesystem::create_directories(pasta / "dados", ec);
    std::filesystem::create_directories(pasta / "cofre", ec);
    {
        auto cmd = balcora_cmd(pasta);
        const auto dona = cmd.pedir(
            R"({"comando":"instalacao_criar_dono","args":{"nome":"Dona","login":"dona","senha":"segredo1","eula":"1.5"}})");
        if (!dona.starts_with("{\"ok\"")) return std::nullopt;
        cmd.fechar_entrada();
        cmd.esperar();
    }
    {
        auto banco = dados::abrir_banco((pasta / "dados" / "loja.db").string());
        if (!banco) return std::nullopt;
        auto c = banco->pool->emprestar();
        if (!c || !(*c)->executar_script("BEGIN;" + carga + "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);"))
            return std::nullopt;
    }
    std::ofstream(pasta / "pronta") << "\n";
    return pasta;
}

// A store in memory with the schema, after `script`; the bench stops at once when the script fails.
inline dados::Banco em_memoria(const std::string& script) {
    auto banco = dados::abrir_memoria_sem_dados();
    if (!banco) std::abort();
    if (auto c = banco->pool->emprestar(); !c || !(*c)->executar_script(script)) std::abort();
    return std::move(*banco);
}

// A statement of its own, outside the connection's cache, so that holding it
// never makes the data layer prepare a second copy of the same text.
inline dados::Instrucao bare(const dados::Conexao& c, std::string_view sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(c.bruto(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    return dados::Instrucao(st);
}

// The bare statement: bound, every row stepped, no column read.
inline void passar(dados::Instrucao& st, const auto&... parametros) {
    st.reiniciar();
    st.com(parametros...);
    while (st.passo().value_or(false)) {
    }
}

// Counters per call, in `unidade` ("us" or "ms"): chamada_<u>, select_<u> and their ratio.
// A call that takes the pool borrows its own connections, so none is held
// while it runs; the statements then run on a connection borrowed after it.
template <class Periodo, class Chamada, class Bare>
void lado_a_lado(benchmark::State& state, dados::Pool* pool, const char* erro_carga, Chamada chamada, Bare bare_) {
    using Relogio = std::chrono::steady_clock;
    if (!pool) return state.SkipWithError(erro_carga);
    constexpr bool no_pool = std::is_invocable_v<Chamada, dados::Pool&>;
    std::optional<dados::Emprestimo> c;
    if constexpr (!no_pool) c.emplace(std::move(*pool->emprestar()));
    Relogio::duration na_chamada{}, no_bare{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        bool feita = false;
        if constexpr (no_pool) feita = chamada(*pool);
        else feita = chamada(**c);
        if (!feita) return state.SkipWithError("a chamada falhou");
        const auto t1 = Relogio::now();
        if constexpr (no_pool) c.emplace(std::move(*pool->emprestar()));
        bare_(**c);
        if constexpr (no_pool) c.reset();
        const auto t2 = Relogio::now();
        na_chamada += t1 - t0;
        no_bare += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double por_chamada = std::chrono::duration<double, Periodo>(na_chamada).count() / n;
    const double select = std::chrono::duration<double, Periodo>(no_bare).count() / n;
    const bool micro = std::is_same_v<Periodo, std::micro>;
    state.counters[micro ? "chamada_us" : "chamada_ms"] = por_chamada;
    state.counters[micro ? "select_us" : "select_ms"] = select;
    state.counters["razao"] = por_chamada / select;
}

}  // namespace balcora::bench
