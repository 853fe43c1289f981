/*
 * Builds the whole period report from plain SQL texts. instrucoes() returns the statements as a
 * list, and relatorio() runs them one by one by position, binding de and ate, and stores each
 * result in its part of rel::Relatorio. The position in the list is the only link between a
 * statement and the type that reads it, so both functions must change together. The average ticket
 * and the product classes are worked out in C++ from rows already read, after the queries they
 * depend on.
 */
#pragma once
// The period report as it was first written, kept as the reference that the
// report of the data layer is compared with (the equivalence test) and
// measured against (the benchmark): thirteen statements run one after
// another, each choosing the period's sales by converting every stamp of a
// coarse UTC window to its local date, and the per-variation totals computed
// anew for the products, the categories, the sizes and the stock without sales.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dados/acesso.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dominio/relatorios/periodo.hpp"

namespace balcora::teste::referencia {

namespace rel = dados::relatorios;

// Builds the condition that column `c` falls on a local date from ?1 to ?2, both included. The
// numbered parameters can repeat in one statement and still take just two values.
inline std::string no_periodo(const std::string& c) {
    // The first two comparisons are on text, so they need stamps in the same ISO form. For de =
    // ate = 2024-03-10 they keep 2024-03-09T00:00 up to, but not including, 2024-03-12T00:00 UTC.
    // That is wide enough for any time zone: at UTC-3 the local day runs from 03:00 UTC on the
    // 10th to 03:00 on the 11th. The date() test then makes the exact cut.
    return c + " >= strftime('%Y-%m-%dT%H:%M:%fZ', ?1, '-1 day') AND " + c +
           " < strftime('%Y-%m-%dT%H:%M:%fZ', ?2, '+2 days') AND date(" + c + ", 'localtime') BETWEEN ?1 AND ?2";
}

// The statements in the order the report ran them, each with ?1 = de and ?2 = ate where it has them.
inline std::vector<std::string> instrucoes() {
    // Both texts come from the data layer's own constants, so a change there changes this
    // reference too. The parentheses let them stand as subqueries in a FROM.
    const std::string V = "(" + rel::vendas_do_periodo + ")";
    const std::string I = "(" + rel::itens_do_periodo + ")";
    // Goes directly after I: it names that subquery t and joins on its vid column, hence the
    // leading space.
    const std::string produto = " t JOIN variacoes va ON va.id = t.vid JOIN produtos pr ON pr.id = va.produto_id "
                                "JOIN categorias c ON c.id = pr.categoria_id";
    // Each position here is an index used in relatorio(), so a statement added or moved shifts the
    // ones after it. In the third, an item's revenue carries its share of the sale's discount: an
    // item of 60 in a sale with subtotal 100 and total 90 counts as 54, and only if its cost is
    // known.
    return {
        "SELECT COUNT(*), COALESCE(SUM(total), 0), COALESCE(SUM(desconto), 0) FROM " + V,
        "SELECT COUNT(*) FROM vendas v JOIN venda_cancelamentos c ON c.venda_id = v.id WHERE " +
            no_periodo("v.criada_em"),
        "SELECT COALESCE(SUM(i.quantidade), 0), COALESCE(SUM(CASE WHEN i.custo_unitario IS NOT NULL THEN "
        "i.total * v.total / v.subtotal END), 0), COALESCE(SUM(i.custo_unitario * i.quantidade), 0) FROM " +
            V + " v JOIN venda_itens i ON i.venda_id = v.id",
        "SELECT COALESCE(SUM(valor), 0) FROM trocas WHERE " + no_periodo("criada_em"),
        "SELECT date(v.criada_em, 'localtime') AS dia, COUNT(*) AS vendas, SUM(v.total) AS total FROM " + V +
            " v GROUP BY dia ORDER BY dia",
        "SELECT CAST(strftime('%H', v.criada_em, 'localtime') AS INTEGER) AS hora, COUNT(*) AS vendas, "
        "SUM(v.total) AS total FROM " +
            V + " v GROUP BY hora ORDER BY hora",
        "SELECT p.forma, SUM(p.valor) - CASE WHEN p.forma = 'dinheiro' THEN (SELECT COALESCE(SUM(x.troco), 0) "
        "FROM " + V + " x) ELSE 0 END AS valor FROM " + V +
            " v JOIN venda_pagamentos p ON p.venda_id = v.id GROUP BY p.forma ORDER BY valor DESC, p.forma",
        "SELECT pr.id AS produto_id, pr.descricao, c.nome AS categoria, SUM(t.pecas) AS pecas, "
        "SUM(t.receita) AS receita, SUM(t.custo) AS custo FROM " +
            I + produto + " GROUP BY pr.id ORDER BY receita DESC, pr.descricao LIMIT 5000",
        "SELECT c.nome AS categoria, SUM(t.pecas) AS pecas, SUM(t.receita) AS receita FROM " + I + produto +
            " GROUP BY c.id ORDER BY receita DESC",
        "SELECT va.tamanho, SUM(t.pecas) AS pecas FROM " + I +
            " t JOIN variacoes va ON va.id = t.vid WHERE va.tamanho <> '' GROUP BY va.tamanho "
            "ORDER BY pecas DESC, va.tamanho",
        "SELECT COALESCE(SUM(CASE WHEN a.vencimento >= hoje THEN a.valor END), 0), "
        "COALESCE(SUM(CASE WHEN a.vencimento < hoje AND julianday(hoje) - julianday(a.vencimento) <= 30 "
        "THEN a.valor END), 0), "
        "COALESCE(SUM(CASE WHEN julianday(hoje) - julianday(a.vencimento) BETWEEN 31 AND 60 THEN a.valor END), 0), "
        "COALESCE(SUM(CASE WHEN julianday(hoje) - julianday(a.vencimento) > 60 THEN a.valor END), 0), "
        "COUNT(DISTINCT CASE WHEN a.vencimento < hoje THEN a.cliente_id END), "
        "(SELECT COALESCE(SUM(total - desconto), 0) FROM crediario_pagamentos WHERE " +
            no_periodo("quando") + "), (SELECT COALESCE(SUM(multa + juros), 0) FROM crediario_pagamentos WHERE " +
            no_periodo("quando") +
            ") FROM (SELECT date('now', 'localtime') AS hoje) h LEFT JOIN crediario_em_aberto a ON 1 = 1",
        "SELECT COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo END), 0), "
        "COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo * p.custo END), 0), "
        "COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo * p.preco END), 0), "
        "COUNT(CASE WHEN s.saldo > 0 AND s.saldo <= v.estoque_minimo THEN 1 END), "
        "COUNT(CASE WHEN s.saldo <= 0 THEN 1 END) FROM estoque_saldos s CROSS JOIN variacoes v ON "
        "v.id = s.variacao_id CROSS JOIN produtos p ON p.id = v.produto_id WHERE v.ativa = 1 AND p.ativo = 1",
        "SELECT t.produto_id, t.descricao, t.categoria, t.saldo, t.valor_custo, "
        "(SELECT date(MAX(vv.criada_em), 'localtime') FROM variacoes x JOIN venda_itens ii ON "
        "ii.variacao_id = x.id JOIN vendas vv ON vv.id = ii.venda_id WHERE x.produto_id = t.produto_id) AS "
        "ultima_venda FROM (SELECT pr.id AS produto_id, pr.descricao, c.nome AS categoria, SUM(s.saldo) AS saldo, "
        "SUM(s.saldo) * pr.custo AS valor_custo FROM estoque_saldos s CROSS JOIN variacoes va ON "
        "va.id = s.variacao_id CROSS JOIN produtos pr ON pr.id = va.produto_id JOIN categorias c ON "
        "c.id = pr.categoria_id WHERE s.saldo > 0 AND va.ativa = 1 AND pr.ativo = 1 AND pr.id NOT IN "
        "(SELECT vi.produto_id FROM " +
            I +
            " ti JOIN variacoes vi ON vi.id = ti.vid) GROUP BY pr.id ORDER BY valor_custo DESC, pr.id LIMIT 200) t "
            "ORDER BY t.valor_custo DESC, t.produto_id",
    };
}

// The report assembled from those statements, outside any transaction, as it was.
inline dados::Resultado<rel::Relatorio> relatorio(const dados::Conexao& c, std::string_view de,
                                                  std::string_view ate) {
    using dominio::Dinheiro;
    using Tres = std::tuple<std::int64_t, Dinheiro, Dinheiro>;
    const auto sql = instrucoes();
    // For statements that must give exactly one row; a missing row becomes an error rather than a
    // zeroed result. T appears only in the return type, so callers have to name it through
    // operator().
    auto uma = [&]<class T>(std::size_t i) -> dados::Resultado<T> {
        auto r = TRY(dados::um<T>(c, sql[i], de, ate));
        if (!r) return std::unexpected(dados::ErroDados::consulta("sem linha"));
        return std::move(*r);
    };
    auto todas = [&]<class T>(std::size_t i) { return dados::todas<T>(c, sql[i], de, ate); };
    rel::Relatorio r;
    auto& v = r.vendas;
    // Columns are matched by position alone: count, total and discount must keep this order in the
    // SELECT.
    std::tie(v.vendas, v.faturamento, v.descontos) = TRY(uma.template operator()<Tres>(0));
    v.canceladas = TRY(uma.template operator()<std::int64_t>(1));
    std::tie(v.pecas, v.receita_com_custo, v.custo) = TRY(uma.template operator()<Tres>(2));
    v.devolvido = TRY(uma.template operator()<Dinheiro>(3));
    v.por_dia = TRY(todas.template operator()<rel::VendasDoDia>(4));
    v.por_hora = TRY(todas.template operator()<rel::VendasDaHora>(5));
    // Change handed back is taken off the cash total once for the whole period: 100 received in
    // cash with 20 of change gives 80.
    v.por_forma = TRY(todas.template operator()<rel::ValorPorForma>(6));
    // Needs faturamento and vendas from statement 0, so it cannot move above that read.
    v.ticket_medio = dominio::ticket_medio(v.faturamento, v.vendas);
    using Linha = std::tuple<std::int64_t, std::string, std::string, std::int64_t, Dinheiro, std::optional<Dinheiro>>;
    // The cost is optional because SUM over only NULL costs is NULL, which keeps an unknown cost
    // apart from zero. The "C" is a placeholder until the classes are known.
    for (auto& [id, descricao, categoria, pecas, receita, custo] : TRY(todas.template operator()<Linha>(7)))
        r.produtos.push_back({id, std::move(descricao), std::move(categoria), pecas, receita, custo, "C"});
    std::vector<Dinheiro> receitas;
    for (const auto& p : r.produtos) receitas.push_back(p.receita);
    // The revenues arrive in descending order from the query, which stops at 5000 products, so
    // products beyond that take no part in the classes.
    auto classes = dominio::classificar_abc(receitas);
    // Matches by index, so there must be one class per product, in the same order.
    for (std::size_t i = 0; i < r.produtos.size(); ++i) r.produtos[i].classe = std::move(classes[i]);
    r.categorias = TRY(todas.template operator()<rel::CategoriaDoRelatorio>(8));
    r.tamanhos = TRY(todas.template operator()<rel::TamanhoDoRelatorio>(9));
    // Open amounts are aged against today's local date, not the period: 30 days late falls in the
    // second sum, 31 in the third and 61 in the fourth. Just the two sums of payments received
    // follow de and ate. The LEFT JOIN from a one-row table keeps a row of zeros when nothing is
    // open.
    r.crediario = TRY(uma.template operator()<rel::ResumoCrediario>(10));
    // Takes stock as it is now, whatever the period. With a minimum of 3, a balance of 2 counts as
    // low, while 0 counts only among those out of stock.
    r.estoque = TRY(uma.template operator()<rel::ResumoEstoque>(11));
    // Products with stock but no sale in the period. The inner query first keeps the 200 with the
    // most money tied up, and the last sale date is looked up for those rows.
    r.parados = TRY(todas.template operator()<rel::ProdutoParado>(12));
    return r;
}

}  // namespace balcora::teste::referencia
