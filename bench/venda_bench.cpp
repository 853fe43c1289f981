#include <benchmark/benchmark.h>

#include <vector>

#include "dominio/venda.hpp"

using namespace balcora::dominio;

namespace {

// A full sale: 200 lines (the most one sale may hold), a promotion, a
// percentage discount a manager authorised and three payments with change.
struct VendaCheia {
    std::vector<LinhaVenda> linhas;
    std::vector<Pagamento> pagamentos;
    Desconto desconto = DescontoPercentual{1500};
    Dinheiro promocoes = 2500;
};

VendaCheia venda_cheia() {
    VendaCheia v;
    Dinheiro subtotal = 0;
    for (int i = 0; i < 200; ++i) {
        const std::int64_t pecas = 1 + i % 3;
        const Dinheiro total = (1990 + 37 * i) * pecas;
        v.linhas.push_back({total, pecas});
        subtotal += total;
    }
    v.pagamentos = {{FormaPagamento::pix, 100000}, {FormaPagamento::credito, 200000},
                    {FormaPagamento::dinheiro, subtotal}};
    return v;
}

PedidoVenda pedido_cheio() {
    PedidoVenda p;
    p.chave = "0f8e2c1a-7b3d-4e5f-9a0b-1c2d3e4f5a6b";
    for (int i = 0; i < 180; ++i) p.itens.push_back({i % 150, 1 + i % 3});
    for (int i = 0; i < 20; ++i) p.avulsos.push_back({"  Ajuste de  barra ", 1500});
    p.pagamentos = {{FormaPagamento::pix, 100000}, {FormaPagamento::dinheiro, 50000}};
    p.desconto = DescontoPercentual{1500};
    p.cpf_nota = "111.444.777-35";
    return p;
}

const Autorizador gerente{"gerente", Perfil::gerente, Permissao::desconto_alto};

}  // namespace

// The totals, change and discount ceiling of a 200-line sale, as the till
// computes them inside the sale transaction.
static void BM_TotaisVenda200Itens(benchmark::State& state) {
    const VendaCheia v = venda_cheia();
    for (auto _ : state) {
        auto totais = calcular_totais_venda(v.linhas, v.promocoes, v.desconto, v.pagamentos);
        if (!totais) {
            state.SkipWithError(mensagem(totais.error()).c_str());
            return;
        }
        auto autorizado = conferir_limite_desconto(*totais, Perfil::operador, gerente);
        benchmark::DoNotOptimize(autorizado);
    }
    state.SetItemsProcessed(state.iterations());
    // One iteration is one whole sale: the figure the till's throughput is judged by.
    state.counters["vendas/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TotaisVenda200Itens);

// The request check that runs before the transaction: 180 items merged by
// variation, 20 loose lines, payments, CPF on the receipt and discount.
static void BM_ValidarVenda200Linhas(benchmark::State& state) {
    const PedidoVenda modelo = pedido_cheio();
    for (auto _ : state) {
        auto pedido = validar_venda(modelo);
        if (!pedido) {
            state.SkipWithError(mensagem(pedido.error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(pedido);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidarVenda200Linhas);
