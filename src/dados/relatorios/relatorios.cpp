#include "dados/relatorios/relatorios.hpp"

#include <fmt/format.h>

#include <chrono>
#include <tuple>

#include "dados/acesso.hpp"
#include "dados/relogio_banco.hpp"
#include "dominio/calendario.hpp"
#include "dominio/relatorios/periodo.hpp"

namespace balcora::dados::relatorios {

namespace {

// The three time conditions on a UTC stamp column: the coarse window on the
// stored text (served by the column's index), then the exact local day.
std::string no_periodo(std::string_view coluna) {
    const std::string c(coluna);
    return c + " >= strftime('%Y-%m-%dT%H:%M:%fZ', ?1, '-1 day') AND " + c +
           " < strftime('%Y-%m-%dT%H:%M:%fZ', ?2, '+2 days') AND date(" + c + ", 'localtime') BETWEEN ?1 AND ?2";
}

}  // namespace

const std::string vendas_do_periodo =
    "SELECT v.* FROM vendas v WHERE " + no_periodo("v.criada_em") +
    " AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)";

const std::string itens_do_periodo =
    "SELECT i.variacao_id AS vid, SUM(i.quantidade) AS pecas, SUM(i.total * v.total / v.subtotal) AS receita, "
    "SUM(i.custo_unitario * i.quantidade) AS custo FROM (" +
    vendas_do_periodo + ") v JOIN venda_itens i ON i.venda_id = v.id GROUP BY i.variacao_id";

namespace {

const std::string V = "(" + vendas_do_periodo + ")";
const std::string I = "(" + itens_do_periodo + ")";

const std::string SQL_FORMAS =
    "SELECT p.forma, SUM(p.valor) - CASE WHEN p.forma = 'dinheiro' THEN (SELECT COALESCE(SUM(x.troco), 0) FROM " + V +
    " x) ELSE 0 END AS valor FROM " + V +
    " v JOIN venda_pagamentos p ON p.venda_id = v.id GROUP BY p.forma ORDER BY valor DESC, p.forma";

// ---- The period report ----
//
// The period is chosen once, as the stored stamps [?1, ?2) of its first and
// past-its-last local instants (faixa_local), so that every statement reads
// a plain range of the stamp's index and converts no stamp to local time to
// choose it. The per-variation totals, the per-product totals and the sales
// per local hour are computed once into temporary tables of the connection,
// inside the caller's read transaction; the sections read them. Each
// statement below keeps the old figure, order and tie: the rows reach every
// ORDER BY in the same order as before (grouped by the same key), and sums of
// sums are the same integers.

const std::string DO_PERIODO = " v.criada_em >= ?1 AND v.criada_em < ?2 ";
const std::string VENDAS_VALIDAS =
    " FROM vendas v WHERE" + DO_PERIODO + "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)";

// Temporary tables live with the connection; emptied before and after each report.
const std::string PREPARAR_TEMPORARIAS =
    "CREATE TEMP TABLE IF NOT EXISTS relatorio_variacoes (vid INTEGER PRIMARY KEY, pecas INTEGER, receita INTEGER, "
    "custo INTEGER, receita_com_custo INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS relatorio_produtos (pid INTEGER PRIMARY KEY, pecas INTEGER, receita INTEGER, "
    "custo INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS relatorio_horas (dia_hora TEXT, vendas INTEGER, total INTEGER, "
    "desconto INTEGER, troco INTEGER);";
const std::string ESVAZIAR_TEMPORARIAS =
    "DELETE FROM temp.relatorio_variacoes; DELETE FROM temp.relatorio_produtos; DELETE FROM temp.relatorio_horas;";

// The sales of the period per local day and hour ('YYYY-MM-DDTHH'): one
// local-time conversion per sale for the whole report.
const std::string ENCHER_HORAS =
    "INSERT INTO temp.relatorio_horas SELECT strftime('%Y-%m-%dT%H', v.criada_em, 'localtime') AS dia_hora, "
    "COUNT(*), SUM(v.total), SUM(v.desconto), SUM(v.troco)" +
    VENDAS_VALIDAS + " GROUP BY dia_hora";
// Per variation: pecas, receita (each line's share after the sale's
// discount, truncated before the sum), custo, and the revenue of the lines that have a cost.
const std::string ENCHER_VARIACOES =
    "INSERT INTO temp.relatorio_variacoes SELECT i.variacao_id, SUM(i.quantidade), SUM(i.total * v.total / v.subtotal), "
    "SUM(i.custo_unitario * i.quantidade), "
    "SUM(CASE WHEN i.custo_unitario IS NOT NULL THEN i.total * v.total / v.subtotal END) "
    "FROM vendas v CROSS JOIN venda_itens i ON i.venda_id = v.id WHERE" +
    DO_PERIODO +
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id) GROUP BY i.variacao_id";
const std::string ENCHER_PRODUTOS =
    "INSERT INTO temp.relatorio_produtos SELECT va.produto_id, SUM(t.pecas), SUM(t.receita), SUM(t.custo) "
    "FROM temp.relatorio_variacoes t CROSS JOIN variacoes va ON va.id = t.vid GROUP BY va.produto_id";

const std::string SQL_TOTAIS =
    "SELECT COALESCE(SUM(vendas), 0), COALESCE(SUM(total), 0), COALESCE(SUM(desconto), 0) FROM temp.relatorio_horas";
const std::string SQL_CANCELADAS =
    "SELECT COUNT(*) FROM vendas v JOIN venda_cancelamentos c ON c.venda_id = v.id WHERE" + DO_PERIODO;
const std::string SQL_PECAS_CUSTO =
    "SELECT COALESCE(SUM(pecas), 0), COALESCE(SUM(receita_com_custo), 0), COALESCE(SUM(custo), 0) "
    "FROM temp.relatorio_variacoes";
const std::string SQL_DEVOLVIDO = "SELECT COALESCE(SUM(valor), 0) FROM trocas WHERE criada_em >= ?1 AND criada_em < ?2";
const std::string SQL_POR_DIA =
    "SELECT substr(dia_hora, 1, 10) AS dia, SUM(vendas) AS vendas, SUM(total) AS total FROM temp.relatorio_horas "
    "GROUP BY dia ORDER BY dia";
const std::string SQL_POR_HORA =
    "SELECT CAST(substr(dia_hora, 12) AS INTEGER) AS hora, SUM(vendas) AS vendas, SUM(total) AS total "
    "FROM temp.relatorio_horas GROUP BY hora ORDER BY hora";
const std::string SQL_FORMAS_DO_PERIODO =
    "SELECT p.forma, SUM(p.valor) - CASE WHEN p.forma = 'dinheiro' THEN "
    "(SELECT COALESCE(SUM(x.troco), 0) FROM temp.relatorio_horas x) ELSE 0 END AS valor "
    "FROM vendas v CROSS JOIN venda_pagamentos p ON p.venda_id = v.id WHERE" +
    DO_PERIODO +
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id) "
    "GROUP BY p.forma ORDER BY valor DESC, p.forma";

