/*
 * Stores quotes and reads them back, turning SQL rows into the domain's types. A quote is a header
 * row plus item rows, and each item keeps the unit price it was given, so totals come from the
 * stored lines and not from the catalogue. Expiry is worked out while reading and the column keeps
 * 'aberto'. The writing functions open no transaction of their own: insertion spans several
 * statements and relies on the caller to undo them all on an error.
 */
#include "dados/moda/orcamentos.hpp"

#include <tuple>

#include "dados/acesso.hpp"
#include "dados/caixa/linha.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados::orcamentos {

namespace {

// Dates are compared as text, so `validade` has to be in the year-month-day form that date()
// gives. The last day still counts: a quote valid to the 10th reads 'aberto' on the 10th and
// 'vencido' from the 11th.
constexpr std::string_view SITUACAO =
    "CASE WHEN o.situacao = 'aberto' AND o.validade < date('now', 'localtime') THEN 'vencido' ELSE "
    "o.situacao END";

}  // namespace

Resultado<std::optional<dominio::Orcamento>> ler_orcamento(const Conexao& c, std::int64_t id) {
    using Cabecalho =
        std::tuple<std::int64_t, std::optional<std::int64_t>, std::string, std::optional<std::string>,
                   std::string, std::string, std::string, bool, std::string, std::optional<std::int64_t>>;
    static const std::string sql_cabecalho =
        "SELECT o.id, o.cliente_id, COALESCE((SELECT nome FROM clientes k WHERE k.id = o.cliente_id), "
        "o.nome), "
        "(SELECT nome FROM vendedores d WHERE d.id = o.vendedor_id), "
        "COALESCE((SELECT nome FROM usuarios u WHERE u.login = o.usuario), o.usuario), "
        "strftime('%d/%m/%Y %H:%M', o.criado_em, 'localtime'), o.validade, o.reservar = 1, " +
        std::string(SITUACAO) + ", o.venda_id FROM orcamentos o WHERE o.id = ?1";
    const auto cab = TRY(um<Cabecalho>(c, sql_cabecalho, id));
    if (!cab) return std::nullopt;
    dominio::Orcamento o;
    // Matched by position: the tuple, the SELECT and this tie must keep the same order, and a swap
    // between two text columns would still compile.
    std::tie(o.id, o.cliente_id, o.cliente, o.vendedor, o.usuario, o.criado_em, o.validade, o.reservar,
             o.situacao, o.venda_id) = *cab;
    using Item = std::tuple<std::int64_t, std::string, std::string, std::string, std::string, std::int64_t,
                            std::int64_t>;
    // No filter on active products or variations, so a piece withdrawn from sale stays on the
    // quotes that list it.
    const auto itens = TRY(todas<Item>(
        c,
        "SELECT i.variacao_id, p.descricao, v.tamanho, v.cor, v.codigo, i.quantidade, i.preco_unitario "
        "FROM orcamento_itens i JOIN variacoes v ON v.id = i.variacao_id JOIN produtos p ON p.id = "
        "v.produto_id "
        "WHERE i.orcamento_id = ?1 ORDER BY p.descricao, v.id",
        id));
    for (const auto& [variacao_id, descricao, tamanho, cor, codigo, quantidade, preco] : itens) {
        o.itens.push_back(
            {variacao_id, descricao, dominio::rotulo_variacao(tamanho, cor), codigo, quantidade, preco});
        // Two pieces at 5000 and one at 3000 give 2 * 5000 + 1 * 3000 = 13000.
        o.total += quantidade * preco;
    }
    return o;
}

Resultado<std::optional<dominio::Orcamento>> carregar_orcamento(Pool& pool, std::int64_t id) {
    return caixa::em_leitura_unica(pool, [&](const Conexao& c) { return ler_orcamento(c, id); });
}

Resultado<std::int64_t> inserir_orcamento(const Conexao& t, const CabecalhoOrcamento& cab,
                                          const std::vector<dominio::ItemPedido>& itens,
                                          const std::unordered_map<std::int64_t, dominio::Dinheiro>& precos) {
    TRY(
        t.executar("INSERT INTO orcamentos (cliente_id, nome, validade, reservar, vendedor_id, usuario) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   cab.cliente_id, cab.nome, cab.validade, cab.reservar, cab.vendedor_id, cab.usuario));
    // Taken before the items go in, since their inserts would replace the last inserted id.
    const std::int64_t id = t.ultimo_id();
    for (const auto& item : itens) {
        auto preco = precos.find(item.variacao_id);
        // By now the header, and perhaps some items, are already written; the caller must roll
        // back on this error.
        if (preco == precos.end())
            return std::unexpected(ErroDados::regra("Uma das peças não foi encontrada. Leia de novo."));
        TRY(
            t.executar("INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) "
                       "VALUES (?1, ?2, ?3, ?4)",
                       id, item.variacao_id, item.quantidade, preco->second));
    }
    return id;
}

Resultado<bool> cancelar_orcamento(const Conexao& c, std::int64_t id, std::string_view login) {
    // Tests the stored state, so an expired quote can still be cancelled. A second call matches no
    // row and leaves the first `fechado_por` and `fechado_em` as they were.
    TRY(
        c.executar("UPDATE orcamentos SET situacao = 'cancelado', fechado_por = ?2, "
                   "fechado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1 AND situacao = 'aberto'",
                   id, login));
    return c.alteradas() > 0;
}

Resultado<std::vector<dominio::ResumoOrcamento>> listar_orcamentos(const Conexao& c) {
    // The ordering comparison is 0 for open and 1 for the rest, which puts open quotes first. The
    // sums fall back to 0 for a quote without items.
    static const std::string sql =
        "SELECT o.id, COALESCE((SELECT nome FROM clientes k WHERE k.id = o.cliente_id), o.nome), "
        "strftime('%d/%m/%Y', o.criado_em, 'localtime'), o.validade, o.reservar = 1, " +
        std::string(SITUACAO) +
        ", (SELECT COALESCE(SUM(quantidade), 0) FROM orcamento_itens i WHERE i.orcamento_id = o.id), "
        "(SELECT COALESCE(SUM(quantidade * preco_unitario), 0) FROM orcamento_itens i WHERE i.orcamento_id = "
        "o.id) "
        "FROM orcamentos o ORDER BY o.situacao <> 'aberto', o.id DESC LIMIT ?1";
    return todas<dominio::ResumoOrcamento>(c, sql, 200);
}

Resultado<bool> vendedor_ativo(const Conexao& c, std::int64_t vendedor_id) {
    // The id only proves that the row exists: an unknown seller and an inactive one both give
    // false, while a failed query comes back as an error.
    return TRY(um<std::int64_t>(c, "SELECT id FROM vendedores WHERE id = ?1 AND ativo = 1", vendedor_id))
        .has_value();
}

}  // namespace balcora::dados::orcamentos
