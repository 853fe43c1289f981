#include "dados/relatorios/relatorios.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <ranges>
#include <span>
#include <tuple>

#include "dados/acesso.hpp"
#include "dados/leitura_paralela.hpp"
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
// choose it. The period's sales and lines are each read once and summed here
// (per local hour, per variation); the catalogue is read once, in stored
// order, for the stock figures, the sizes, the products sold and the products
// without sales. Equal keys keep the order the old statements gave them: the
// products are sorted stably in product order, as SQLite's ORDER BY with
// LIMIT kept them; the categories still go through SQLite's GROUP BY and
// ORDER BY. Sums are exact integers; one that would overflow fails the
// report, as SQLite's SUM does.
//
// The work is a list of tasks (pieces of the period by time, each reading
// its sales, lines and payments; the smaller sections; slices of the
// catalogue by id) run in order on one connection, or spread over several
// that read one state of the database. Each piece and slice sums into a part
// of its own; the parts are added up (sums of exact integers) or joined in id
// order, so the figures, orders and ties are the same however many
// connections ran them.

// Connections that read the report at once, when the pool has them free (and one more to fix their state).
constexpr std::size_t LEITORAS = 3;

const std::string DO_PERIODO = " v.criada_em >= ?1 AND v.criada_em < ?2 ";
const std::string VENDAS_VALIDAS =
    " FROM vendas v WHERE" + DO_PERIODO + "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)";

// Temporary tables live with the connection; emptied before and after each report.
const std::string PREPARAR_TEMPORARIAS =
    "CREATE TEMP TABLE IF NOT EXISTS relatorio_categorias (cid INTEGER, nome TEXT, pecas INTEGER, receita INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS relatorio_parados (ordem INTEGER PRIMARY KEY, pid INTEGER, saldo INTEGER, "
    "valor_custo INTEGER);";
const std::string ESVAZIAR_TEMPORARIAS =
    "DELETE FROM temp.relatorio_categorias; DELETE FROM temp.relatorio_parados;";

// Each sale's local day and hour ('YYYY-MM-DDTHH'), as SQLite converts it.
const std::string VENDAS_DO_PERIODO =
    "SELECT strftime('%Y-%m-%dT%H', v.criada_em, 'localtime'), v.total, v.desconto, v.troco" + VENDAS_VALIDAS;
// Each line: its variation, pieces, its share after the sale's discount
// (truncated per line) and its cost (NULL when the line has none).
const std::string ITENS_DO_PERIODO =
    "SELECT i.variacao_id, i.quantidade, i.total * v.total / v.subtotal, i.custo_unitario * i.quantidade "
    "FROM vendas v CROSS JOIN venda_itens i ON i.venda_id = v.id WHERE" +
    DO_PERIODO + "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id)";
const std::string CATEGORIAS = "SELECT id, nome FROM categorias";
// The catalogue is read in slices of ids ?1..?2, on several connections at once when it can be.
const std::string PRODUTOS =
    "SELECT id, categoria_id, custo, preco, ativo, descricao FROM produtos WHERE id BETWEEN ?1 AND ?2 ORDER BY id";
const std::string VARIACOES = "SELECT id, produto_id, ativa, estoque_minimo, tamanho FROM variacoes "
                              "WHERE id BETWEEN ?1 AND ?2 ORDER BY id";
const std::string SALDOS =
    "SELECT variacao_id, saldo FROM estoque_saldos WHERE variacao_id BETWEEN ?1 AND ?2 ORDER BY variacao_id";
// Each on its own: SQLite reads MIN or MAX off the key's end only when the
// query asks for that one alone (both together scan the whole table).
const std::string EXTREMOS_VARIACOES = "SELECT (SELECT MIN(id) FROM variacoes), (SELECT MAX(id) FROM variacoes)";
const std::string EXTREMOS_PRODUTOS = "SELECT (SELECT MIN(id) FROM produtos), (SELECT MAX(id) FROM produtos)";
const std::string GUARDAR_CATEGORIA = "INSERT INTO temp.relatorio_categorias VALUES (?1, ?2, ?3, ?4)";
const std::string GUARDAR_PARADO = "INSERT INTO temp.relatorio_parados VALUES (?1, ?2, ?3, ?4)";

const std::string SQL_CANCELADAS =
    "SELECT COUNT(*) FROM vendas v JOIN venda_cancelamentos c ON c.venda_id = v.id WHERE" + DO_PERIODO;
