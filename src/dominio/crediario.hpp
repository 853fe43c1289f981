#pragma once
// Store credit ("crediário"): how a credit sale is split into instalments
// with their due dates, the text of the late charges, and the limits of the
// store-credit settings. The refusals are ErroCliente's.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "dominio/calendario.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dominio {

struct RegrasCrediario {
    Taxa juros_mora = 100;             // hundredths of a percent a month
    std::uint32_t tolerancia_dias = 0; // grace after the due date before a new credit sale is refused
    std::uint8_t parcelas_max = 10;

    bool operator==(const RegrasCrediario&) const = default;
};

inline constexpr Taxa maximo_juros_mora_crediario = 100;
inline constexpr std::uint32_t maxima_tolerancia_crediario = 60;
inline constexpr std::uint8_t maximo_parcelas_crediario = 12;
// The fixed fine on a late instalment.
inline constexpr Taxa multa_crediario = 200;

// The first setting out of range, in the order juros, tolerância, parcelas.
std::expected<void, ErroCliente> validar_regras_crediario(const RegrasCrediario& regras);

struct ParcelaPrevista {
    std::uint8_t numero = 0;
    Data vencimento;
    Dinheiro valor = 0;

    bool operator==(const ParcelaPrevista&) const = default;
};

// Instalment j falls due j months after the base date; the centavos that do not
// divide evenly go to the first instalment. No instalment is ever R$ 0,00: a
// total of fewer centavos than instalments is refused naming how many fit.
std::expected<std::vector<ParcelaPrevista>, ErroCliente> calcular_parcelas(Dinheiro total, std::uint8_t n,
                                                                           const Data& base,
                                                                           std::uint8_t parcelas_max);

// "Em atraso: multa de 2% sobre a parcela e juros de mora de 1% ao mês, proporcionais aos dias."
std::string texto_regras_crediario(Taxa juros_mora);

}  // namespace balcora::dominio