// Product rows come out of the temporary table in product order, as the old
// GROUP BY pr.id gave them, so equal revenues and descriptions keep their order.
const std::string JUNTA_PRODUTO =
    " FROM temp.relatorio_produtos t CROSS JOIN produtos pr ON pr.id = t.pid "
    "CROSS JOIN categorias c ON c.id = pr.categoria_id";
const std::string SQL_PRODUTOS =
    "SELECT pr.id AS produto_id, pr.descricao, c.nome AS categoria, t.pecas, t.receita, t.custo" + JUNTA_PRODUTO +
    " ORDER BY t.receita DESC, pr.descricao LIMIT 5000";
const std::string SQL_CATEGORIAS = "SELECT c.nome AS categoria, SUM(t.pecas) AS pecas, SUM(t.receita) AS receita" +
                                   JUNTA_PRODUTO + " GROUP BY c.id ORDER BY receita DESC";
const std::string SQL_TAMANHOS =
    "SELECT va.tamanho, SUM(t.pecas) AS pecas FROM temp.relatorio_variacoes t CROSS JOIN variacoes va ON va.id = t.vid "
    "WHERE va.tamanho <> '' GROUP BY va.tamanho ORDER BY pecas DESC, va.tamanho";
const std::string SQL_CREDIARIO =
    "SELECT COALESCE(SUM(CASE WHEN a.vencimento >= hoje THEN a.valor END), 0), "
    "COALESCE(SUM(CASE WHEN a.vencimento < hoje AND julianday(hoje) - julianday(a.vencimento) <= 30 "
    "THEN a.valor END), 0), "
    "COALESCE(SUM(CASE WHEN julianday(hoje) - julianday(a.vencimento) BETWEEN 31 AND 60 THEN a.valor END), 0), "
    "COALESCE(SUM(CASE WHEN julianday(hoje) - julianday(a.vencimento) > 60 THEN a.valor END), 0), "
    "COUNT(DISTINCT CASE WHEN a.vencimento < hoje THEN a.cliente_id END), "
    "(SELECT COALESCE(SUM(total - desconto), 0) FROM crediario_pagamentos WHERE quando >= ?1 AND quando < ?2), "
    "(SELECT COALESCE(SUM(multa + juros), 0) FROM crediario_pagamentos WHERE quando >= ?1 AND quando < ?2) "
    "FROM (SELECT date('now', 'localtime') AS hoje) h LEFT JOIN crediario_em_aberto a ON 1 = 1";
