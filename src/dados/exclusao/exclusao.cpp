/*
 * Decides whether a catalogue or people record may be deleted, and deletes it, from a table of
 * rules rather than one function per kind. excluir_cadastro picks the rule, confirms that the
 * record exists, gathers the labels of the history found and, only when there is none, runs the
 * deletion statements between the writing and the removal of a marker row. The rules' SQL takes
 * the record's id as ?1. No transaction is opened here: the caller holds one and must roll it back
 * on failure, or a marker or half a deletion could stay.
 */
#include "dados/exclusao/exclusao.hpp"

#include <span>
#include <string_view>

#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

// One history check: a count bound to the record's id, and the label shown to the user when the
// count is above zero.
struct Verificacao {
    std::string_view sql;
    std::string_view rotulo;
};

// One row per kind: the table (also the marker's), the existence query, the
// history checks in order and the deletion statements in order. The checks
// cover every reference to the four tables and to variacoes, so the deletion
// never meets a foreign key.
struct Regra {
    // Bound as a value into the marker row, so it must be the table's exact name.
    std::string_view tabela;
    std::string_view existe;
    std::span<const Verificacao> historico;
    // Run in order, children before parents; the views point at the constant arrays below, which
    // live as long as the program.
    std::span<const std::string_view> apagar;
};

// Sales, exchanges and stock refer to variations, so those checks reach the product through
// variacoes; only promocoes holds produto_id itself. Movements of type 'inicial' are left out of
// the count, so a product that only received opening stock can still be deleted.
constexpr Verificacao HISTORICO_PRODUTO[] = {
    {"SELECT COUNT(*) FROM venda_itens WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)", "vendas"},
    {"SELECT COUNT(*) FROM troca_itens WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)", "trocas"},
    {"SELECT COUNT(*) FROM estoque_movimentos WHERE tipo <> 'inicial'\n"
     "AND variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
     "entradas, ajustes ou vendas no estoque"},
    {"SELECT COUNT(*) FROM fornecedor_codigos WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
     "ligação com nota de compra de fornecedor"},
    {"SELECT COUNT(*) FROM condicional_itens WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
     "condicionais"},
    {"SELECT COUNT(*) FROM orcamento_itens WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
     "orçamentos"},
    {"SELECT COUNT(*) FROM promocoes WHERE produto_id = ?1", "promoções"},
};
// Only opening stock is left to remove: any other movement made the product history.
constexpr std::string_view APAGAR_PRODUTO[] = {
    "DELETE FROM estoque_movimentos WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
    "DELETE FROM estoque_saldos WHERE variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)",
    "DELETE FROM variacoes WHERE produto_id = ?1",
    "DELETE FROM produto_fotos WHERE produto_id = ?1",
    "DELETE FROM produtos WHERE id = ?1",
};

constexpr Verificacao HISTORICO_CATEGORIA[] = {
    {"SELECT COUNT(*) FROM produtos WHERE categoria_id = ?1", "produtos nesta categoria"},
    {"SELECT COUNT(*) FROM promocoes WHERE categoria_id = ?1", "promoções"},
};
constexpr std::string_view APAGAR_CATEGORIA[] = {"DELETE FROM categorias WHERE id = ?1"};

constexpr Verificacao HISTORICO_CLIENTE[] = {
    {"SELECT COUNT(*) FROM vendas WHERE cliente_id = ?1", "compras"},
    {"SELECT COUNT(*) FROM crediario_parcelas WHERE cliente_id = ?1", "parcelas do crediário"},
    {"SELECT COUNT(*) FROM condicionais WHERE cliente_id = ?1", "condicionais"},
    {"SELECT COUNT(*) FROM orcamentos WHERE cliente_id = ?1", "orçamentos"},
    {"SELECT COUNT(*) FROM cashback_creditos WHERE cliente_id = ?1", "cashback"},
};
constexpr std::string_view APAGAR_CLIENTE[] = {"DELETE FROM clientes WHERE id = ?1"};

