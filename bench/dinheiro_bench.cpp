#include <benchmark/benchmark.h>

#include "dominio/dinheiro.hpp"

using namespace balcora::dominio;

// Writing an amount: done for every line of every receipt and screen.
static void BM_TextoDinheiro(benchmark::State& state) {
    Dinheiro v = -987'654'321;
    for (auto _ : state) {
        benchmark::DoNotOptimize(texto_dinheiro(v));
        v += 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextoDinheiro);

// Reading a typed amount with currency sign and thousands points.
static void BM_LerDinheiro(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ler_dinheiro("  R$ 1.234.567,89 "));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LerDinheiro);

// The 128-bit half-up share used for every percentage discount.
static void BM_PercentualDe(benchmark::State& state) {
    Dinheiro v = 1999;
    for (auto _ : state) {
        benchmark::DoNotOptimize(percentual_de(v, 1250));
        ++v;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PercentualDe);
