#include <benchmark/benchmark.h>

#include "../tests/apoio/gerador_nfe.hpp"
#include "integracoes/nfe/leitor_nfe.hpp"

using namespace balcora;

namespace {

// A note at the item and instalment ceilings (990 items, 120 instalments).
std::string nota_cheia() {
    teste::NotaGerada g;
    g.itens.clear();
    for (std::uint32_t n = 1; n <= integracoes::itens_maximos_nfe; ++n) {
        teste::ItemGerado i;
        i.numero = n;
        i.vIPI = "1.00";
        g.itens.push_back(i);
    }
    for (int n = 1; n <= 120; ++n) g.duplicatas.push_back({teste::zeros(n, 3), "2026-12-10", "1.00"});
    return g.xml();
}

}  // namespace

// Read every time a note is previewed, confirmed or turned into bills.
static void BM_LerNfeCheia(benchmark::State& state) {
    const std::string xml = nota_cheia();
    for (auto _ : state) benchmark::DoNotOptimize(integracoes::ler_nfe(xml));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_LerNfeCheia)->Unit(benchmark::kMillisecond);

// The worst a file under the size ceiling can ask: parsed whole, then refused at the node ceiling.
static void BM_RecusaNosDemais(benchmark::State& state) {
    std::string xml = "<a>";
    while (xml.size() + 8 < integracoes::tamanho_maximo_nfe) xml += "<b/>";
    xml += "</a>";
    for (auto _ : state) benchmark::DoNotOptimize(integracoes::ler_nfe(xml));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_RecusaNosDemais)->Unit(benchmark::kMillisecond);