const std::string ESTOQUE_ATIVO =
    " FROM estoque_saldos s CROSS JOIN variacoes v ON v.id = s.variacao_id "
    "CROSS JOIN produtos p ON p.id = v.produto_id WHERE v.ativa = 1 AND p.ativo = 1";
const std::string SQL_ESTOQUE =
    "SELECT COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo END), 0), "
    "COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo * p.custo END), 0), "
    "COALESCE(SUM(CASE WHEN s.saldo > 0 THEN s.saldo * p.preco END), 0), "
    "COUNT(CASE WHEN s.saldo > 0 AND s.saldo <= v.estoque_minimo THEN 1 END), "
    "COUNT(CASE WHEN s.saldo <= 0 THEN 1 END)" +
    ESTOQUE_ATIVO;
// Walked product by product (each one's active variations from the index on
// produto_id, ativa), so the grouping needs no sort and a product sold in the
// period is passed over before its variations are read.
const std::string SQL_PARADOS =
    "SELECT t.produto_id, t.descricao, t.categoria, t.saldo, t.valor_custo, "
    "(SELECT date(MAX(vv.criada_em), 'localtime') FROM variacoes x JOIN venda_itens ii ON ii.variacao_id = x.id "
    "JOIN vendas vv ON vv.id = ii.venda_id WHERE x.produto_id = t.produto_id) AS ultima_venda "
    "FROM (SELECT pr.id AS produto_id, pr.descricao, c.nome AS categoria, SUM(s.saldo) AS saldo, "
    "SUM(s.saldo) * pr.custo AS valor_custo FROM produtos pr CROSS JOIN variacoes va ON va.produto_id = pr.id "
    "CROSS JOIN estoque_saldos s ON s.variacao_id = va.id CROSS JOIN categorias c ON c.id = pr.categoria_id "
    "WHERE s.saldo > 0 AND va.ativa = 1 AND pr.ativo = 1 AND pr.id NOT IN (SELECT pid FROM temp.relatorio_produtos) "
    "GROUP BY pr.id ORDER BY valor_custo DESC, pr.id LIMIT 200) t ORDER BY t.valor_custo DESC, t.produto_id";

const std::string SQL_HOJE_ONTEM = "SELECT date('now', 'localtime'), date('now', 'localtime', '-1 day')";
const std::string SQL_DIA_TOTAIS = "SELECT COUNT(*), COALESCE(SUM(total), 0) FROM " + V;
const std::string SQL_DIA_PECAS = "SELECT COALESCE(SUM(i.quantidade), 0) FROM " + V +
                                  " v JOIN venda_itens i ON i.venda_id = v.id";
const std::string SQL_ONTEM = "SELECT COALESCE(SUM(v.total), 0) FROM " + V +
                              " v WHERE time(v.criada_em, 'localtime') <= time('now', 'localtime')";
const std::string SQL_MAIS_VENDIDOS =
    "SELECT pr.descricao, SUM(i.quantidade) AS pecas, SUM(i.total * v.total / v.subtotal) AS receita FROM " + V +
    " v JOIN venda_itens i ON i.venda_id = v.id JOIN variacoes va ON va.id = i.variacao_id "
    "JOIN produtos pr ON pr.id = va.produto_id GROUP BY pr.id ORDER BY pecas DESC, receita DESC LIMIT 5";
