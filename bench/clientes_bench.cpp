#include <benchmark/benchmark.h>

#include <string>

#include "dados/banco.hpp"
#include "dados/clientes.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/calendario.hpp"

using namespace balcora;

namespace {

// `clientes` customers registered over the years in no name order, one in
// five with eleven paid instalments and one still open.
dados::Banco clientes_com_historico(int clientes) {
    auto b = dados::abrir_memoria_sem_dados().value();
    auto c = b.pool->emprestar().value();
    const std::string n = std::to_string(clientes);
    auto r = c->executar_script(
        "PRAGMA foreign_keys = OFF; BEGIN;"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") "
        "INSERT INTO clientes (id, nome, cpf) SELECT i, printf('Cliente %06d', i * 7919 % " + n + "), "
        "printf('%011d', i) FROM s;"
        "WITH RECURSIVE m(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM m WHERE k < 12) "
        "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
        "SELECT c.id, c.id, m.k, printf('2025-%02d-10', m.k % 12 + 1), 5000, 1 FROM clientes c, m WHERE c.id % 5 = 0;"
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
        "SELECT id, 1, 'dinheiro', 5000, 0, 0, 5000, 'x' FROM crediario_parcelas WHERE numero < 12;"
        "COMMIT; PRAGMA foreign_keys = ON;");
    if (!r) std::abort();
    return b;
}

// The list as it read before: the credit of every matching customer, then the cut.
constexpr const char* LISTA_ANTIGA =
    "SELECT c.id, c.nome, c.cpf, c.telefone, c.endereco, c.limite, c.ativo, c.removido_em IS NOT NULL AS removido, "
    "c.nascimento, COALESCE((SELECT SUM(valor) FROM crediario_em_aberto p WHERE p.cliente_id = c.id), 0), "
    "(SELECT COUNT(*) FROM crediario_em_aberto p WHERE p.cliente_id = c.id AND p.vencimento < date('now', 'localtime')) "
    "FROM clientes c WHERE c.removido_em IS NULL AND (?1 = '' OR c.nome LIKE '%' || ?1 || '%' OR "
    "(length(?2) >= 3 AND c.cpf LIKE ?2 || '%')) ORDER BY c.ativo DESC, c.nome COLLATE NOCASE LIMIT ?3";

}  // namespace

// The customer list at the till searched with nothing typed (its page of
// 300), beside the same list as it read before: args are the customers
// registered, and 1 for the old read.
static void BM_ClientesListarSemBusca(benchmark::State& state) {
    auto banco = clientes_com_historico(static_cast<int>(state.range(0)));
    auto c = banco.pool->emprestar().value();
    const bool antiga = state.range(1) == 1;
    for (auto _ : state) {
        if (antiga) {
            auto st = c->preparar(LISTA_ANTIGA);
            st->com(std::string_view(""), std::string_view(""), std::int64_t{300});
            while (st->passo().value_or(false)) benchmark::DoNotOptimize(st->inteiro(9));
        } else {
            auto lista = dados::listar_clientes(*c, "", "", 300);
            if (!lista || lista->size() != 300) state.SkipWithError("lista falhou");
            benchmark::DoNotOptimize(lista);
        }
    }
}
BENCHMARK(BM_ClientesListarSemBusca)->ArgNames({"clientes", "leitura_antiga"})->ArgsProduct({{1'000, 5'000, 20'000}, {0, 1}});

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