constexpr Verificacao HISTORICO_VENDEDOR[] = {
    {"SELECT COUNT(*) FROM vendas WHERE vendedor_id = ?1", "vendas"},
    {"SELECT COUNT(*) FROM trocas WHERE vendedor_id = ?1", "trocas"},
    {"SELECT COUNT(*) FROM usuarios WHERE vendedor_id = ?1", "usuário de acesso ligado a ele"},
    {"SELECT COUNT(*) FROM condicionais WHERE vendedor_id = ?1", "condicionais"},
    {"SELECT COUNT(*) FROM orcamentos WHERE vendedor_id = ?1", "orçamentos"},
};
constexpr std::string_view APAGAR_VENDEDOR[] = {"DELETE FROM vendedores WHERE id = ?1"};

// The enumerator's numeric value is the index, so the rows must stay in the order of TipoCadastro,
// and a new kind needs its row here.
const Regra& regra(dominio::TipoCadastro qual) {
    static const Regra regras[] = {
        {"produtos", "SELECT COUNT(*) FROM produtos WHERE id = ?1", HISTORICO_PRODUTO, APAGAR_PRODUTO},
        {"categorias", "SELECT COUNT(*) FROM categorias WHERE id = ?1", HISTORICO_CATEGORIA, APAGAR_CATEGORIA},
        {"clientes", "SELECT COUNT(*) FROM clientes WHERE id = ?1", HISTORICO_CLIENTE, APAGAR_CLIENTE},
        {"vendedores", "SELECT COUNT(*) FROM vendedores WHERE id = ?1", HISTORICO_VENDEDOR, APAGAR_VENDEDOR},
    };
    return regras[static_cast<std::size_t>(qual)];
}

// The one integer a query answers (a count or a flag); no row reads as 0.
Resultado<std::int64_t> numero(const Conexao& c, std::string_view sql, std::int64_t id) {
    auto n = TRY(um<std::int64_t>(c, sql, id));
    return n.value_or(0);
}

}  // namespace

Resultado<ResultadoExclusao> excluir_cadastro(const Conexao& c, dominio::TipoCadastro qual, std::int64_t id) {
    using dominio::TipoCadastro;
    const Regra& r = regra(qual);
    // Without this check an unknown id would find no history, delete nothing and still be answered
    // as `excluido`.
    if (TRY(numero(c, r.existe, id)) == 0) return ResultadoExclusao{ResultadoExclusao::Tipo::nao_encontrado};
    // Tested before the history, so a factory category gets this refusal even when products use
    // it. It travels as an error, not as a ResultadoExclusao.
    if (qual == TipoCadastro::categoria && TRY(numero(c, "SELECT de_fabrica = 1 FROM categorias WHERE id = ?1", id)))
        return std::unexpected(ErroDados::regra("Categoria que veio com o programa não sai. Se não usa, desative."));

    std::vector<std::string> historico;
    // A customer row with removido_em filled counts as history by itself, so it stays even without
    // a single purchase.
    if (qual == TipoCadastro::cliente &&
        TRY(numero(c, "SELECT removido_em IS NOT NULL FROM clientes WHERE id = ?1", id)))
        historico.emplace_back("dados apagados a pedido do cliente");
    // The loop does not stop at the first hit, so the user sees the whole list: 3 rows in
    // venda_itens and 1 in promocoes, with nothing elsewhere, give "vendas" and "promoções".
    for (const auto& v : r.historico)
        if (TRY(numero(c, v.sql, id)) > 0) historico.emplace_back(v.rotulo);
    if (!historico.empty()) return ResultadoExclusao{ResultadoExclusao::Tipo::tem_historico, std::move(historico)};

    // Must come before the deletions, since the delete triggers open only for a record that has
    // its marker.
    TRY(c.executar("INSERT INTO exclusoes_em_curso (tabela, registro_id) VALUES (?1, ?2)", r.tabela, id));
    for (auto sql : r.apagar) TRY(c.executar(sql, id));
    // Closes the triggers again for this id before the caller commits.
    TRY(c.executar("DELETE FROM exclusoes_em_curso WHERE tabela = ?1 AND registro_id = ?2", r.tabela, id));
    return ResultadoExclusao{ResultadoExclusao::Tipo::excluido};
}

}  // namespace balcora::dados
