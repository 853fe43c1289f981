/*
 * Holds the plain data of a quote at each stage: the request, its checked name and lines, the
 * loaded quote, and a flat row for the list. conferir_orcamento leads from the first to the second
 * or to a sentence saying why not. A descrever overload beside a struct lists its fields by name
 * and member, so struct and list have to change together.
 */
#pragma once
// Quotes: the request the screen fills, the quote as loaded (for display,
// printing and the sale) and one row of the list.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// The buyer is given by cliente_id, by nome or by both; conferir_orcamento refuses a request with
// no client and a name under two characters.
struct NovoOrcamento {
    std::optional<std::int64_t> cliente_id{};
    // At most 60 characters once white space is collapsed, even when a client is chosen.
    std::string nome{};
    // From 1 to 30, so the default 0 is refused until it is filled in.
    std::int64_t validade_dias = 0;
    bool reservar = false;
    std::optional<std::int64_t> vendedor_id{};
    // From 1 to 60 lines before merging, each with a quantity from 1 to 999.
    std::vector<ItemPedido> itens{};

    bool operator==(const NovoOrcamento&) const = default;
};

// The tag parameter has no name because only its type counts: it selects the overload for this
// struct.
inline auto descrever(registro::De<NovoOrcamento>) {
    using N = NovoOrcamento;
    return registro::estrito(
               "NovoOrcamento", registro::campo("cliente_id", &N::cliente_id),
               registro::padrao("nome", &N::nome), registro::campo("validade_dias", &N::validade_dias),
               registro::padrao("reservar", &N::reservar), registro::campo("vendedor_id", &N::vendedor_id),
               registro::campo("itens", &N::itens))
        .tambem_lista();
}

// The request as checked before the database: the normalised name and the merged lines.
struct OrcamentoConferido {
    // May be empty when the request names a client.
    std::string nome{};
    // Repeated variations are already joined, in the place of the first one.
    std::vector<ItemPedido> itens{};
};
std::expected<OrcamentoConferido, std::string> conferir_orcamento(const NovoOrcamento& novo);

// One line of a loaded quote. It carries description, variation and code as text beside the id, so
// it can be shown without another lookup.
struct ItemDoOrcamento {
    std::int64_t variacao_id = 0;
    std::string descricao{};
    std::string variacao{};
    std::string codigo{};
    std::int64_t quantidade = 0;
    Dinheiro preco_unitario = 0;

    // Needed by the defaulted comparison of Orcamento, which compares its vector of lines element
    // by element.
    bool operator==(const ItemDoOrcamento&) const = default;
};

inline auto descrever(registro::De<ItemDoOrcamento>) {
    using I = ItemDoOrcamento;
    return registro::estrito("ItemDoOrcamento", registro::campo("variacao_id", &I::variacao_id),
                             registro::campo("descricao", &I::descricao),
                             registro::campo("variacao", &I::variacao), registro::campo("codigo", &I::codigo),
                             registro::campo("quantidade", &I::quantidade),
                             registro::campo("preco_unitario", &I::preco_unitario));
}

// The whole quote with its lines. Client, seller and sale are optional, while cliente is plain
// text and can be filled without a cliente_id.
struct Orcamento {
    std::int64_t id = 0;
    std::optional<std::int64_t> cliente_id{};
    std::string cliente{};
    std::optional<std::string> vendedor{};
    std::string usuario{};
    std::string criado_em{};  // local "dd/mm/aaaa hh:mm"
    // With the year first, comparing two of these texts also orders them by date; criado_em, with
    // the day first, does not allow that.
    std::string validade{};   // "YYYY-MM-DD"
    bool reservar = false;
    std::string situacao{};  // aberto, vencido, vendido or cancelado
    std::optional<std::int64_t> venda_id{};
    std::vector<ItemDoOrcamento> itens{};
    Dinheiro total = 0;

    bool operator==(const Orcamento&) const = default;
};

inline auto descrever(registro::De<Orcamento>) {
    using O = Orcamento;
    return registro::estrito(
        "Orcamento", registro::campo("id", &O::id), registro::campo("cliente_id", &O::cliente_id),
        registro::campo("cliente", &O::cliente), registro::campo("vendedor", &O::vendedor),
        registro::campo("usuario", &O::usuario), registro::campo("criado_em", &O::criado_em),
        registro::campo("validade", &O::validade), registro::campo("reservar", &O::reservar),
        registro::campo("situacao", &O::situacao), registro::campo("venda_id", &O::venda_id),
        registro::campo("itens", &O::itens), registro::campo("total", &O::total));
}

// Has a piece count instead of the lines. Its criado_em has no time of day, so it does not equal
// the text Orcamento holds for the same quote.
struct ResumoOrcamento {
    std::int64_t id = 0;
    std::string cliente{};
    std::string criado_em{};  // local "dd/mm/aaaa"
    std::string validade{};
    bool reservar = false;
    std::string situacao{};
    std::int64_t pecas = 0;
    Dinheiro total = 0;

    bool operator==(const ResumoOrcamento&) const = default;
};

inline auto descrever(registro::De<ResumoOrcamento>) {
    using R = ResumoOrcamento;
    return registro::estrito(
        "ResumoOrcamento", registro::campo("id", &R::id), registro::campo("cliente", &R::cliente),
        registro::campo("criado_em", &R::criado_em), registro::campo("validade", &R::validade),
        registro::campo("reservar", &R::reservar), registro::campo("situacao", &R::situacao),
        registro::campo("pecas", &R::pecas), registro::campo("total", &R::total));
}

}  // namespace balcora::dominio
