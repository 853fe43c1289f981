#pragma once
// Money is a whole number of centavos and every rate a whole number of
// hundredths of a percent: no floating point ever holds an amount, and no sum
// is allowed to wrap.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dominio/descricao.hpp"

namespace balcora::dominio {

// Signed count of centavos (1 = R$ 0,01). Negative amounts occur (differences, adjustments).
using Dinheiro = std::int64_t;
// Hundredths of a percent: 1 % = 100, 12,5 % = 1250, 100 % = 10000.
using Taxa = std::uint32_t;

enum class ErroDinheiro : std::uint8_t {
    grande_demais,   // a result does not fit in 64 bits
    valor_invalido,  // a typed amount that is not a money value
};
std::string mensagem(ErroDinheiro e);

template <class T>
using ResultadoDinheiro = std::expected<T, ErroDinheiro>;

// Checked arithmetic: the first overflow stops the computation with grande_demais.
ResultadoDinheiro<Dinheiro> somar(Dinheiro a, Dinheiro b);
ResultadoDinheiro<Dinheiro> subtrair(Dinheiro a, Dinheiro b);
ResultadoDinheiro<Dinheiro> multiplicar(Dinheiro valor, std::int64_t quantidade);
// Sum of a whole list (line totals, payments, instalments).
ResultadoDinheiro<Dinheiro> somar_todos(std::span<const Dinheiro> valores);

// ⌊(valor × taxa + 5000) ÷ 10000⌋: the share rounded half up, never overflowing before the division.
ResultadoDinheiro<Dinheiro> percentual_de(Dinheiro valor, Taxa taxa);
// valor × parte ÷ total rounded half up (a half goes towards plus infinity); 0 when total < 1.
ResultadoDinheiro<std::int64_t> dividir_proporcional(std::int64_t valor, std::int64_t total, std::int64_t parte);

// "R$ 1.234,56", "-R$ 1.234,56", "R$ 0,00". Never fails, not even for the most negative amount.
std::string texto_dinheiro(Dinheiro valor);
// Reads an amount typed the Brazilian way: white space around it, an optional "-", an optional
// "R$" with the spaces after it, thousands points grouping by three, and "," with one or two centavos digits
// ("27,90", "R$ 1.234,5", "12"). Anything else is valor_invalido; a number beyond 64 bits is
// grande_demais.
ResultadoDinheiro<Dinheiro> ler_dinheiro(std::string_view texto);

// "12%", "12,5%", "12,05%".
std::string texto_percentual(Taxa taxa);

// The promotion rule of a sale line, as far as its short text needs it.
struct PromocaoPercentual {
    Taxa percentual = 0;
    bool operator==(const PromocaoPercentual&) const = default;
};
struct PromocaoLevePague {
    std::uint32_t leve = 0;
    std::uint32_t pague = 0;
    bool operator==(const PromocaoLevePague&) const = default;
};
using RegraPromocao = std::variant<PromocaoPercentual, PromocaoLevePague>;
// Written tagged by `tipo` ("percentual" or "leve_pague") followed by the rule's numbers.
inline auto descrever(registro::De<PromocaoPercentual>) {
    return registro::livre("PromocaoPercentual", registro::campo("percentual", &PromocaoPercentual::percentual));
}
inline auto descrever(registro::De<PromocaoLevePague>) {
    return registro::livre("PromocaoLevePague", registro::campo("leve", &PromocaoLevePague::leve),
                             registro::campo("pague", &PromocaoLevePague::pague));
}
inline registro::Variante<RegraPromocao> descrever(registro::De<RegraPromocao>) {
    return registro::variante<RegraPromocao>("RegraPromocao", "tipo", {"percentual", "leve_pague"});
}
// "Leve 3 pague 2" or "15% de desconto".
std::string texto_promocao(const RegraPromocao& regra);

// The rule failures of the cash-register commands (opening float, cash in and out, closing count).
struct ErroCaixa {
    enum class Tipo : std::uint8_t {
        valor_nao_positivo,
        acima_do_maximo,
        fundo_negativo,
        motivo_longo,
        acima_da_gaveta,
        dinheiro,  // carries an ErroDinheiro
    };
    Tipo tipo;
    ErroDinheiro erro_dinheiro = ErroDinheiro::grande_demais;

    static ErroCaixa de(ErroDinheiro e) { return {Tipo::dinheiro, e}; }
    bool operator==(const ErroCaixa&) const = default;
};
std::string mensagem(const ErroCaixa& e);

// The largest amount the cash-register commands accept: R$ 100.000,00, inclusive.
inline constexpr Dinheiro maximo_caixa = 10'000'000;
inline constexpr std::size_t maximo_motivo_caixa = 100;

// A cash movement (in or out): from 1 centavo up to the maximum.
std::expected<void, ErroCaixa> conferir_valor_caixa(Dinheiro valor);
// An opening float or a counted amount: from zero up to the maximum.
std::expected<void, ErroCaixa> conferir_fundo_caixa(Dinheiro valor);
// The reason of a cash movement: at most 100 characters.
std::expected<void, ErroCaixa> conferir_motivo_caixa(std::string_view motivo);
// A withdrawal may not take more than the drawer holds.
std::expected<void, ErroCaixa> conferir_retirada(Dinheiro valor, Dinheiro na_gaveta);

}  // namespace balcora::dominio
