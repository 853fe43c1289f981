/*
 * Checks a new promotion and puts its rule into figures and sentences. validar_promocao cleans the
 * name, tests the rule, reads the dates and returns them parsed, or the sentence of the first
 * failure. desconto_equivalente reduces either kind of rule to one percentage, which the two text
 * functions at the end can print.
 */
#include "dominio/moda/promocoes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "dominio/texto.hpp"

namespace balcora::dominio {

// The switch has no default, so a compiler can warn when a new error lacks its sentence; the empty
// text after it is for values outside the enum.
std::string mensagem(ErroPromocao e) {
    switch (e) {
        case ErroPromocao::NomeInvalido:
            return "Dê um nome à promoção (2 a 40 letras).";
        case ErroPromocao::PercentualInvalido:
            return "O desconto da promoção vai de 1% a 90%.";
        case ErroPromocao::LevePagueInvalido:
            return "No \"leve e pague\", leve de 2 a 20 peças e pague menos do que leva (pelo menos 1).";
        case ErroPromocao::FimAntesDoInicio:
            return "O fim da promoção não pode ser antes do início.";
        case ErroPromocao::MaisDeUmAno:
            return "A promoção pode durar no máximo um ano.";
        case ErroPromocao::SemAlvo:
            return "Escolha o produto ou a categoria da promoção.";
    }
    return {};
}

namespace {

// Percentages are in hundredths, so 100 to 9000 means 1% to 90%. In the other rule pague stays
// below leve, so at least one piece is free.
bool regra_valida(const RegraPromocao& regra) {
    if (const auto* p = std::get_if<PromocaoPercentual>(&regra))
        return p->percentual >= 100 && p->percentual <= 9000;
    const auto& lp = std::get<PromocaoLevePague>(regra);
    return lp.leve >= 2 && lp.leve <= 20 && lp.pague >= 1 && lp.pague < lp.leve;
}

}  // namespace

// The target is not looked at here, so SemAlvo does not come from this function.
std::expected<PromocaoValidada, std::string> validar_promocao(const NovaPromocao& nova) {
    auto falha = [](ErroPromocao e) { return std::unexpected(mensagem(e)); };
    PromocaoValidada v;
    v.nome = juntar_espacos(nova.nome);
    const auto letras = contar_caracteres(v.nome);
    if (letras < 2 || letras > 40) return falha(ErroPromocao::NomeInvalido);
    if (!regra_valida(nova.regra)) {
        return falha(std::holds_alternative<PromocaoPercentual>(nova.regra)
                         ? ErroPromocao::PercentualInvalido
                         : ErroPromocao::LevePagueInvalido);
    }
    const auto inicio = data_de_texto(nova.inicio);
    const auto fim = data_de_texto(nova.fim);
    // Must come before the comparisons below, which dereference both dates.
    if (!inicio || !fim) return std::unexpected(std::string(FRASE_DATAS_PROMOCAO));
    // Equal dates pass, which allows a promotion of one day.
    if (*fim < *inicio) return falha(ErroPromocao::FimAntesDoInicio);
    // The difference may reach 365: from 2025-01-01 to 2026-01-01 passes, one day more is refused.
    if (dias_desde_1970(*fim) - dias_desde_1970(*inicio) >= 366) return falha(ErroPromocao::MaisDeUmAno);
    v.inicio = *inicio;
    v.fim = *fim;
    return v;
}

// Take 3 and pay 2 gives 1 × 10000 / 3 = 3333, that is 33,33%. It also copes with rules that have
// not been validated: paying for as many pieces as are taken, or more, counts as 0, and the
// divisor is at least 1.
std::uint32_t desconto_equivalente(const RegraPromocao& regra) {
    if (const auto* p = std::get_if<PromocaoPercentual>(&regra)) return p->percentual;
    const auto& lp = std::get<PromocaoLevePague>(regra);
    const std::uint64_t gratis = lp.pague >= lp.leve ? 0 : lp.leve - lp.pague;
    const std::uint64_t produto =
        std::min<std::uint64_t>(gratis * 10000, std::numeric_limits<std::uint32_t>::max());
    return static_cast<std::uint32_t>(produto / std::max<std::uint32_t>(lp.leve, 1));
}

std::string texto_percentual_promocao(std::uint32_t p) {
    if (p % 100 == 0) return fmt::format("{}%", p / 100);
    // Two digits are kept after the comma, so 1205 reads "12,05%" and not "12,5%".
    return fmt::format("{},{:02}%", p / 100, p % 100);
}

std::string frase_promocao_acima_do_limite(std::uint32_t p, Taxa teto) {
    return fmt::format("Promoção de {} passa do seu limite de desconto ({}%). Peça a senha do dono.",
                       texto_percentual_promocao(p), teto / 100);
}

}  // namespace balcora::dominio
