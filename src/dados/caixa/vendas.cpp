/*
 * Rebuilds a registered sale from the tables it was spread over, and lists recent sales in a
 * single query. ler_venda fills one VendaCompleta step by step: the header decides whether the
 * sale exists, then come items, payments, instalments, promotion and cashback, and finally the
 * totals derived from them. Guardados carries the stored discount and promotion from the readers
 * to that last step. The readers take columns by position, so a SELECT and its lambda must change
 * together.
 */
#include "dados/caixa/vendas.hpp"

#include <string>

#include "dados/caixa/linha.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::caixa {

namespace {

using dominio::Dinheiro;
using dominio::VendaCompleta;

// The operator's name, falling back to the stored login; the list shares it with the record.
#define NOME_OPERADOR "COALESCE((SELECT u.nome FROM usuarios u WHERE u.login = v.operador), v.operador)"
// Yields NULL when the sale has no vendedor_id or no row matches it, which is why both readers
// take this column as optional text.
#define NOME_VENDEDOR "(SELECT d.nome FROM vendedores d WHERE d.id = v.vendedor_id)"
#define CANCELADA "EXISTS (SELECT 1 FROM venda_cancelamentos x WHERE x.venda_id = v.id)"

// ler_cabecalho reads these fourteen columns in exactly this order. The customer, the exchange
// voucher code and the seller come from scalar subqueries rather than joins, so a sale without
// them still gives its row, with NULL in that place.
constexpr std::string_view CABECALHO =
    "SELECT v.criada_em, strftime('%d/%m/%Y %H:%M', v.criada_em, 'localtime'), date(v.criada_em, 'localtime'), "
    NOME_OPERADOR ", (SELECT c.nome FROM clientes c WHERE c.id = v.cliente_id), "
    "(SELECT t.codigo FROM vale_usos u JOIN vales_troca t ON t.id = u.vale_id WHERE u.venda_id = v.id), "
    NOME_VENDEDOR ", v.subtotal, v.desconto, v.total, v.troco, v.desconto_autorizado_por, v.comissao, "
    CANCELADA " FROM vendas v WHERE v.id = ?1";

// Catalogue lines first, then the loose lines, each by its own numbering.
constexpr std::string_view ITENS =
    "SELECT 0 AS grupo, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total, "
    "garantia_meses, preco_cheio, promocao FROM venda_itens WHERE venda_id = ?1 "
    "UNION ALL "
    "SELECT 1, numero, 0, descricao, 'Venda avulsa', 'AVULSO', 1, valor, valor, NULL, NULL, NULL "
    "FROM venda_avulsos WHERE venda_id = ?1 "
    "ORDER BY 1, 2";

// The set of a sale's payment forms as bits in their declared order, so the
// list's text never depends on the order SQLite happens to aggregate in.
constexpr std::string_view RECENTES =
    "SELECT v.id, v.criada_em, " NOME_OPERADOR ", " NOME_VENDEDOR ", v.total, "
    "COALESCE((SELECT SUM(i.quantidade) FROM venda_itens i WHERE i.venda_id = v.id), 0), "
    "(SELECT COALESCE(SUM(DISTINCT CASE p.forma WHEN 'dinheiro' THEN 1 WHEN 'pix' THEN 2 WHEN 'debito' THEN 4 "
    "WHEN 'credito' THEN 8 WHEN 'crediario' THEN 16 WHEN 'vale_troca' THEN 32 WHEN 'cashback' THEN 64 END), 0) "
    "FROM venda_pagamentos p WHERE p.venda_id = v.id), " CANCELADA " "
    "FROM vendas v ORDER BY v.id DESC LIMIT ?1";

#undef NOME_OPERADOR
#undef NOME_VENDEDOR
#undef CANCELADA

// Turns a failed money calculation into a query error, since here the operands come from stored
// rows. destino is written only on success and keeps its earlier value otherwise.
Resultado<void> de_dinheiro(dominio::ResultadoDinheiro<Dinheiro> r, Dinheiro& destino) {
    if (!r) return std::unexpected(ErroDados::consulta(dominio::mensagem(r.error())));
    destino = *r;
    return {};
}

// Amounts as stored, held apart from the sale until somar_resumo. The stored discount includes the
// promotion, so it cannot go straight into the summary.
struct Guardados {
    Dinheiro desconto = 0;
    Dinheiro promocao = 0;
};

// Answers false, not an error, when no row has the number; v and g are then left untouched. The
// discount goes to g because the promotion still has to be taken out of it.
Resultado<bool> ler_cabecalho(const Conexao& c, std::int64_t numero, VendaCompleta& v, Guardados& g) {
    bool achou = false;
    auto r = cada_linha(
        c, CABECALHO,
        [&](LeitorLinha& l) {
            achou = true;
            v.criada_em = l.texto();
            v.data_hora = l.texto();
            v.data = l.texto();
            v.operador = l.texto();
            v.cliente = l.texto_opcional();
            v.vale_troca = l.texto_opcional();
            v.vendedor = l.texto_opcional();
            v.resumo.subtotal = l.inteiro();
            g.desconto = l.inteiro();
            v.resumo.total = l.inteiro();
            v.resumo.troco = l.inteiro();
            v.desconto_autorizado_por = l.texto_opcional();
            v.comissao = l.inteiro();
            v.cancelada = l.booleano();
            return l.fim();
        },
        numero);
    if (!r) return std::unexpected(r.error());
    return achou;
}

// Appends catalogue lines and loose lines to one list. The first two columns exist only for the
// ORDER BY but must still be consumed to reach the rest. A loose line arrives with variacao_id 0
// and quantity 1, and somar_resumo relies on that 0 to tell it apart.
Resultado<void> ler_itens(const Conexao& c, std::int64_t numero, VendaCompleta& v) {
    return cada_linha(
        c, ITENS,
        [&](LeitorLinha& l) {
            (void)l.inteiro();  // the group
            (void)l.inteiro();  // the line's number
            dominio::ItemDaVenda item;
            item.variacao_id = l.inteiro();
            item.descricao = l.texto();
            item.variacao = l.texto();
            item.codigo = l.texto();
            item.quantidade = l.inteiro();
            item.preco_unitario = l.inteiro();
            item.total = l.inteiro();
            item.garantia_meses = l.inteiro_opcional();
            item.preco_cheio = l.inteiro_opcional();
            item.promocao = l.texto_opcional();
            v.itens.push_back(std::move(item));
            return l.fim();
        },
        numero);
}

Resultado<void> ler_pagamentos(const Conexao& c, std::int64_t numero, VendaCompleta& v) {
    return cada_linha(
        c, "SELECT forma, valor FROM venda_pagamentos WHERE venda_id = ?1 ORDER BY numero",
        [&](LeitorLinha& l) {
            const std::string nome = l.texto();
            const Dinheiro valor = l.inteiro();
            // The row's own outcome is settled before the name is looked up, so a failed read is
            // reported as such and not as an unknown payment form.
            if (auto ok = l.fim(); !ok) return ok;
            // The table stores the form as text. A name the domain does not know fails the whole
            // read instead of dropping the payment, which would leave the paid total short.
            auto forma = dominio::forma_de_texto(nome);
            if (!forma) return Resultado<void>(std::unexpected(ErroDados::consulta("forma de pagamento " + nome)));
            v.pagamentos.push_back(dominio::Pagamento{*forma, valor});
            return Resultado<void>{};
        },
        numero);
}

Resultado<void> ler_parcelas(const Conexao& c, std::int64_t numero, VendaCompleta& v) {
    auto r = cada_linha(
        c, "SELECT numero, vencimento, valor FROM crediario_parcelas WHERE venda_id = ?1 ORDER BY numero",
        [&](LeitorLinha& l) {
            // Braced initialisers are evaluated left to right, so the three reads follow the
            // column order. Passing them as ordinary function arguments would lose that guarantee.
            v.parcelas.push_back(dominio::ParcelaDaVenda{.numero = l.inteiro(), .vencimento = l.texto(), .valor = l.inteiro()});
            return l.fim();
        },
        numero);
    if (!r) return r;
    // The late interest is kept on the instalment rows but shown once for the sale. MAX picks one
    // value, and an aggregate over no rows still gives one row, so a sale without instalments ends
    // with 0.
    auto juros = um_inteiro(c, "SELECT COALESCE(MAX(juros_mora), 0) FROM crediario_parcelas WHERE venda_id = ?1", numero);
    if (!juros) return std::unexpected(juros.error());
    v.juros_mora = *juros;
    return {};
}

// The outer SELECT always yields a row, so a sale without a promotion reads as 0. A cashback
// credit counts only while something of it remains, yet the amount shown is the one granted: a
// credit of 500 with 200 left reports 500, and one fully spent leaves the fields as they were.
Resultado<void> ler_promocao_e_cashback(const Conexao& c, std::int64_t numero, VendaCompleta& v, Guardados& g) {
    auto promocao = um_inteiro(c, "SELECT COALESCE((SELECT valor FROM venda_promocoes WHERE venda_id = ?1), 0)", numero);
    if (!promocao) return std::unexpected(promocao.error());
    g.promocao = *promocao;
    return cada_linha(
        c, "SELECT valor, vence_em FROM cashback_creditos WHERE venda_id = ?1 AND restante > 0",
        [&](LeitorLinha& l) {
            v.cashback_ganho = l.inteiro();
            v.cashback_vence = l.texto();
            return l.fim();
        },
        numero);
}

// Derives the summary figures that are not stored as such. With a stored discount of 1500 and a
// promotion of 1000, the summary shows promocao 1000 and desconto 500. Payments and pieces are
// added onto what v already holds, so this must run once per freshly read sale, after ler_itens
// and ler_pagamentos.
Resultado<void> somar_resumo(VendaCompleta& v, const Guardados& g) {
    v.resumo.promocao = g.promocao;
    if (auto r = de_dinheiro(dominio::subtrair(g.desconto, g.promocao), v.resumo.desconto); !r) return r;
    for (const auto& p : v.pagamentos) {
        if (auto r = de_dinheiro(dominio::somar(v.resumo.pago, p.valor), v.resumo.pago); !r) return r;
    }
    for (const auto& i : v.itens) {
        // Loose lines are not counted as pieces, which agrees with the recent list, where the sum
        // covers venda_itens alone.
        if (i.variacao_id == 0) continue;
        if (auto r = de_dinheiro(dominio::somar(v.resumo.pecas, i.quantidade), v.resumo.pecas); !r) return r;
    }
    return {};
}

}  // namespace

