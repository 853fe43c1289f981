#pragma once
// Registering a sale: one BEGIN IMMEDIATE from the request key to the commit,
// every check that depends on stored data made inside it, so nothing can
// change between a check and the write that relies on it.
#include <optional>
#include <string>
#include <string_view>

#include "dados/pool.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::caixa {

struct QuemVende {
    std::string_view computador;
    std::string_view operador;  // the session's login
    dominio::Perfil perfil;
    std::optional<dominio::Autorizador> autorizador{};
};

inline constexpr std::string_view FRASE_VENDA_NAO_ENCONTRADA = "Venda não encontrada.";

// Inside the caller's BEGIN IMMEDIATE. A key already stored answers its sale
// with `repetida` true and writes nothing; otherwise the sale is checked,
// written across its tables, read back and answered. `pedido` has passed
// validar_venda. On failure the caller rolls back.
Resultado<dominio::VendaCompleta> registrar_venda_em(const Conexao& transacao, const QuemVende& quem,
                                                     const dominio::PedidoVenda& pedido);

// registrar_venda_em in a transaction of its own on a pooled connection.
Resultado<dominio::VendaCompleta> registrar_venda(Pool& pool, const QuemVende& quem, const dominio::PedidoVenda& pedido);

}  // namespace balcora::dados::caixa
