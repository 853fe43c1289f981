/*
 * Lends pieces to a customer, records what comes back and reads the loans again. The state of a
 * loan is not stored: SITUACAO derives it in SQL from the sale, the closing time and the due date,
 * and both the single read and the list use it. The writing functions run in the caller's
 * transaction and write before their last check, so the caller must roll back when they answer
 * with a refusal.
 */
#include "dados/moda/condicional.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "dados/acesso.hpp"
#include "dados/caixa/linha.hpp"
#include "dados/caixa/vizinhos.hpp"
#include "dados/crediario/crediario.hpp"
#include "dados/moda/orcamentos.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados::condicional {

namespace {

// Returns the bare unexpected, which converts to a Resultado of any value type, so functions with
// different results share it.
std::unexpected<ErroDados> recusa(std::string frase) {
    return std::unexpected(ErroDados::regra(std::move(frase)));
}

// The order of the cases matters: a loan with both a sale and a closing time reads as 'vendido'. A
// loan due today is still 'aberto' and turns 'vencido' tomorrow, by local date. The query using
// this must name the loans table `c`.
constexpr std::string_view SITUACAO =
    "CASE WHEN c.venda_id IS NOT NULL THEN 'vendido' WHEN c.fechado_em IS NOT NULL THEN 'devolvido' "
    "WHEN c.prazo < date('now', 'localtime') THEN 'vencido' ELSE 'aberto' END";

}  // namespace

Resultado<std::optional<dominio::Condicional>> ler_condicional(const Conexao& c, std::int64_t id) {
    using Cabecalho = std::tuple<std::int64_t, std::int64_t, std::string, std::string,
                                 std::optional<std::string>, std::string, std::string, std::string,
                                 std::string, std::string, std::optional<std::int64_t>>;
    // The salesperson comes from a subquery, so a loan without one still gives a row with a null
    // name. A login that matches no user is shown as it stands.
    static const std::string sql =
        "SELECT c.id, c.cliente_id, k.nome, k.telefone, (SELECT nome FROM vendedores d WHERE d.id = "
        "c.vendedor_id), "
        "COALESCE((SELECT nome FROM usuarios u WHERE u.login = c.usuario), c.usuario), "
        "strftime('%d/%m/%Y %H:%M', c.saiu_em, 'localtime'), c.prazo, c.observacao, " +
        std::string(SITUACAO) +
        ", c.venda_id FROM condicionais c JOIN clientes k ON k.id = c.cliente_id WHERE c.id = ?1";
    const auto cab = TRY(um<Cabecalho>(c, sql, id));
    if (!cab) return std::nullopt;
    dominio::Condicional k;
    // Matched by position with the SELECT list and Cabecalho; several neighbours are strings, so
    // two swapped columns would still compile.
    std::tie(k.id, k.cliente_id, k.cliente, k.telefone, k.vendedor, k.usuario, k.saiu_em, k.prazo,
             k.observacao, k.situacao, k.venda_id) = *cab;
    using Item = std::tuple<std::int64_t, std::string, std::string, std::string, std::string, std::int64_t,
                            std::int64_t, std::int64_t>;
    const auto itens = TRY(todas<Item>(c,
                                       "SELECT i.variacao_id, p.descricao, v.tamanho, v.cor, v.codigo, "
                                       "i.quantidade, i.devolvida, i.preco_unitario "
                                       "FROM condicional_itens i JOIN variacoes v ON v.id = i.variacao_id "
                                       "JOIN produtos p ON p.id = v.produto_id "
                                       "WHERE i.condicional_id = ?1 ORDER BY p.descricao, v.id",
                                       id));
    // An overdue loan is still open: its pieces are with the customer.
    const bool aberto = k.situacao == "aberto" || k.situacao == "vencido";
    for (const auto& [variacao_id, descricao, tamanho, cor, codigo, quantidade, devolvida, preco] : itens) {
        k.itens.push_back({variacao_id, descricao, dominio::rotulo_variacao(tamanho, cor), codigo, quantidade,
                           devolvida, preco});
        // With 3 pieces out, 1 returned and a price of 5000, this adds (3 - 1) * 5000 = 10000. A
        // closed loan adds nothing, even where pieces were kept and sold.
        if (aberto) k.valor_com_cliente += (quantidade - devolvida) * preco;
    }
    return k;
}

Resultado<std::optional<dominio::Condicional>> carregar_condicional(Pool& pool, std::int64_t id) {
    // Header and items are two queries; without a shared snapshot, a return committed between them
    // could give an open header with items already returned.
    return caixa::em_leitura_unica(pool, [&](const Conexao& c) { return ler_condicional(c, id); });
}

