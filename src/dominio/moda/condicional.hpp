/*
 * Holds the plain data of a consignment loan at each stage: the request, the part of it that
 * checking rewrites, the loaded loan with its lines, and a flat list row. conferir_condicional
 * takes the request and gives back either the cleaned note and lines or a sentence. The structs
 * that have a descrever overload are listed there field by field, each name tied to a member.
 */
#pragma once
// Consignment loans ("condicional"): the request that opens one, the loan as
// loaded (for display, the receipt and the settling sale) and one list row.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// Defaults do not make a valid request: with no lines and a term of 0, conferir_condicional
// refuses it.
struct NovoCondicional {
    // conferir_condicional looks at neither this nor vendedor_id.
    std::int64_t cliente_id = 0;
    std::optional<std::int64_t> vendedor_id{};
    // From 1 to 30.
    std::int64_t prazo_dias = 0;
    // At most 200 characters, measured after white space is collapsed.
    std::string observacao{};
    // From 1 to 60 lines; a variation may be repeated, since the check merges them.
    std::vector<ItemPedido> itens{};

    bool operator==(const NovoCondicional&) const = default;
};

// The unnamed parameter only selects the overload, which argument-dependent lookup finds through
// the struct named in the tag. A new member has to be added to this list by hand, as nothing else
// ties the list to the struct.
inline auto descrever(registro::De<NovoCondicional>) {
    using N = NovoCondicional;
    return registro::estrito(
        "NovoCondicional", registro::campo("cliente_id", &N::cliente_id),
        registro::campo("vendedor_id", &N::vendedor_id), registro::campo("prazo_dias", &N::prazo_dias),
        registro::padrao("observacao", &N::observacao), registro::campo("itens", &N::itens));
}

// Carries only what the check changes; client, seller and term are still to be read from the
// request.
struct CondicionalConferido {
    std::string observacao{};
    // Each variation appears once, with a quantity from 1 to 999.
    std::vector<ItemPedido> itens{};
};
std::expected<CondicionalConferido, std::string> conferir_condicional(const NovoCondicional& novo);

struct ItemDoCondicional {
    std::int64_t variacao_id = 0;
    std::string descricao{};
    std::string variacao{};
    std::string codigo{};
    std::int64_t quantidade = 0;
    std::int64_t devolvida = 0;
    Dinheiro preco_unitario = 0;

    // The defaulted comparison of Condicional relies on this one, as it compares the lines one by
    // one and in order.
    bool operator==(const ItemDoCondicional&) const = default;
};

inline auto descrever(registro::De<ItemDoCondicional>) {
    using I = ItemDoCondicional;
    return registro::estrito(
        "ItemDoCondicional", registro::campo("variacao_id", &I::variacao_id),
        registro::campo("descricao", &I::descricao), registro::campo("variacao", &I::variacao),
        registro::campo("codigo", &I::codigo), registro::campo("quantidade", &I::quantidade),
        registro::campo("devolvida", &I::devolvida), registro::campo("preco_unitario", &I::preco_unitario));
}

// One loan with its lines; the seller and the sale are optional, so their absence is an empty
// value and not 0 or an empty text.
struct Condicional {
    std::int64_t id = 0;
    std::int64_t cliente_id = 0;
    std::string cliente{};
    std::string telefone{};
    std::optional<std::string> vendedor{};
    std::string usuario{};
    std::string saiu_em{};  // local "dd/mm/aaaa hh:mm"
    std::string prazo{};
    std::string observacao{};
    std::string situacao{};  // aberto, vencido, devolvido or vendido
    std::optional<std::int64_t> venda_id{};
    std::vector<ItemDoCondicional> itens{};
    Dinheiro valor_com_cliente = 0;

    bool operator==(const Condicional&) const = default;
};

inline auto descrever(registro::De<Condicional>) {
    using C = Condicional;
    return registro::estrito(
        "Condicional", registro::campo("id", &C::id), registro::campo("cliente_id", &C::cliente_id),
        registro::campo("cliente", &C::cliente), registro::campo("telefone", &C::telefone),
        registro::campo("vendedor", &C::vendedor), registro::campo("usuario", &C::usuario),
        registro::campo("saiu_em", &C::saiu_em), registro::campo("prazo", &C::prazo),
        registro::campo("observacao", &C::observacao), registro::campo("situacao", &C::situacao),
        registro::campo("venda_id", &C::venda_id), registro::campo("itens", &C::itens),
        registro::campo("valor_com_cliente", &C::valor_com_cliente));
}

// Carries counts and a value in place of the lines, so a list row needs no ItemDoCondicional.
struct ResumoCondicional {
    std::int64_t id = 0;
    std::string cliente{};
    std::string saiu_em{};
    std::string prazo{};
    std::string situacao{};
    std::int64_t pecas = 0;
    // A count, unlike valor_com_cliente in Condicional, which is money.
    std::int64_t com_cliente = 0;
    Dinheiro valor = 0;

    bool operator==(const ResumoCondicional&) const = default;
};

inline auto descrever(registro::De<ResumoCondicional>) {
    using R = ResumoCondicional;
    return registro::estrito(
        "ResumoCondicional", registro::campo("id", &R::id), registro::campo("cliente", &R::cliente),
        registro::campo("saiu_em", &R::saiu_em), registro::campo("prazo", &R::prazo),
        registro::campo("situacao", &R::situacao), registro::campo("pecas", &R::pecas),
        registro::campo("com_cliente", &R::com_cliente), registro::campo("valor", &R::valor));
}

}  // namespace balcora::dominio
