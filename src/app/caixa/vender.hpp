#pragma once
// Finishing a sale at the till: the request checked, the credentials of whoever
// authorises, the NFC-e preconditions, the registration, then the note, the
// audit records and the receipt.
#include <optional>
#include <string>

#include "app/autorizar.hpp"
#include "app/comandos.hpp"
#include "app/fiscal/nfce_venda.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/venda.hpp"

namespace balcora::app {

struct ResultadoVenda {
    dominio::VendaCompleta venda{};
    std::optional<std::string> aviso_impressao{};
    std::optional<NfceEmitida> nfce{};
    std::optional<std::string> aviso_fiscal{};
};
inline auto descrever(registro::De<ResultadoVenda>) {
    return registro::estrito("ResultadoVenda", registro::campo("venda", &ResultadoVenda::venda),
                             registro::campo("aviso_impressao", &ResultadoVenda::aviso_impressao),
                             registro::campo("nfce", &ResultadoVenda::nfce),
                             registro::campo("aviso_fiscal", &ResultadoVenda::aviso_fiscal));
}

inline constexpr std::string_view FRASE_SO_GERENTE_AUTORIZA =
    "Só o gerente ou o dono autorizam desconto acima do limite ou o uso do cashback.";
inline constexpr std::string_view FRASE_CASHBACK_PEDE_SENHA =
    "Pagar com cashback pede a senha do gerente ou do dono (o crédito é do cliente).";

Retorno<ResultadoVenda> vender(const Chamada& ch, const dominio::PedidoVenda& pedido,
                               const std::optional<Credencial>& autorizacao);

// The receipt of a new sale, when this computer prints receipts: the printing warning or none.
std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda);

}  // namespace balcora::app
