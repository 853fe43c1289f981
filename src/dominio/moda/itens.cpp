/*
 * Cleans the input that quotes and consignments share: lines are merged by variation, and text is
 * collapsed before its length is measured.
 */
#include "dominio/moda/itens.hpp"

#include <algorithm>

#include "dominio/texto.hpp"

namespace balcora::dominio {

std::expected<std::vector<ItemPedido>, std::string> juntar_itens(std::span<const ItemPedido> itens) {
    std::vector<ItemPedido> juntos;
    for (const auto& item : itens) {
        if (item.quantidade < 1 || item.quantidade > maximo_pecas_item)
            return std::unexpected(std::string("Quantidade inválida."));
        // Searches the merged lines from the start for each item, which stays cheap because both
        // callers cap the list at 60 lines first.
        auto igual = std::ranges::find(juntos, item.variacao_id, &ItemPedido::variacao_id);
        if (igual == juntos.end())
            juntos.push_back(item);
        else
            igual->quantidade = std::min(igual->quantidade + item.quantidade, maximo_pecas_item);
    }
    return juntos;
}

std::optional<std::string> texto_normalizado(std::string_view texto, std::size_t maximo) {
    auto t = juntar_espacos(texto);
    if (contar_caracteres(t) > maximo) return std::nullopt;
    return t;
}

}  // namespace balcora::dominio