const std::string SQL_DEVOLVIDO = "SELECT COALESCE(SUM(valor), 0) FROM trocas WHERE criada_em >= ?1 AND criada_em < ?2";
// The payments per form; the change given back is taken from the cash afterwards.
const std::string SQL_FORMAS_DO_PERIODO =
    "SELECT p.forma, SUM(p.valor) FROM vendas v CROSS JOIN venda_pagamentos p ON p.venda_id = v.id WHERE" +
    DO_PERIODO + "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = v.id) GROUP BY p.forma";
// SQLite orders equal category revenues differently after a grouping sort
// than after a plain scan, so the categories (one row each, in category
// order as GROUP BY c.id gave them) still go through GROUP BY.
const std::string SQL_CATEGORIAS =
    "SELECT nome, SUM(pecas) AS pecas, SUM(receita) AS receita FROM temp.relatorio_categorias GROUP BY cid "
    "ORDER BY receita DESC";
// Each unsold product's last sale is the latest kept for its variations, so
// this read costs the listed products' variations, not their whole history.
const std::string SQL_PARADOS =
    "SELECT t.pid, pr.descricao, c.nome, t.saldo, t.valor_custo, "
    "(SELECT date(MAX(u.quando), 'localtime') FROM variacoes x "
    "CROSS JOIN variacao_ultima_venda u ON u.variacao_id = x.id WHERE x.produto_id = t.pid) "
    "FROM temp.relatorio_parados t CROSS JOIN produtos pr ON pr.id = t.pid "
    "CROSS JOIN categorias c ON c.id = pr.categoria_id ORDER BY t.ordem";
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
Resultado<Milissegundos> primeiro_instante_depois(const Conexao& c, const dominio::Data& dia,
                                                  std::string_view antes_de) {
    const auto meio = Milissegundos(dominio::dias_desde_1970(dia) * 86'400'000);
    auto abaixo = meio - std::chrono::days(2);  // its local date is at most `antes_de`
    auto acima = meio + std::chrono::days(2);   // its local date is after `antes_de`
    while (acima - abaixo > Milissegundos(1)) {
        const auto m = abaixo + (acima - abaixo) / 2;
        const auto local = TRY(um<std::optional<std::string>>(c, "SELECT date(?1, 'localtime')", carimbo(m)));
        if (local && *local && **local > antes_de) acima = m;
        else abaixo = m;
    }
    return acima;
}

// [inicio, fim) as instants: their stored forms bound exactly the stamps whose local date is de..ate.
Resultado<std::pair<Milissegundos, Milissegundos>> faixa_local(const Conexao& c, std::string_view de,
                                                              std::string_view ate) {
    const auto d = dominio::data_de_texto(de);
    const auto a = dominio::data_de_texto(ate);
    if (!d || !a) return std::unexpected(ErroDados::consulta("período com data inválida"));
    const std::string vespera = dominio::escrever_data(dominio::somar_dias(*d, -1));
    return std::pair{TRY(primeiro_instante_depois(c, *d, vespera)), TRY(primeiro_instante_depois(c, *a, ate))};
}

// A sum that fails where SQLite's SUM would, instead of wrapping.
Resultado<void> somar(std::int64_t& a, std::int64_t b) {
    if (__builtin_add_overflow(a, b, &a)) return std::unexpected(ErroDados::consulta("integer overflow"));
    return {};
}
// SUM over values that may be NULL: NULL until the first value.
Resultado<void> somar(std::optional<std::int64_t>& a, std::optional<std::int64_t> b) {
    if (!b) return {};
    if (!a) a = 0;
    return somar(*a, *b);
}
// A product SQLite would no longer keep as an integer, and the report could not read.
Resultado<std::int64_t> vezes(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return std::unexpected(ErroDados::consulta("integer overflow"));
    return r;
}

// A column read by its type: a value that is not one fails the report.
// Keys, references and flags are read bare: the schema keeps them integers
// (an integer primary key, a reference to one, a CHECK on 0 and 1).
using linha::coluna;

struct DaHora {
    std::int64_t vendas = 0;
    Dinheiro total = 0, desconto = 0, troco = 0;
};

using Horas = std::map<std::string, DaHora>;