Resultado<std::int64_t> abrir_condicional(const Conexao& t, const CabecalhoCondicional& cab,
                                          const std::vector<dominio::ItemPedido>& itens,
                                          const dominio::Data& hoje) {
    // The two flags are active and data removed, in that order; either a false first or a true
    // second refuses the loan.
    const auto cliente = TRY(um<std::tuple<bool, bool>>(
        t, "SELECT ativo = 1, removido_em IS NOT NULL FROM clientes WHERE id = ?1", cab.cliente_id));
    if (!cliente) return recusa("Cliente não encontrado.");
    if (!std::get<0>(*cliente) || std::get<1>(*cliente))
        return recusa("Cliente desativado não leva condicional.");
    const auto regras = TRY(crediario::ler_regras_crediario(t));
    const auto divida = TRY(crediario::ler_divida_do_cliente(t, cab.cliente_id, hoje));
    // The tolerance itself is still accepted: with 5 days allowed, 5 days late passes and 6 is
    // refused.
    if (divida.dias_atraso > static_cast<std::int64_t>(regras.tolerancia_dias)) {
        return recusa(fmt::format(
            "O cliente tem parcela do crediário atrasada há {} dias: acerte antes de levar condicional.",
            divida.dias_atraso));
    }
    if (cab.vendedor_id && !TRY(orcamentos::vendedor_ativo(t, *cab.vendedor_id)))
        return recusa("Vendedor não encontrado ou desativado.");
    TRY(
        t.executar("INSERT INTO condicionais (cliente_id, vendedor_id, prazo, observacao, usuario) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                   cab.cliente_id, cab.vendedor_id, cab.prazo, cab.observacao, cab.usuario));
    // Taken before the items go in, as their inserts can change the connection's last id.
    const std::int64_t id = t.ultimo_id();
    for (const auto& item : itens) {
        // The price is copied into the item, so later changes to the product's price do not alter
        // what this loan is worth.
        const auto peca = TRY(um<std::tuple<std::int64_t, bool, bool, std::string>>(
            t,
            "SELECT p.preco, p.ativo = 1, v.ativa = 1, p.descricao FROM variacoes v "
            "JOIN produtos p ON p.id = v.produto_id WHERE v.id = ?1",
            item.variacao_id));
        if (!peca) return recusa("Uma das peças não foi encontrada. Leia de novo.");
        const auto& [preco, produto_ativo, variacao_ativa, descricao] = *peca;
        if (!produto_ativo || !variacao_ativa)
            return recusa(fmt::format("{} está desativado no cadastro.", descricao));
        TRY(t.executar(
            "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) "
            "VALUES (?1, ?2, ?3, ?4)",
            id, item.variacao_id, item.quantidade, preco));
    }
    return id;
}

Resultado<dominio::Condicional> registrar_devolucao(const Conexao& t, std::int64_t id,
                                                    std::span<const dominio::ItemPedido> devolvidas,
                                                    std::string_view login) {
    const auto lido = TRY(ler_condicional(t, id));
    if (!lido) return recusa(fmt::format("Condicional nº {} não encontrado.", id));
    if (lido->situacao != "aberto" && lido->situacao != "vencido")
        return recusa(fmt::format("O condicional nº {} já foi acertado.", id));
    // Counts are checked against what went out and replace the stored total, not add to it: of 3
    // pieces, sending 1 and later 2 leaves 2 returned. A smaller number, down to 0, therefore
    // corrects an earlier entry while the loan is open.
    for (const auto& d : devolvidas) {
        auto item = std::ranges::find(lido->itens, d.variacao_id, &dominio::ItemDoCondicional::variacao_id);
        if (item == lido->itens.end()) return recusa("Essa peça não está neste condicional.");
        if (d.quantidade < 0 || d.quantidade > item->quantidade) {
            return recusa(fmt::format("{} ({}): saíram {} peça(s).", item->descricao, item->variacao,
                                      item->quantidade));
        }
        TRY(t.executar(
            "UPDATE condicional_itens SET devolvida = ?3 WHERE condicional_id = ?1 AND variacao_id = ?2", id,
            d.variacao_id, d.quantidade));
    }
    // Summed over the whole loan from the table, since `devolvidas` may name just some of its
    // items. With 3 of 3 and 1 of 2 returned, 1 is still out and the loan stays open.
    const auto fora = TRY(um<std::int64_t>(
        t, "SELECT COALESCE(SUM(quantidade - devolvida), 0) FROM condicional_itens WHERE condicional_id = ?1",
        id));
    if (fora.value_or(0) == 0) {
        // Closing here sets no sale, so SITUACAO reads the loan as 'devolvido' from now on.
        TRY(t.executar(
            "UPDATE condicionais SET fechado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), fechado_por = ?2 "
            "WHERE id = ?1",
            id, login));
    }
    // Read again because `lido` predates the updates: its counts, situation and value with the
    // customer are stale.
    auto depois = TRY(ler_condicional(t, id));
    if (!depois) return recusa("Condicional não encontrado.");
    return std::move(*depois);
}

Resultado<std::vector<dominio::ResumoCondicional>> listar_condicionais(const Conexao& c) {
    // Pieces still out count as 0 once a loan is closed, since the unreturned ones were settled;
    // the value covers everything that went out, returned or not. In the ordering, the closed flag
    // is 0 for open loans and puts them first. The due date is null for closed ones, so they tie
    // there and fall to the highest id, not the latest closing.
    static const std::string sql =
        "SELECT c.id, k.nome, strftime('%d/%m/%Y', c.saiu_em, 'localtime'), c.prazo, " +
        std::string(SITUACAO) +
        ", (SELECT COALESCE(SUM(quantidade), 0) FROM condicional_itens i WHERE i.condicional_id = c.id), "
        "CASE WHEN c.fechado_em IS NULL THEN (SELECT COALESCE(SUM(quantidade - devolvida), 0) "
        " FROM condicional_itens i WHERE i.condicional_id = c.id) ELSE 0 END, "
        "(SELECT COALESCE(SUM(quantidade * preco_unitario), 0) FROM condicional_itens i WHERE "
        "i.condicional_id = c.id) "
        "FROM condicionais c JOIN clientes k ON k.id = c.cliente_id "
        "ORDER BY c.fechado_em IS NOT NULL, CASE WHEN c.fechado_em IS NULL THEN c.prazo END, c.id DESC LIMIT "
        "?1";
    return todas<dominio::ResumoCondicional>(c, sql, 200);
}

}  // namespace balcora::dados::condicional
