#pragma once
// The amounts a registered sale fixes besides its totals: the salesperson's
// commission, the store credit still available, the cashback earned, and the
// lines typed at the till without a product.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/caixa/venda_completa.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

inline constexpr std::int64_t teto_comissao = 3000;
inline constexpr Taxa teto_cashback = 2000;

// (rate × total + 5000) ÷ 10000 with the rate held to 0..3000; computed in 128
// bits, so it always fits.
Dinheiro comissao_da_venda(std::int64_t taxa, Dinheiro total);

// The limit less what is open, never below zero.
Dinheiro credito_disponivel(Dinheiro limite, Dinheiro em_aberto);

// ⌊(cash, Pix and card payments − change) × min(percentual, 2000) ÷ 10000⌋;
// 0 for a rate of 0 or a base that is not positive.
Dinheiro calcular_cashback(Taxa percentual, std::span<const Pagamento> pagamentos, Dinheiro troco);

// The sale line of a loose item: one piece at its typed amount.
ItemDaVenda linha_avulsa(const ItemAvulso& avulso);

inline constexpr std::string_view FRASE_MOTIVO_CANCELAMENTO = "Explique o motivo do cancelamento (de 3 a 200 letras).";

// The words of the reason joined by single spaces, 3 to 200 characters; none otherwise.
std::optional<std::string> normalizar_motivo_cancelamento_venda(std::string_view motivo);

}  // namespace balcora::dominio