// The sales of the stamps [inicio, fim) summed per local day and hour.
Resultado<void> vendas_por_hora(const Conexao& c, const std::string& inicio, const std::string& fim, Horas& horas) {
    auto st = TRY(c.preparar(VENDAS_DO_PERIODO));
    st.com(inicio, fim);
    DaHora* atual = nullptr;
    std::string anterior;
    while (TRY(st.passo())) {
        auto hora = TRY(coluna<std::string>(st, 0));
        // Sales come in stamp order, so one local hour's sales are mostly together.
        if (!atual || hora != anterior) atual = &horas[anterior = std::move(hora)];
        TRY(somar(atual->vendas, 1));
        TRY(somar(atual->total, TRY(coluna<Dinheiro>(st, 1))));
        TRY(somar(atual->desconto, TRY(coluna<Dinheiro>(st, 2))));
        TRY(somar(atual->troco, TRY(coluna<Dinheiro>(st, 3))));
    }
    return {};
}

// The pieces of the period's sales per hour, summed into the sales summary's
// totals, days and hours. Answers the change given back.
Resultado<Dinheiro> resumir_horas(std::vector<Horas>& partes, RelatorioVendas& r) {
    Horas horas = std::move(partes.front());
    for (auto& parte : partes | std::views::drop(1))
        for (auto& [dia_hora, h] : parte) {
            auto& soma = horas[dia_hora];
            TRY(somar(soma.vendas, h.vendas));
            TRY(somar(soma.total, h.total));
            TRY(somar(soma.desconto, h.desconto));
            TRY(somar(soma.troco, h.troco));
        }
    Dinheiro troco = 0;
    std::map<std::int64_t, VendasDaHora> por_hora;
    for (const auto& [dia_hora, h] : horas) {
        TRY(somar(r.vendas, h.vendas));
        TRY(somar(r.faturamento, h.total));
        TRY(somar(r.descontos, h.desconto));
        TRY(somar(troco, h.troco));
        // Keys sort by day first, so a day's hours are neighbours.
        const auto dia = dia_hora.substr(0, 10);
        if (r.por_dia.empty() || r.por_dia.back().dia != dia) r.por_dia.push_back({dia, 0, 0});
        TRY(somar(r.por_dia.back().vendas, h.vendas));
        TRY(somar(r.por_dia.back().total, h.total));
        std::int64_t hora = 0;
        if (dia_hora.size() > 11) std::from_chars(dia_hora.data() + 11, dia_hora.data() + dia_hora.size(), hora);
        auto& ph = por_hora[hora];
        ph.hora = hora;
        TRY(somar(ph.vendas, h.vendas));
        TRY(somar(ph.total, h.total));
    }
    for (auto& [_, h] : por_hora) r.por_hora.push_back(h);
    return troco;
}

struct DaVariacao {
    std::int64_t id = 0;
    std::int64_t pecas = 0;
    Dinheiro receita = 0;
    std::optional<Dinheiro> custo{};
    std::optional<Dinheiro> receita_com_custo{};
};

// The period's lines summed per variation, in variation order; the pieces,
// the revenue with a cost and the cost into the summary.
Resultado<std::vector<DaVariacao>> itens_por_variacao(const Conexao& c, const std::string& inicio,
                                                      const std::string& fim, RelatorioVendas& r) {
    std::vector<DaVariacao> linhas;
    auto st = TRY(c.preparar(ITENS_DO_PERIODO));
    st.com(inicio, fim);
    while (TRY(st.passo())) {
        const auto receita = TRY(coluna<Dinheiro>(st, 2));
        const auto custo = TRY(coluna<std::optional<Dinheiro>>(st, 3));
        linhas.push_back({TRY(coluna<std::int64_t>(st, 0)), TRY(coluna<std::int64_t>(st, 1)), receita, custo,
                          custo ? std::optional(receita) : std::nullopt});
    }
    std::sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<DaVariacao> variacoes;
    for (const auto& l : linhas) {
        if (variacoes.empty() || variacoes.back().id != l.id) variacoes.push_back({l.id, 0, 0, {}, {}});
        auto& v = variacoes.back();
        TRY(somar(v.pecas, l.pecas));
        TRY(somar(v.receita, l.receita));
        TRY(somar(v.custo, l.custo));
        TRY(somar(v.receita_com_custo, l.receita_com_custo));
        TRY(somar(r.pecas, l.pecas));
        TRY(somar(r.receita_com_custo, l.receita_com_custo.value_or(0)));
        TRY(somar(r.custo, l.custo.value_or(0)));
    }
    return variacoes;
}

struct DoProduto {
    std::int64_t id = 0;
    // Its lines in the period.
    bool vendido = false;
    std::int64_t pecas = 0;
    Dinheiro receita = 0;
    std::optional<Dinheiro> custo{};
    // Its active variations' stock: the positive balances, how many of those
    // are at or under the minimum, how many are at zero or below.
    std::int64_t saldo = 0;
    bool com_saldo = false;
    std::int64_t abaixo_minimo = 0;
    std::int64_t zerados = 0;
};

