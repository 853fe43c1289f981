/*
 * Runs tables of inputs through two functions that turn loose input into a value or into nothing:
 * codigo_de_leitura for a typed code, regra_promocao for a kind name plus optional numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "dominio/venda.hpp"

namespace balcora::dominio {
namespace {

TEST(CodigoDeLeitura, SoLetrasENumerosAsciiDe1A20) {
    const std::pair<std::string, std::optional<std::string>> casos[] = {
        {" \t7891234567895\n", "7891234567895"},
        {"\u00a0abc123\u3000", "abc123"},  // Unicode white space; the case stays
        {std::string(20, 'A'), std::string(20, 'A')},
        {std::string(21, 'A'), std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"ABC-123", std::nullopt},
        {"AB C", std::nullopt},
        {"CAFÉ", std::nullopt},
    };
    for (const auto& [digitado, esperado] : casos) {
        auto r = codigo_de_leitura(digitado);
        // Turning a refusal into nullopt and a result into an optional string lets one comparison
        // cover both outcomes.
        EXPECT_EQ(r ? std::optional<std::string>(*r) : std::nullopt, esperado) << digitado;
    }
}

TEST(RegraPromocao, SoComOsNumerosDoTipo) {
    // The sum is done in 64 bits and gives 4294967296. Cut to 32 bits that would be 0, so the
    // number has to be refused before it is narrowed.
    constexpr std::int64_t grande = std::int64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    struct Caso {
        const char* tipo;
        std::optional<std::int64_t> percentual, leve, pague;
        std::optional<RegraPromocao> regra;
    };
    // Numbers of the other kind do not make up for a missing one: leve_pague with 1500 and 3 but
    // no third number gives no rule.
    const Caso casos[] = {
        {"percentual", 1500, std::nullopt, std::nullopt, PromocaoPercentual{1500}},
        {"leve_pague", std::nullopt, 3, 2, PromocaoLevePague{3, 2}},
        {"percentual", std::nullopt, 3, 2, std::nullopt},
        {"leve_pague", 1500, 3, std::nullopt, std::nullopt},
        {"percentual", grande, std::nullopt, std::nullopt, std::nullopt},
        {"leve_pague", std::nullopt, 3, -1, std::nullopt},
        {"brinde", 1500, 3, 2, std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(regra_promocao(c.tipo, c.percentual, c.leve, c.pague), c.regra) << c.tipo;
    }
}

}  // namespace
}  // namespace balcora::dominio
