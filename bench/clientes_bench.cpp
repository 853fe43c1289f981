#include <benchmark/benchmark.h>

#include <string>

#include "dados/banco.hpp"
#include "dados/clientes.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/calendario.hpp"
#include "lado_a_lado.hpp"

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
    const std::string n = std::to_string(pagas);
    return bench::em_memoria(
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

namespace {

// The open instalments as the till read them before the open set was kept:
// every instalment of the customer, each looked up among the payments.
constexpr const char* ABERTAS_ANTIGA =
    "SELECT p.id, p.venda_id, p.numero, (SELECT COUNT(*) FROM crediario_parcelas x WHERE x.venda_id = p.venda_id), "
    "p.vencimento, p.valor, p.juros_mora, strftime('%d/%m/%Y %H:%M', g.quando, 'localtime'), g.forma, g.multa, "
    "g.juros, g.total, g.desconto FROM crediario_parcelas p LEFT JOIN crediario_pagamentos g ON g.parcela_id = p.id "
    "WHERE p.cliente_id = ?1 AND g.parcela_id IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos v WHERE v.venda_id = p.venda_id) "
    "ORDER BY p.vencimento, p.venda_id, p.numero";

}  // namespace

// The customer's open instalments as the till lists them to receive one,
// for a customer with years of paid instalments, beside the same list as it
// was read: args are the paid instalments, and 1 for the old read.
static void BM_ParcelasAbertasComParcelasPagas(benchmark::State& state) {
    auto banco = cliente_com_parcelas_pagas(static_cast<int>(state.range(0)), false);
    auto c = banco.pool->emprestar().value();
    const bool antiga = state.range(1) == 1;
    for (auto _ : state) {
        std::size_t n = 0;
        if (antiga) {
            auto st = c->preparar(ABERTAS_ANTIGA);
            st->com(std::int64_t{1});
            while (st->passo().value_or(false)) ++n;
        } else {
            auto lidas = dados::crediario::ler_parcelas_abertas(*c, 1);
            n = lidas ? lidas->size() : 0;
        }
        if (n != 1) state.SkipWithError("leitura falhou");
    }
}
BENCHMARK(BM_ParcelasAbertasComParcelasPagas)
    ->ArgNames({"pagas", "leitura_antiga"})
    ->ArgsProduct({{0, 120, 600, 6'000}, {0, 1}});