Resultado<void> juntar(DoProduto& a, const DoProduto& b) {
    a.vendido = a.vendido || b.vendido;
    TRY(somar(a.pecas, b.pecas));
    TRY(somar(a.receita, b.receita));
    TRY(somar(a.custo, b.custo));
    TRY(somar(a.saldo, b.saldo));
    a.com_saldo = a.com_saldo || b.com_saldo;
    a.abaixo_minimo += b.abaixo_minimo;
    a.zerados += b.zerados;
    return {};
}

// Every variation once, in id order, walked beside its stock balance and the
// period's sums (all three in variation order, so nothing is looked up): the
// sums go to their products and sizes, the active variations' balances to
// their products. Answers the products in product order. A product's
// variations are usually neighbours, so they are summed as a run; runs of
// one product apart are joined after a sort.
// The pieces' payments per form summed, the change given back taken from the
// cash; the largest first, equal ones by form (bytes, as SQLite's ORDER BY
// valor DESC, forma compared them).
Resultado<std::vector<ValorPorForma>> juntar_formas(const std::vector<std::vector<ValorPorForma>>& partes,
                                                    Dinheiro troco) {
    std::map<std::string, Dinheiro> somas;
    for (const auto& parte : partes)
        for (const auto& f : parte) TRY(somar(somas[f.forma], f.valor));
    std::vector<ValorPorForma> formas;
    for (auto& [forma, valor] : somas) {
        if (forma == "dinheiro") TRY(somar(valor, -troco));
        formas.push_back({forma, valor});
    }
    std::ranges::sort(formas, [](const auto& a, const auto& b) {
        return a.valor != b.valor ? a.valor > b.valor : a.forma < b.forma;
    });
    return formas;
}

// Ids de..ate, both included: one slice of a table read by its key.
struct Faixa {
    std::int64_t de = std::numeric_limits<std::int64_t>::min();
    std::int64_t ate = std::numeric_limits<std::int64_t>::max();
};

// The ids min..max cut into `n` slices of about the same width; the first
// open below and the last above, so that together they hold every id.
std::vector<Faixa> fatiar(const std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>>& extremos,
                          std::size_t n) {
    const auto& [menor, maior] = extremos;
    if (!menor || !maior || n <= 1 || *maior <= *menor) return {Faixa{}};
    const __int128 largura = static_cast<__int128>(*maior) - *menor + 1;
    n = static_cast<std::size_t>(std::min<__int128>(n, largura));
    std::vector<Faixa> faixas;
    Faixa f;
    for (std::size_t k = 1; k < n; ++k) {
        f.ate = static_cast<std::int64_t>(*menor + largura * k / n) - 1;
        faixas.push_back(f);
        f.de = f.ate + 1;
        f.ate = std::numeric_limits<std::int64_t>::max();
    }
    faixas.push_back(f);
    return faixas;
}

// One slice of the variations: its products (in the order met) and sizes.
struct ParteDoCatalogo {
    std::vector<DoProduto> produtos;
    std::map<std::string, std::int64_t> por_tamanho;
    bool em_ordem = true;
};

// `vendidas`: the sums per variation of each piece of the period.
Resultado<void> variacoes_do_catalogo(const Conexao& c, Faixa faixa,
                                      const std::vector<std::vector<DaVariacao>>& vendidas, ParteDoCatalogo& parte) {
    auto& produtos = parte.produtos;
    auto& por_tamanho = parte.por_tamanho;
    auto& em_ordem = parte.em_ordem;
    auto vs = TRY(c.preparar(VARIACOES));
    vs.com(faixa.de, faixa.ate);
    auto ss = TRY(c.preparar(SALDOS));
    ss.com(faixa.de, faixa.ate);
    bool ha_saldo = TRY(ss.passo());
    std::vector<std::vector<DaVariacao>::const_iterator> vendida;
    for (const auto& v : vendidas) vendida.push_back(std::ranges::lower_bound(v, faixa.de, {}, &DaVariacao::id));
    while (TRY(vs.passo())) {
        const auto vid = vs.inteiro(0);
        const auto pid = vs.inteiro(1);
        while (ha_saldo && ss.inteiro(0) < vid) ha_saldo = TRY(ss.passo());
        if (produtos.empty() || produtos.back().id != pid) {
            em_ordem = em_ordem && (produtos.empty() || produtos.back().id < pid);
            produtos.push_back({pid});
        }
        auto& p = produtos.back();
        std::optional<std::int64_t> pecas;
        for (std::size_t k = 0; k < vendidas.size(); ++k) {
            auto& v = vendida[k];
            while (v != vendidas[k].end() && v->id < vid) ++v;
            if (v == vendidas[k].end() || v->id != vid) continue;
            p.vendido = true;
            TRY(somar(p.pecas, v->pecas));
            TRY(somar(p.receita, v->receita));
            TRY(somar(p.custo, v->custo));
            TRY(somar(pecas, std::optional(v->pecas)));
        }
        if (pecas) {
            auto tamanho = TRY(coluna<std::string>(vs, 4));
            if (!tamanho.empty()) TRY(somar(por_tamanho[std::move(tamanho)], *pecas));
        }
        if (ha_saldo && ss.inteiro(0) == vid && vs.inteiro(2) == 1) {
            const auto saldo = TRY(coluna<std::int64_t>(ss, 1));
            if (saldo > 0) {
                TRY(somar(p.saldo, saldo));
                p.com_saldo = true;
                if (saldo <= TRY(coluna<std::int64_t>(vs, 3))) ++p.abaixo_minimo;
            } else {
                ++p.zerados;
            }
        }
    }
    return {};
}