const std::string SQL_VENCIDO =
    "SELECT COALESCE(SUM(valor), 0), COUNT(DISTINCT cliente_id) FROM crediario_em_aberto "
    "WHERE vencimento < date('now', 'localtime')";
const std::string SQL_ALERTA =
    "SELECT COUNT(*)" + ESTOQUE_ATIVO + " AND (s.saldo <= 0 OR s.saldo <= v.estoque_minimo)";
const std::string SQL_TURNO =
    "SELECT id, aberto_por, aberto_em, fundo FROM turnos WHERE computador = ?1 AND fechado_em IS NULL";

const std::string SQL_COMISSOES =
    "WITH mov AS (SELECT v.vendedor_id AS vid, 1 AS vendas, v.total AS total, 0 AS devolvido, v.comissao AS comissao "
    "FROM vendas v WHERE v.vendedor_id IS NOT NULL AND " +
    no_periodo("v.criada_em") +
    " AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id) "
    "UNION ALL SELECT t.vendedor_id, 0, 0, t.valor, -t.comissao_estornada FROM trocas t "
    "WHERE t.vendedor_id IS NOT NULL AND " +
    no_periodo("t.criada_em") +
    ") SELECT d.id AS vendedor_id, d.codigo, d.nome, SUM(m.vendas) AS vendas, SUM(m.total) AS total, "
    "SUM(m.devolvido) AS devolvido, SUM(m.comissao) AS comissao FROM mov m JOIN vendedores d ON d.id = m.vid "
    "GROUP BY d.id ORDER BY total DESC";

const std::string SQL_FLUXO =
    "SELECT COALESCE((SELECT SUM(p.valor) FROM venda_pagamentos p JOIN vendas v ON v.id = p.venda_id "
    "WHERE p.forma IN ('dinheiro', 'pix', 'debito', 'credito') AND date(v.criada_em, 'localtime') BETWEEN ?1 AND ?2 "
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)), 0) - "
    "COALESCE((SELECT SUM(v.troco) FROM vendas v WHERE date(v.criada_em, 'localtime') BETWEEN ?1 AND ?2 "
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)), 0), "
    "COALESCE((SELECT SUM(total - desconto) FROM crediario_pagamentos "
    "WHERE date(quando, 'localtime') BETWEEN ?1 AND ?2), 0), "
    "COALESCE((SELECT SUM(valor) FROM contas_pagar WHERE paga_em IS NOT NULL "
    "AND date(paga_em, 'localtime') BETWEEN ?1 AND ?2), 0)";
const std::string SQL_FLUXO_30 =
    "SELECT COALESCE((SELECT SUM(valor) FROM crediario_em_aberto WHERE vencimento <= ?1), 0), "
    "COALESCE((SELECT SUM(valor) FROM contas_pagar WHERE paga_em IS NULL AND cancelada_em IS NULL "
    "AND vencimento <= ?1), 0)";

// The one row an aggregate always answers; none is a Consulta failure.
template <class T, class... A>
Resultado<T> linha(const Conexao& c, std::string_view sql, const A&... args) {
    auto r = TRY(um<T>(c, sql, args...));
    if (!r) return std::unexpected(ErroDados::consulta("a consulta de totais não devolveu linha"));
    return std::move(*r);
}

}  // namespace

std::vector<std::pair<std::string_view, int>> instrucoes_do_painel() {
    return {{SQL_HOJE_ONTEM, 0}, {SQL_DIA_TOTAIS, 1}, {SQL_DIA_PECAS, 1}, {SQL_ONTEM, 2},
            {SQL_MAIS_VENDIDOS, 1}, {SQL_VENCIDO, 0}, {SQL_ALERTA, 0}, {SQL_TURNO, 0}, {SQL_FORMAS, 1}};
}

Resultado<std::vector<ValorPorForma>> formas_do_periodo(const Conexao& c, std::string_view de, std::string_view ate) {
    return todas<ValorPorForma>(c, SQL_FORMAS, de, ate);
}

