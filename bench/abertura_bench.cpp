#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "dados/banco.hpp"
#include "dados/esquema_demonstracao.hpp"

using namespace balcora::dados;

// Opening the demonstration (in-memory store from the image made at build
// time, and the seed) against opening a store already on disk: the
// demonstration should start as fast. Running the migrations instead of
// starting from the image, for comparison.
static void BM_AbrirDemonstracao(benchmark::State& state) {
    for (auto _ : state) {
        auto banco = abrir_demonstracao(esquema_demonstracao());
        if (!banco) state.SkipWithError("demonstracao");
        benchmark::DoNotOptimize(banco);
    }
}
BENCHMARK(BM_AbrirDemonstracao)->Unit(benchmark::kMillisecond);

static void BM_AbrirDemonstracaoMigrando(benchmark::State& state) {
    for (auto _ : state) {
        auto banco = abrir_demonstracao();
        if (!banco) state.SkipWithError("demonstracao");
        benchmark::DoNotOptimize(banco);
    }
}
BENCHMARK(BM_AbrirDemonstracaoMigrando)->Unit(benchmark::kMillisecond);

static void BM_AbrirLojaNoDisco(benchmark::State& state) {
    std::string modelo = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
    ::mkdtemp(modelo.data());
    const auto caminho = modelo + "/loja.db";
    (void)abrir_banco(caminho);
    for (auto _ : state) {
        auto banco = abrir_banco(caminho);
        if (!banco) state.SkipWithError("banco");
        benchmark::DoNotOptimize(banco);
    }
    std::filesystem::remove_all(modelo);
}
BENCHMARK(BM_AbrirLojaNoDisco)->Unit(benchmark::kMillisecond);