// The slices joined in id order into the products, in product order, and the sizes.
Resultado<std::vector<DoProduto>> juntar_catalogo(std::vector<ParteDoCatalogo>& partes,
                                                  std::vector<TamanhoDoRelatorio>& tamanhos) {
    std::map<std::string, std::int64_t> por_tamanho = std::move(partes.front().por_tamanho);
    for (auto& parte : partes | std::views::drop(1))
        for (auto& [tamanho, pecas] : parte.por_tamanho) TRY(somar(por_tamanho[tamanho], pecas));
    for (auto& [tamanho, pecas] : por_tamanho) tamanhos.push_back({tamanho, pecas});
    std::stable_sort(tamanhos.begin(), tamanhos.end(), [](const auto& a, const auto& b) { return a.pecas > b.pecas; });
    std::vector<DoProduto> produtos = std::move(partes.front().produtos);
    bool em_ordem = partes.front().em_ordem;
    for (auto& parte : partes | std::views::drop(1)) {
        em_ordem = em_ordem && parte.em_ordem;
        for (auto& p : parte.produtos) {
            // A product whose variations straddle two slices.
            if (!produtos.empty() && produtos.back().id == p.id) {
                TRY(juntar(produtos.back(), p));
                continue;
            }
            em_ordem = em_ordem && (produtos.empty() || produtos.back().id < p.id);
            produtos.push_back(p);
        }
    }
    if (!em_ordem) {
        std::stable_sort(produtos.begin(), produtos.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        std::vector<DoProduto> juntos;
        for (const auto& p : produtos) {
            if (juntos.empty() || juntos.back().id != p.id) juntos.push_back(p);
            else TRY(juntar(juntos.back(), p));
        }
        produtos = std::move(juntos);
    }
    return produtos;
}

struct Parado {
    Dinheiro valor_custo = 0;
    std::int64_t produto_id = 0;
    std::int64_t saldo = 0;
};

// Every product once, in id order, beside its sums: the stock figures of the
// active ones; the ones sold, with their category, into the products and
// categories to be ordered; the 200 active ones with stock and no sale that
// hold the most cost.
// The products listed: highest revenue first, then by description (bytes,
// as SQLite's BINARY compares them); equal ones stay in product order, as the
// old ORDER BY with LIMIT kept them (its sort carried the order rows came in).
constexpr std::size_t PRODUTOS_LISTADOS = 5000;
bool antes_na_lista(const ProdutoDoRelatorio& a, const ProdutoDoRelatorio& b) {
    return a.receita != b.receita ? a.receita > b.receita : a.descricao < b.descricao;
}
// The unsold products listed: the most cost held first, then by product.
constexpr std::size_t PARADOS_LISTADOS = 200;
bool mais_parado(const Parado& a, const Parado& b) {
    return a.valor_custo != b.valor_custo ? a.valor_custo > b.valor_custo : a.produto_id < b.produto_id;
}

// Only the first `n` in `antes`'s order (which must keep equal ones in the order given).
template <class T, class Antes>
void primeiros(std::vector<T>& v, std::size_t n, Antes antes) {
    const auto k = std::min(v.size(), n);
    std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end(), antes);
    v.resize(k);
}