namespace {

using Milissegundos = std::chrono::milliseconds;

// The stored form of an instant: UTC, 'YYYY-MM-DDTHH:MM:SS.mmmZ'.
std::string carimbo(Milissegundos ms) {
    const auto dia = std::chrono::floor<std::chrono::days>(ms);
    const std::chrono::year_month_day data{std::chrono::sys_days(dia)};
    const std::chrono::hh_mm_ss hora(ms - dia);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(data.year()),
                       static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()), hora.hours().count(),
                       hora.minutes().count(), hora.seconds().count(), hora.subseconds().count());
}

// The first instant (to the millisecond) whose local date, as SQLite itself
// computes it, is after `antes_de`, searched within two days of `dia`: the
// local date only moves forward as time does, so the instants of a set of
// local days are one range of stored stamps.
Resultado<std::string> primeiro_instante_depois(const Conexao& c, const dominio::Data& dia, std::string_view antes_de) {
    const auto meio = Milissegundos(dominio::dias_desde_1970(dia) * 86'400'000);
    auto abaixo = meio - std::chrono::days(2);  // its local date is at most `antes_de`
    auto acima = meio + std::chrono::days(2);   // its local date is after `antes_de`
    while (acima - abaixo > Milissegundos(1)) {
        const auto m = abaixo + (acima - abaixo) / 2;
        const auto local = TRY(um<std::optional<std::string>>(c, "SELECT date(?1, 'localtime')", carimbo(m)));
        if (local && *local && **local > antes_de) acima = m;
        else abaixo = m;
    }
    return carimbo(acima);
}

// [inicio, fim) in the stored form: exactly the stamps whose local date is de..ate.
Resultado<std::pair<std::string, std::string>> faixa_local(const Conexao& c, std::string_view de,
                                                           std::string_view ate) {
    const auto d = dominio::data_de_texto(de);
    const auto a = dominio::data_de_texto(ate);
    if (!d || !a) return std::unexpected(ErroDados::consulta("período com data inválida"));
    const std::string vespera = dominio::escrever_data(dominio::somar_dias(*d, -1));
    return std::pair{TRY(primeiro_instante_depois(c, *d, vespera)), TRY(primeiro_instante_depois(c, *a, ate))};
}

Resultado<RelatorioVendas> resumo_vendas(const Conexao& c, const std::string& inicio, const std::string& fim) {
    RelatorioVendas r;
    std::tie(r.vendas, r.faturamento, r.descontos) =
        TRY(linha<std::tuple<std::int64_t, Dinheiro, Dinheiro>>(c, SQL_TOTAIS));
    r.canceladas = TRY(linha<std::int64_t>(c, SQL_CANCELADAS, inicio, fim));
    std::tie(r.pecas, r.receita_com_custo, r.custo) =
        TRY(linha<std::tuple<std::int64_t, Dinheiro, Dinheiro>>(c, SQL_PECAS_CUSTO));
    r.devolvido = TRY(linha<Dinheiro>(c, SQL_DEVOLVIDO, inicio, fim));
    r.por_dia = TRY(todas<VendasDoDia>(c, SQL_POR_DIA));
    r.por_hora = TRY(todas<VendasDaHora>(c, SQL_POR_HORA));
    r.por_forma = TRY(todas<ValorPorForma>(c, SQL_FORMAS_DO_PERIODO, inicio, fim));
    return r;
}

Resultado<std::vector<ProdutoDoRelatorio>> produtos_do_periodo(const Conexao& c) {
    using Linha = std::tuple<std::int64_t, std::string, std::string, std::int64_t, Dinheiro, std::optional<Dinheiro>>;
    std::vector<ProdutoDoRelatorio> produtos;
    for (auto& [id, descricao, categoria, pecas, receita, custo] : TRY(todas<Linha>(c, SQL_PRODUTOS)))
        produtos.push_back({id, std::move(descricao), std::move(categoria), pecas, receita, custo, "C"});
    return produtos;
}

