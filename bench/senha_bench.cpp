// How many password hashes and verifications per second this computer does
// with the stored parameters (each one fills 19 MiB).
#include <benchmark/benchmark.h>

#include "dados/senha.hpp"

static void BM_ProtegerSenha(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(balcora::dados::proteger_senha("senha-de-teste"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProtegerSenha)->Unit(benchmark::kMillisecond);

static void BM_ConferirSenha(benchmark::State& state) {
    auto texto = *balcora::dados::proteger_senha("senha-de-teste");
    for (auto _ : state) benchmark::DoNotOptimize(balcora::dados::conferir_senha("senha-de-teste", texto));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConferirSenha)->Unit(benchmark::kMillisecond);