// One slice of the products: its sums; the products sold and the unsold
// ones, each already in list order and cut to the list's length (a product
// out of its slice's first ones is out of the whole list's).
struct ParteDosProdutos {
    ResumoEstoque estoque;
    std::vector<ProdutoDoRelatorio> vendidos;
    std::map<std::int64_t, CategoriaDoRelatorio> categorias;
    std::vector<Parado> parados;
};

Resultado<void> produtos_do_catalogo(const Conexao& c, Faixa faixa, const std::vector<DoProduto>& produtos,
                                     const std::map<std::int64_t, std::string>& nomes, ParteDosProdutos& parte) {
    auto& categorias = parte.categorias;
    auto& parados = parte.parados;
    auto ps = TRY(c.preparar(PRODUTOS));
    ps.com(faixa.de, faixa.ate);
    auto p = std::ranges::lower_bound(produtos, faixa.de, {}, &DoProduto::id);
    const auto fim = std::ranges::upper_bound(produtos, faixa.ate, {}, &DoProduto::id);
    while (p != fim && TRY(ps.passo())) {
        const auto pid = ps.inteiro(0);
        while (p != fim && p->id < pid) ++p;
        if (p == fim || p->id != pid) continue;
        const auto cid = ps.inteiro(1);
        const auto custo = TRY(coluna<Dinheiro>(ps, 2));
        const auto ativo = ps.inteiro(4) == 1;
        if (ativo) {
            auto& e = parte.estoque;
            TRY(somar(e.pecas, p->saldo));
            TRY(somar(e.valor_custo, TRY(vezes(p->saldo, custo))));
            TRY(somar(e.valor_venda, TRY(vezes(p->saldo, TRY(coluna<Dinheiro>(ps, 3))))));
            e.abaixo_minimo += p->abaixo_minimo;
            e.zerados += p->zerados;
        }
        const auto categoria = nomes.find(cid);
        if (categoria == nomes.end()) continue;
        if (p->vendido) {
            parte.vendidos.push_back(
                {pid, TRY(coluna<std::string>(ps, 5)), categoria->second, p->pecas, p->receita, p->custo, "C"});
            auto& soma = categorias.try_emplace(cid, CategoriaDoRelatorio{categoria->second, 0, 0}).first->second;
            TRY(somar(soma.pecas, p->pecas));
            TRY(somar(soma.receita, p->receita));
        } else if (ativo && p->com_saldo) {
            parados.push_back({TRY(vezes(p->saldo, custo)), pid, p->saldo});
        }
    }
    std::ranges::stable_sort(parte.vendidos, antes_na_lista);
    if (parte.vendidos.size() > PRODUTOS_LISTADOS) parte.vendidos.resize(PRODUTOS_LISTADOS);
    primeiros(parados, PARADOS_LISTADOS, mais_parado);
    return {};
}

// The slices joined in product order into the report; the categories and the
// unsold products to be listed into the temporary tables of `c`.
Resultado<void> juntar_produtos(const Conexao& c, std::vector<ParteDosProdutos>& partes, Relatorio& r) {
    std::map<std::int64_t, CategoriaDoRelatorio> categorias;
    std::vector<Parado> parados;
    std::vector<std::size_t> corridas;  // where each slice's products, in list order, start
    for (auto& parte : partes) {
        auto& e = r.estoque;
        TRY(somar(e.pecas, parte.estoque.pecas));
        TRY(somar(e.valor_custo, parte.estoque.valor_custo));
        TRY(somar(e.valor_venda, parte.estoque.valor_venda));
        e.abaixo_minimo += parte.estoque.abaixo_minimo;
        e.zerados += parte.estoque.zerados;
        corridas.push_back(r.produtos.size());
        r.produtos.insert(r.produtos.end(), std::make_move_iterator(parte.vendidos.begin()),
                          std::make_move_iterator(parte.vendidos.end()));
        for (auto& [cid, soma] : parte.categorias) {
            auto& total = categorias.try_emplace(cid, CategoriaDoRelatorio{soma.categoria, 0, 0}).first->second;
            TRY(somar(total.pecas, soma.pecas));
            TRY(somar(total.receita, soma.receita));
        }
        parados.insert(parados.end(), parte.parados.begin(), parte.parados.end());
    }
    auto guardar_categoria = TRY(c.preparar(GUARDAR_CATEGORIA));
    for (const auto& [cid, soma] : categorias) {
        guardar_categoria.reiniciar();
        guardar_categoria.com(cid, soma.categoria, soma.pecas, soma.receita);
        TRY(guardar_categoria.executar());
    }
    // The slices' runs merged two by two, neighbours only: a merge keeps the
    // first run's equal ones first, so product order holds among equals.
    while (corridas.size() > 1) {
        std::vector<std::size_t> juntas;
        for (std::size_t i = 0; i < corridas.size(); i += 2) {
            juntas.push_back(corridas[i]);
            if (i + 1 == corridas.size()) break;
            const auto fim = i + 2 < corridas.size() ? corridas[i + 2] : r.produtos.size();
            std::inplace_merge(r.produtos.begin() + static_cast<std::ptrdiff_t>(corridas[i]),
                               r.produtos.begin() + static_cast<std::ptrdiff_t>(corridas[i + 1]),
                               r.produtos.begin() + static_cast<std::ptrdiff_t>(fim), antes_na_lista);
        }
        corridas = std::move(juntas);
    }
    if (r.produtos.size() > PRODUTOS_LISTADOS) r.produtos.resize(PRODUTOS_LISTADOS);
    primeiros(parados, PARADOS_LISTADOS, mais_parado);
    auto guardar_parado = TRY(c.preparar(GUARDAR_PARADO));
    for (std::size_t i = 0; i < parados.size(); ++i) {
        guardar_parado.reiniciar();
        guardar_parado.com(static_cast<std::int64_t>(i + 1), parados[i].produto_id, parados[i].saldo,
                           parados[i].valor_custo);
        TRY(guardar_parado.executar());
    }
    return {};
}