Resultado<Relatorio> secoes(const Conexao& c, std::string_view de, std::string_view ate) {
    const auto [inicio, fim] = TRY(faixa_local(c, de, ate));
    TRY(c.executar(ENCHER_HORAS, inicio, fim));
    TRY(c.executar(ENCHER_VARIACOES, inicio, fim));
    TRY(c.executar(ENCHER_PRODUTOS));
    Relatorio r;
    r.vendas = TRY(resumo_vendas(c, inicio, fim));
    r.vendas.ticket_medio = dominio::ticket_medio(r.vendas.faturamento, r.vendas.vendas);
    r.produtos = TRY(produtos_do_periodo(c));
    std::vector<Dinheiro> receitas;
    receitas.reserve(r.produtos.size());
    for (const auto& p : r.produtos) receitas.push_back(p.receita);
    auto classes = dominio::classificar_abc(receitas);
    for (std::size_t i = 0; i < r.produtos.size(); ++i) r.produtos[i].classe = std::move(classes[i]);
    r.categorias = TRY(todas<CategoriaDoRelatorio>(c, SQL_CATEGORIAS));
    r.tamanhos = TRY(todas<TamanhoDoRelatorio>(c, SQL_TAMANHOS));
    r.crediario = TRY(linha<ResumoCrediario>(c, SQL_CREDIARIO, inicio, fim));
    r.estoque = TRY(linha<ResumoEstoque>(c, SQL_ESTOQUE));
    r.parados = TRY(todas<ProdutoParado>(c, SQL_PARADOS));
    return r;
}

}  // namespace

Resultado<Relatorio> relatorio_do_periodo(const Conexao& c, std::string_view de, std::string_view ate) {
    TRY(c.executar_script(PREPARAR_TEMPORARIAS + ESVAZIAR_TEMPORARIAS));
    auto r = secoes(c, de, ate);
    // Emptied on failure too, so an idle connection keeps no report's rows.
    auto esvaziado = c.executar_script(ESVAZIAR_TEMPORARIAS);
    if (r && !esvaziado) return std::unexpected(esvaziado.error());
    return r;
}

Resultado<PainelDia> painel_do_dia(const Conexao& c, std::string_view computador) {
    PainelDia p;
    auto [hoje, ontem] = TRY(linha<std::tuple<std::string, std::string>>(c, SQL_HOJE_ONTEM));
    std::tie(p.vendas, p.faturamento) = TRY(linha<std::tuple<std::int64_t, Dinheiro>>(c, SQL_DIA_TOTAIS, hoje, hoje));
    p.pecas = TRY(linha<std::int64_t>(c, SQL_DIA_PECAS, hoje, hoje));
    p.ontem_ate_agora = TRY(linha<Dinheiro>(c, SQL_ONTEM, ontem, ontem));
    p.mais_vendidos = TRY(todas<MaisVendido>(c, SQL_MAIS_VENDIDOS, hoje, hoje));
    std::tie(p.crediario_vencido, p.clientes_em_atraso) = TRY(linha<std::tuple<Dinheiro, std::int64_t>>(c, SQL_VENCIDO));
    p.estoque_em_alerta = TRY(linha<std::int64_t>(c, SQL_ALERTA));
    p.caixa_aberto = TRY(turno_aberto(c, computador));
    p.por_forma = TRY(formas_do_periodo(c, hoje, hoje));
    p.ticket_medio = dominio::ticket_medio(p.faturamento, p.vendas);
    p.hoje = std::move(hoje);
    return p;
}

Resultado<bool> turno_aberto(const Conexao& c, std::string_view computador) {
    return TRY(um<std::int64_t>(c, SQL_TURNO, computador)).has_value();
}

Resultado<std::vector<ComissaoDoVendedor>> comissoes_do_periodo(const Conexao& c, std::string_view de,
                                                                std::string_view ate) {
    return todas<ComissaoDoVendedor>(c, SQL_COMISSOES, de, ate);
}

Resultado<FluxoCaixa> fluxo_do_periodo(const Conexao& c, std::string_view de, std::string_view ate) {
    const auto hoje = dominio::data_de_texto(TRY(dados::hoje(c)));
    if (!hoje) return std::unexpected(ErroDados::regra("Data do computador inválida. Confira o relógio do computador."));
    FluxoCaixa f;
    std::tie(f.vendas_recebidas, f.crediario_recebido, f.contas_pagas) =
        TRY(linha<std::tuple<Dinheiro, Dinheiro, Dinheiro>>(c, SQL_FLUXO, de, ate));
    const auto limite = dominio::escrever_data(dominio::somar_dias(*hoje, 30));
    std::tie(f.a_receber_30, f.a_pagar_30) = TRY(linha<std::tuple<Dinheiro, Dinheiro>>(c, SQL_FLUXO_30, limite));
    return f;
}

}  // namespace balcora::dados::relatorios
