#include <benchmark/benchmark.h>

#include <string>

#include "dados/banco.hpp"
#include "dados/clientes.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/calendario.hpp"

using namespace balcora;

namespace {

// The open instalments as they were found before the open set was kept:
// every instalment of the customer, each looked up among the payments.
constexpr const char* VISAO_ABERTAS_ANTIGA =
    "DROP VIEW crediario_em_aberto;"
    "CREATE VIEW crediario_em_aberto AS SELECT p.* FROM crediario_parcelas p "
    "WHERE NOT EXISTS (SELECT 1 FROM crediario_pagamentos g WHERE g.parcela_id = p.id) "
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = p.venda_id);";

// One customer who has paid `pagas` instalments over the years and owes one.
dados::Banco cliente_com_parcelas_pagas(int pagas, bool visao_antiga) {
    auto b = dados::abrir_memoria_sem_dados().value();
    auto c = b.pool->emprestar().value();
    const std::string n = std::to_string(pagas);
    auto r = c->executar_script(
        "PRAGMA foreign_keys = OFF; BEGIN;"
        "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Bia', '52998224725');"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") "
        "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
        "SELECT 1 + (i - 1) / 12, 1, 1 + (i - 1) % 12, '2024-01-10', 5000, 1 FROM s WHERE " + n + " > 0;"
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
        "SELECT id, 1, 'dinheiro', 5000, 0, 0, 5000, 'x' FROM crediario_parcelas;"
        "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
        "VALUES (999999, 1, 1, '2999-01-10', 5000, 1);" +
        (visao_antiga ? VISAO_ABERTAS_ANTIGA : "") + "COMMIT; PRAGMA foreign_keys = ON;");
    if (!r) std::abort();
    return b;
}

}  // namespace

// What a customer owes, as a sale on credit checks it, for a customer with
// years of paid instalments, beside the same read through the view as it
// was: args are the paid instalments, and 1 for the old view.
static void BM_DividaDoClienteComParcelasPagas(benchmark::State& state) {
    auto banco = cliente_com_parcelas_pagas(static_cast<int>(state.range(0)), state.range(1) == 1);
    auto c = banco.pool->emprestar().value();
    const auto dia = dominio::Data{2026, 1, 10};
    for (auto _ : state) {
        auto divida = dados::crediario::ler_divida_do_cliente(*c, 1, dia);
        if (!divida || divida->em_aberto != 5000) state.SkipWithError("leitura falhou");
        benchmark::DoNotOptimize(divida);
    }
}
BENCHMARK(BM_DividaDoClienteComParcelasPagas)
    ->ArgNames({"pagas", "visao_antiga"})
    ->ArgsProduct({{0, 120, 600, 6'000}, {0, 1}});

// The same customer's row in the customer search, beside the old view.
static void BM_ClienteNaBuscaComParcelasPagas(benchmark::State& state) {
    auto banco = cliente_com_parcelas_pagas(static_cast<int>(state.range(0)), state.range(1) == 1);
    auto c = banco.pool->emprestar().value();
    for (auto _ : state) {
        auto lista = dados::listar_clientes(*c, "Bia", "", 300);
        if (!lista || lista->size() != 1) state.SkipWithError("lista falhou");
        benchmark::DoNotOptimize(lista);
    }
}
BENCHMARK(BM_ClienteNaBuscaComParcelasPagas)
    ->ArgNames({"pagas", "visao_antiga"})
    ->ArgsProduct({{0, 120, 600, 6'000}, {0, 1}});
