#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "dados/auditoria.hpp"
#include "dados/banco.hpp"

using namespace balcora::dados;

// One audit append on a file database (WAL, synchronous FULL): the cost every
// change pays after its own commit.
static void BM_AnotarAuditoria(benchmark::State& state) {
    std::string modelo = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
    ::mkdtemp(modelo.data());
    {
        auto banco = abrir_banco(modelo + "/loja.db");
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
BENCHMARK(BM_AnotarAuditoria)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_HashAuditoria(benchmark::State& state) {
    const std::string detalhe(200, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(
            hash_auditoria(HASH_INICIAL, "2026-12-16T20:00:00.000Z", "dono", "CAIXA-1", "acao", detalhe));
}
BENCHMARK(BM_HashAuditoria);
