#pragma once
// The requested lines of a quote or a consignment: each quantity 1 to 999,
// repeated variations merged into the first one's place, the sum held at 999.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "dominio/venda.hpp"

namespace balcora::dominio {

inline constexpr std::size_t maximo_linhas_pedido = 60;

std::expected<std::vector<ItemPedido>, std::string> juntar_itens(std::span<const ItemPedido> itens);

// White space collapsed, then at most `maximo` characters; none when longer.
std::optional<std::string> texto_normalizado(std::string_view texto, std::size_t maximo);

}  // namespace balcora::dominio
