#pragma once
// Cancelling a registered sale: nothing of the sale changes; a cancellation
// row is added and, in the same transaction, the pieces go back to stock,
// the cashback it earned is taken back and the cashback it spent given back.
#include <cstdint>
#include <string_view>

#include "dados/pool.hpp"
#include "dominio/caixa/venda_completa.hpp"

namespace balcora::dados::caixa {

struct PedidoCancelamento {
    std::int64_t numero = 0;
    std::string_view motivo;          // already normalised
    std::string_view autorizado_por;  // the login whose credentials allowed it
    std::string_view operador;        // the session's login
    std::string_view computador;
};

// Inside the caller's BEGIN IMMEDIATE: the refusals in their order, then the
// writes. Answers the sale as read before the writes, with `cancelada` true.
Resultado<dominio::VendaCompleta> cancelar_venda_em(const Conexao& transacao, const PedidoCancelamento& pedido);

}  // namespace balcora::dados::caixa
