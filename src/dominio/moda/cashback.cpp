/*
 * Checks the two ranges of a cashback rule, bounds included; the days are checked even when the
 * percentage is 0.
 */
#include "dominio/moda/cashback.hpp"

namespace balcora::dominio {

std::optional<std::string> conferir_regras_cashback(const RegrasCashback& regras) {
    if (regras.percentual > 2000) return "O cashback vai de 0% a 20%.";
    if (regras.validade_dias < 7 || regras.validade_dias > 365)
        return "A validade do cashback vai de 7 a 365 dias.";
    return std::nullopt;
}

}  // namespace balcora::dominio
