#pragma once
// Pricing the catalogue lines of a sale: for each product, the list price, a
// promotion in force (a percentage, or take N and pay M), the wholesale price
// or a quote's promised price, whichever is lowest by the rules; take-and-pay
// pieces are granted as a discount of the sale, never inside a unit price.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "dominio/caixa/venda_completa.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/produto.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// One variation joined with its product and its stock balance, as the till's
// item query reads it.
struct LinhaDaVariacao {
    std::int64_t variacao_id = 0;
    std::int64_t produto_id = 0;
    std::string descricao{};
    std::string tamanho{};
    std::string cor{};
    std::string codigo{};
    Dinheiro preco = 0;
    std::int64_t saldo = 0;
    bool produto_ativo = true;
    bool variacao_ativa = true;
    std::optional<std::int64_t> garantia_meses{};
    Dinheiro custo = 0;

    bool operator==(const LinhaDaVariacao&) const = default;
};

// Its columns in the item query's order.
inline auto descrever(registro::De<LinhaDaVariacao>) {
    using L = LinhaDaVariacao;
    return registro::estrito("LinhaDaVariacao", registro::campo("variacao_id", &L::variacao_id),
                             registro::campo("produto_id", &L::produto_id), registro::campo("descricao", &L::descricao),
                             registro::campo("tamanho", &L::tamanho), registro::campo("cor", &L::cor),
                             registro::campo("codigo", &L::codigo), registro::campo("preco", &L::preco),
                             registro::campo("saldo", &L::saldo), registro::campo("produto_ativo", &L::produto_ativo),
                             registro::campo("variacao_ativa", &L::variacao_ativa),
                             registro::campo("garantia_meses", &L::garantia_meses), registro::campo("custo", &L::custo));
}

// A promotion in force, by its name.
struct PromocaoDoItem {
    std::string nome{};
    RegraPromocao regra{};

    bool operator==(const PromocaoDoItem&) const = default;
};

inline auto descrever(registro::De<PromocaoDoItem>) {
    return registro::estrito("PromocaoDoItem", registro::campo("nome", &PromocaoDoItem::nome),
                             registro::campo("regra", &PromocaoDoItem::regra));
}

// What may lower one product's price today.
struct RegrasDoProduto {
    std::vector<PromocaoDoItem> promocoes{};  // in ascending promotion id
    std::optional<Atacado> atacado{};
};

struct LinhaPedida {
    LinhaDaVariacao linha;
    std::int64_t quantidade = 0;
};

struct ItensPrecificados {
    std::vector<ItemDaVenda> itens{};  // in request order
    std::vector<Dinheiro> custos{};    // the product's cost of each line
    Dinheiro leve_pague = 0;           // the take-and-pay discounts granted

    bool operator==(const ItensPrecificados&) const = default;
};

// The longest label the sale stores with a line.
inline constexpr std::size_t maximo_rotulo_promocao = 40;

// `linhas` in request order, one per variation, all sellable; `regras` by
// product id (a product missing there has none); `orcamento` the unit price a
// quote promised by variation id. Fails with the product without price or
// with the overflow sentence.
std::expected<ItensPrecificados, ErroVenda> precificar_itens(
    std::span<const LinhaPedida> linhas, const std::unordered_map<std::int64_t, RegrasDoProduto>& regras,
    const std::unordered_map<std::int64_t, Dinheiro>& orcamento, std::optional<std::int64_t> orcamento_id);

}  // namespace balcora::dominio