// The report on `cs`, all reading one state; the first holds the temporary tables.
Resultado<Relatorio> secoes(std::span<const Conexao* const> cs, std::string_view de, std::string_view ate) {
    const Conexao& casa = *cs.front();
    const auto [primeiro, depois] = TRY(faixa_local(casa, de, ate));
    const auto inicio = carimbo(primeiro), fim = carimbo(depois);
    // The period's sales and lines in pieces of time: [cortes[k], cortes[k + 1]).
    std::vector<std::string> cortes{inicio};
    const std::size_t pedacos = cs.size() == 1 ? 1 : 2 * cs.size();
    for (std::size_t k = 1; k < pedacos; ++k) {
        const auto corte = carimbo(primeiro + (depois - primeiro) * static_cast<std::int64_t>(k) /
                                                  static_cast<std::int64_t>(pedacos));
        if (corte > cortes.back() && corte < fim) cortes.push_back(corte);
    }
    cortes.push_back(fim);
    // More slices than connections, so that one left with a slow slice is not waited on long.
    const auto faixas_variacoes = fatiar(
        TRY((linha<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>>>(casa, EXTREMOS_VARIACOES))),
        cs.size() == 1 ? 1 : 4 * cs.size());
    const auto faixas_produtos = fatiar(
        TRY((linha<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>>>(casa, EXTREMOS_PRODUTOS))),
        cs.size() == 1 ? 1 : 2 * cs.size());

    Relatorio r;
    const auto n_pedacos = cortes.size() - 1;
    std::vector<Horas> horas(n_pedacos);
    std::vector<RelatorioVendas> das_linhas(n_pedacos);
    std::vector<std::vector<DaVariacao>> vendidas(n_pedacos);
    std::vector<std::vector<ValorPorForma>> formas(n_pedacos);
    std::map<std::int64_t, std::string> nomes;
    std::vector<ParteDoCatalogo> partes_variacoes(faixas_variacoes.size());
    std::vector<DoProduto> produtos;
    std::vector<ParteDosProdutos> partes_produtos(faixas_produtos.size());

    std::vector<Tarefa> tarefas;
    std::vector<std::size_t> pedacos_do_periodo;
    for (std::size_t k = 0; k < n_pedacos; ++k) {
        pedacos_do_periodo.push_back(tarefas.size());
        tarefas.push_back({[&, k](const Conexao& c) -> Resultado<void> {
            TRY(vendas_por_hora(c, cortes[k], cortes[k + 1], horas[k]));
            vendidas[k] = TRY(itens_por_variacao(c, cortes[k], cortes[k + 1], das_linhas[k]));
            formas[k] = TRY(todas<ValorPorForma>(c, SQL_FORMAS_DO_PERIODO, cortes[k], cortes[k + 1]));
            return {};
        }});
    }
    tarefas.push_back({[&](const Conexao&) -> Resultado<void> {
                           const auto troco = TRY(resumir_horas(horas, r.vendas));
                           r.vendas.por_forma = TRY(juntar_formas(formas, troco));
                           for (const auto& l : das_linhas) {
                               TRY(somar(r.vendas.pecas, l.pecas));
                               TRY(somar(r.vendas.receita_com_custo, l.receita_com_custo));
                               TRY(somar(r.vendas.custo, l.custo));
                           }
                           return {};
                       },
                       pedacos_do_periodo});
    const auto pequenas = tarefas.size();
    tarefas.push_back({[&](const Conexao& c) -> Resultado<void> {
        r.vendas.canceladas = TRY(linha<std::int64_t>(c, SQL_CANCELADAS, inicio, fim));
        r.vendas.devolvido = TRY(linha<Dinheiro>(c, SQL_DEVOLVIDO, inicio, fim));
        r.crediario = TRY(linha<ResumoCrediario>(c, SQL_CREDIARIO, inicio, fim));
        for (auto& [id, nome] : TRY((todas<std::tuple<std::int64_t, std::string>>(c, CATEGORIAS))))
            nomes.emplace(id, std::move(nome));
        return {};
    }});
    std::vector<std::size_t> fatias;
    for (std::size_t k = 0; k < faixas_variacoes.size(); ++k) {
        fatias.push_back(tarefas.size());
        tarefas.push_back({[&, k](const Conexao& c) {
                               return variacoes_do_catalogo(c, faixas_variacoes[k], vendidas, partes_variacoes[k]);
                           },
                           pedacos_do_periodo});
    }
    const auto catalogo = tarefas.size();
    tarefas.push_back({[&](const Conexao&) -> Resultado<void> {
                           produtos = TRY(juntar_catalogo(partes_variacoes, r.tamanhos));
                           return {};
                       },
                       fatias});
    for (std::size_t k = 0; k < faixas_produtos.size(); ++k)
        tarefas.push_back({[&, k](const Conexao& c) {
                               return produtos_do_catalogo(c, faixas_produtos[k], produtos, nomes, partes_produtos[k]);
                           },
                           {pequenas, catalogo}});
    TRY(executar_tarefas(cs, tarefas));

    r.vendas.ticket_medio = dominio::ticket_medio(r.vendas.faturamento, r.vendas.vendas);
    TRY(juntar_produtos(casa, partes_produtos, r));
    std::vector<Dinheiro> receitas;
    receitas.reserve(r.produtos.size());
    for (const auto& p : r.produtos) receitas.push_back(p.receita);
    auto classes = dominio::classificar_abc(receitas);
    for (std::size_t i = 0; i < r.produtos.size(); ++i) r.produtos[i].classe = std::move(classes[i]);
    r.categorias = TRY(todas<CategoriaDoRelatorio>(casa, SQL_CATEGORIAS));
    r.parados = TRY(todas<ProdutoParado>(casa, SQL_PARADOS));
    return r;
}