// The parts are read by separate queries, so the connection should be inside a transaction or they
// could come from different moments. The first failing part ends the read, and no half-filled sale
// is returned.
Resultado<std::optional<VendaCompleta>> ler_venda(const Conexao& c, std::int64_t numero) {
    VendaCompleta v;
    v.numero = numero;
    Guardados g;
    auto achou = ler_cabecalho(c, numero, v, g);
    if (!achou) return std::unexpected(achou.error());
    if (!*achou) return std::nullopt;
    // These three share one signature and do not depend on each other. The promotion reader stays
    // outside the loop because it also needs g.
    for (auto parte : {ler_itens, ler_pagamentos, ler_parcelas}) {
        if (auto r = parte(c, numero, v); !r) return std::unexpected(r.error());
    }
    if (auto r = ler_promocao_e_cashback(c, numero, v, g); !r) return std::unexpected(r.error());
    if (auto r = somar_resumo(v, g); !r) return std::unexpected(r.error());
    return v;
}

Resultado<std::optional<VendaCompleta>> carregar_venda(Pool& pool, std::int64_t numero) {
    return em_leitura_unica(pool, [&](const Conexao& c) { return ler_venda(c, numero); });
}

Resultado<std::vector<dominio::VendaRecente>> listar_vendas_recentes(const Conexao& c) {
    std::vector<dominio::VendaRecente> lista;
    auto r = cada_linha(
        c, RECENTES,
        [&](LeitorLinha& l) {
            dominio::VendaRecente v;
            v.numero = l.inteiro();
            v.criada_em = l.texto();
            v.operador = l.texto();
            v.vendedor = l.texto_opcional();
            v.total = l.inteiro();
            v.pecas = l.inteiro();
            // The query adds one power of two per distinct form. Two pix payments and one in cash
            // give 2 + 1 = 3; without DISTINCT they would give 5, which reads as cash and debit.
            v.formas = texto_das_formas(static_cast<std::uint64_t>(l.inteiro()));
            v.cancelada = l.booleano();
            lista.push_back(std::move(v));
            return l.fim();
        },
        maximo_vendas_recentes);
    if (!r) return std::unexpected(r.error());
    return lista;
}

// Walks the bits from lowest to highest, so 37 (1 + 4 + 32) names the forms of values 0, 2 and 5.
// An empty set gives an empty text. The limit of 7, the weights in the recent sales query and the
// values of FormaPagamento must stay in step when a form is added.
std::string texto_das_formas(std::uint64_t conjunto) {
    std::string texto;
    for (std::uint8_t i = 0; i < 7; ++i) {
        if ((conjunto >> i & 1U) == 0) continue;
        if (!texto.empty()) texto += ", ";
        texto += dominio::nome_da_forma(static_cast<dominio::FormaPagamento>(i));
    }
    return texto;
}

}  // namespace balcora::dados::caixa
