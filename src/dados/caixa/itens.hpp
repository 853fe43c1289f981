#pragma once
// The till item: one variation with its product's description and price, its
// stock balance, the pieces off the shelf, today's promotions and the
// wholesale price. One query in three forms serves the till's lookups and the
// sale's pricing.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/caixa/preco.hpp"
#include "dominio/calendario.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados::caixa {

using dominio::LinhaDaVariacao;
using dominio::PromocaoDoItem;

struct ItemDoCaixa {
    std::int64_t variacao_id = 0;
    std::int64_t produto_id = 0;
    std::string descricao{};
    std::string variacao{};  // the label: "P · Azul", "P", "Azul" or "Único"
    std::string codigo{};
    dominio::Dinheiro preco = 0;  // the normal price; nothing applied to it
    std::int64_t saldo = 0;
    std::int64_t fora = 0;  // pieces in the balance out on consignment or reserved by a quote
    std::vector<PromocaoDoItem> promocoes{};
    std::optional<dominio::Atacado> atacado{};
    // With the NFC-e on, the sentence that keeps this piece off a note (no NCM, no tax profile, ...).
    std::optional<std::string> pendencia_fiscal{};

    bool operator==(const ItemDoCaixa&) const = default;
};

inline auto descrever(dominio::registro::De<ItemDoCaixa>) {
    namespace r = dominio::registro;
    using I = ItemDoCaixa;
    return r::estrito("ItemDoCaixa", r::campo("variacao_id", &I::variacao_id), r::campo("produto_id", &I::produto_id),
                      r::campo("descricao", &I::descricao), r::campo("variacao", &I::variacao),
                      r::campo("codigo", &I::codigo), r::campo("preco", &I::preco), r::campo("saldo", &I::saldo),
                      r::campo("fora", &I::fora), r::campo("promocoes", &I::promocoes), r::campo("atacado", &I::atacado),
                      r::campo("pendencia_fiscal", &I::pendencia_fiscal));
}

// The item query by variation (any state), by code (exact, case-sensitive),
// and every active variation of an active product in ascending variation id.
Resultado<std::optional<LinhaDaVariacao>> variacao_por_id(const Conexao& c, std::int64_t variacao_id);
Resultado<std::optional<LinhaDaVariacao>> variacao_por_codigo(const Conexao& c, std::string_view codigo);
Resultado<std::vector<LinhaDaVariacao>> variacoes_do_produto(const Conexao& c, std::int64_t produto_id);

// A scan at the till: the item query by code, and in the same row what
// ler_data_de_hoje and dados_extras_do_item read apart (today's date as SQLite
// writes it, none past what it can write; the wholesale price; the NFC-e
// switch), then the
// pieces off the shelf by the variation found and the promotions in force
// today. All of it from one state of the store, even with a sale committing
// meanwhile on another connection.
struct LeituraDoCaixa {
    LinhaDaVariacao linha;
    std::int64_t fora = 0;
    std::vector<PromocaoDoItem> promocoes{};
    std::optional<dominio::Atacado> atacado{};
    bool nfce_ativa = false;  // the store issues NFC-e: the piece's fiscal data is worth a look
};
Resultado<std::optional<LeituraDoCaixa>> leitura_por_codigo(const Conexao& c, std::string_view codigo);

// The item of a row, with nothing off the shelf, no promotion and no wholesale price yet.
ItemDoCaixa montar_item_da_variacao(const LinhaDaVariacao& linha);

// Fills the pieces off the shelf, the promotions in force on `hoje` and the
// wholesale price, reading in that order on `c`.
Resultado<void> dados_extras_do_item(ItemDoCaixa& item, const Conexao& c, const dominio::Data& hoje);

// The promotions in force on `dia` for the product or its category, by
// ascending id; a stored row whose rule cannot be formed is left out.
Resultado<std::vector<PromocaoDoItem>> promocoes_vigentes(const Conexao& c, std::int64_t produto_id,
                                                         const dominio::Data& dia);
// The product's wholesale price, only when both its price and its minimum are set.
Resultado<std::optional<dominio::Atacado>> ler_preco_atacado(const Conexao& c, std::int64_t produto_id);

inline constexpr std::string_view FRASE_PECA_NAO_ENCONTRADA = "Uma das peças da venda não foi encontrada. Leia de novo.";

// Prices the catalogue lines of a sale on the caller's transaction: each
// requested variation read again (it must exist and be active), the
// promotions in force on `hoje` and the wholesale price of each product, and
// the prices a quote promised by variation id.
Resultado<dominio::ItensPrecificados> itens_para_venda(const Conexao& transacao,
                                                       std::optional<std::int64_t> orcamento_id,
                                                       std::span<const dominio::ItemPedido> itens,
                                                       const std::unordered_map<std::int64_t, dominio::Dinheiro>& orcamento,
                                                       const dominio::Data& hoje);

}  // namespace balcora::dados::caixa