// The report on `cs` (see secoes), its temporary tables emptied before and after.
Resultado<Relatorio> relatorio_nas(std::span<const Conexao* const> cs, std::string_view de, std::string_view ate) {
    const Conexao& casa = *cs.front();
    TRY(casa.executar_script(PREPARAR_TEMPORARIAS + ESVAZIAR_TEMPORARIAS));
    auto r = secoes(cs, de, ate);
    // Emptied on failure too, so an idle connection keeps no report's rows.
    auto esvaziado = casa.executar_script(ESVAZIAR_TEMPORARIAS);
    if (r && !esvaziado) return std::unexpected(esvaziado.error());
    return r;
}

}  // namespace

Resultado<Relatorio> relatorio_do_periodo(const Conexao& c, std::string_view de, std::string_view ate) {
    const Conexao* cs[] = {&c};
    return relatorio_nas(cs, de, ate);
}

Resultado<Relatorio> relatorio_do_periodo(Pool& pool, std::string_view de, std::string_view ate) {
    auto r = [&]() -> Resultado<Relatorio> {
        auto leitura = LeituraParalela::abrir(pool, 2, LEITORAS);
        if (!leitura)
            return com_leitura(pool, [&](const Conexao& c) { return relatorio_do_periodo(c, de, ate); });
        auto r = relatorio_nas(leitura->conexoes(), de, ate);
        if (!r) return r;
        TRY(leitura->encerrar());
        return r;
    }();
    // The report's working memory (a year's lines and the catalogue, a few
    // hundred MB at a large shop) was taken and freed on whichever threads
    // read it, and the C library keeps what a thread's heap freed for that
    // heap's next use: report after report landed on other threads' heaps and
    // the process kept the peak of each (ten year reports took it from 60 to
    // 250 MB). What lies free is handed back to the system here.
    ::malloc_trim(0);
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
