#pragma once
// Store credit ("crediário"): how a credit sale is split into instalments
// with their due dates, the text of the late charges, and the limits of the
// store-credit settings. The refusals are ErroCliente's.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <optional>

#include "dominio/calendario.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

struct RegrasCrediario {
    Taxa juros_mora = 100;             // hundredths of a percent a month
    std::uint32_t tolerancia_dias = 0; // grace after the due date before a new credit sale is refused
    std::uint8_t parcelas_max = 10;

    bool operator==(const RegrasCrediario&) const = default;
};

inline auto descrever(registro::De<RegrasCrediario>) {
    return registro::estrito("RegrasCrediario", registro::campo("juros_mora", &RegrasCrediario::juros_mora),
                             registro::campo("tolerancia_dias", &RegrasCrediario::tolerancia_dias),
                             registro::campo("parcelas_max", &RegrasCrediario::parcelas_max));
}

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

// One instalment as stored, with its payment when it has one.
struct LinhaParcela {
    std::int64_t id = 0;
    std::int64_t venda_id = 0;
    std::int64_t numero = 0;
    std::int64_t de = 0;  // instalments of the same sale
    std::string vencimento{};
    Dinheiro valor = 0;
    std::int64_t juros_mora = 0;
    std::optional<std::string> paga_em{};  // local "dd/mm/aaaa hh:mm"
    std::optional<std::string> forma{};
    std::optional<Dinheiro> multa_paga{};
    std::optional<Dinheiro> juros_pago{};
    std::optional<Dinheiro> total_pago{};
    std::optional<Dinheiro> desconto_pago{};
};
inline auto descrever(registro::De<LinhaParcela>) {
    using L = LinhaParcela;
    return registro::livre("LinhaParcela", registro::campo("id", &L::id), registro::campo("venda_id", &L::venda_id),
                           registro::campo("numero", &L::numero), registro::campo("de", &L::de),
                           registro::campo("vencimento", &L::vencimento), registro::campo("valor", &L::valor),
                           registro::campo("juros_mora", &L::juros_mora), registro::campo("paga_em", &L::paga_em),
                           registro::campo("forma", &L::forma), registro::campo("multa_paga", &L::multa_paga),
                           registro::campo("juros_pago", &L::juros_pago), registro::campo("total_pago", &L::total_pago),
                           registro::campo("desconto_pago", &L::desconto_pago));
}

// An instalment with its charges on a given day (or what was paid, once paid).
struct ParcelaComEncargos {
    std::int64_t id = 0;
    std::int64_t venda = 0;
    std::int64_t numero = 0;
    std::int64_t de = 0;
    std::string vencimento{};
    Dinheiro valor = 0;
    std::int64_t dias_atraso = 0;
    Dinheiro multa = 0;
    Dinheiro juros = 0;
    Dinheiro total = 0;  // unpaid: valor + multa + juros; paid: the money received
    Dinheiro desconto = 0;
    std::optional<std::string> paga_em{};
    std::optional<FormaPagamento> forma{};

    bool operator==(const ParcelaComEncargos&) const = default;
};
inline auto descrever(registro::De<ParcelaComEncargos>) {
    using P = ParcelaComEncargos;
    return registro::estrito("ParcelaComEncargos", registro::campo("id", &P::id), registro::campo("venda", &P::venda),
                             registro::campo("numero", &P::numero), registro::campo("de", &P::de),
                             registro::campo("vencimento", &P::vencimento), registro::campo("valor", &P::valor),
                             registro::campo("dias_atraso", &P::dias_atraso), registro::campo("multa", &P::multa),
                             registro::campo("juros", &P::juros), registro::campo("total", &P::total),
                             registro::campo("desconto", &P::desconto), registro::campo("paga_em", &P::paga_em),
                             registro::campo("forma", &P::forma));
}

inline constexpr std::string_view FRASE_VENCIMENTO_INVALIDO = "Vencimento inválido.";

// The charges of one instalment on `dia`: a paid one shows what was paid; an unpaid one due
// before `dia` pays the fixed 2 % fine (truncated) and the instalment's own monthly rate pro rata
// over 30-day months (rounded half up). Products in 128 bits; the sentence on failure.
std::expected<ParcelaComEncargos, std::string> calcular_encargos(const LinhaParcela& linha, const Data& dia);

// Days from the oldest open due date to `dia`, never negative; 0 without one or when it does not read.
std::int64_t dias_de_atraso(const std::optional<std::string>& vencimento_mais_antigo, const Data& dia);

// The early-payment discount of one instalment: valor × taxa ÷ 10 000 rounded down, never
// reaching the whole instalment.
Dinheiro desconto_antecipado(Dinheiro valor, Taxa taxa);
inline constexpr Taxa maximo_desconto_quitacao = 3000;
inline constexpr std::size_t maximo_parcelas_quitacao = 120;

// The forms that bring money into the till.
bool forma_de_recebimento(FormaPagamento forma);

}  // namespace balcora::dominio
