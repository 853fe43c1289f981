// The three period checks (each command keeps its own on purpose), the ABC
// classes and the commission a sale fixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dominio/relatorios/periodo.hpp"

namespace balcora::dominio {
namespace {

// The limit is counted in days, not calendar years. 2023-01-01 to 2024-01-01 is 365 days and
// passes; 2024-01-01 to 2025-01-01 crosses a leap day, makes 366 and is refused.
TEST(PeriodoDoRelatorio, CasosDaRegra) {
    struct Caso {
        const char* de;
        const char* ate;
        std::string_view frase;  // empty: accepted
    };
    const Caso casos[] = {
        {"2024-03-30", "2024-03-30", ""},
        {"2023-01-01", "2024-01-01", ""},  // 365 days apart
        {"2024-01-01", "2025-01-01", FRASE_PERIODO_LONGO},
        {"2024-02-30", "2024-03-01", FRASE_DATA_INVALIDA},
        {"1899-12-31", "1900-01-01", FRASE_DATA_INVALIDA},
        {"2024-2-3", "2024-02-04", FRASE_DATA_INVALIDA},
        {"", "2024-02-04", FRASE_DATA_INVALIDA},
        {"2024-01-01", "2024-01-01T", FRASE_DATA_INVALIDA},
        {"2024-02-30", "2020-01-01", FRASE_DATA_INVALIDA},  // the date sentence wins
        {"2030-01-01", "2020-01-01", FRASE_DATAS_INVERTIDAS},  // even when also too long
    };
    for (const auto& c : casos) {
        // The assertions below do not print the dates, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(std::string(c.de) + " " + c.ate);
        auto r = validar_periodo({c.de, c.ate});
        if (c.frase.empty()) {
            // A fatal check, because the next lines look inside the result and it holds no dates
            // when the period was refused.
            ASSERT_TRUE(r);
            EXPECT_EQ(r->first, c.de);
            EXPECT_EQ(r->second, c.ate);
        } else {
            // Comparing the whole result also covers a period accepted by mistake: it simply
            // differs, and error() is not read from a result that has none.
            EXPECT_EQ(r, std::unexpected(std::string(c.frase)));
        }
    }
}

// Text in this shape sorts in date order, so order can be checked even for a month 13. The refused
// pairs are reversed dates, a missing zero, an extra digit, slashes and a letter in place of a
// digit.
TEST(PeriodoDasComissoes, SoAFormaEAOrdem) {
    EXPECT_TRUE(periodo_de_comissoes_valido("2025-03-01", "2025-03-01"));
    EXPECT_TRUE(periodo_de_comissoes_valido("2025-13-40", "2025-14-01"));  // shape only
    EXPECT_TRUE(periodo_de_comissoes_valido("2000-01-01", "2099-12-31"));  // no maximum
    for (auto [de, ate] : {std::pair{"2025-03-02", "2025-03-01"}, {"2025-3-01", "2025-03-01"},
                           {"2025-03-011", "2025-03-12"}, {"2025/03/01", "2025/03/02"}, {"2025-03-0a", "2025-03-09"}})
        EXPECT_FALSE(periodo_de_comissoes_valido(de, ate)) << de << " " << ate;
}

// Unlike the commission check, this one refuses 30 February and dates before 1900. Like it, it
// sets no maximum length: 110 years pass.
TEST(PeriodoDoFluxo, DatasReaisEmOrdem) {
    EXPECT_TRUE(periodo_de_fluxo_valido("2025-03-01", "2025-03-01"));
    EXPECT_TRUE(periodo_de_fluxo_valido("1990-01-01", "2100-01-01"));
    for (auto [de, ate] : {std::pair{"2025-03-02", "2025-03-01"}, {"2025-02-30", "2025-03-01"},
                           {"1899-12-31", "2025-03-01"}, {"", "2025-03-01"}})
        EXPECT_FALSE(periodo_de_fluxo_valido(de, ate)) << de << " " << ate;
}

// The class depends on the share of revenue that comes before an item, not counting its own. For
// 500, 300, 150 and 50 those shares are 0, 50, 80 and 95 %: below 80 is A, from 80 up to 95 is B,
// and from 95 on is C. That is why a single item is A.
TEST(ClassesAbc, ParticipacaoDosAnteriores) {
    using V = std::vector<Dinheiro>;
    using C = std::vector<std::string>;
    EXPECT_EQ(classificar_abc(V{500, 300, 150, 50}), (C{"A", "A", "B", "C"}));
    EXPECT_EQ(classificar_abc(V{7}), (C{"A"}));
    EXPECT_EQ(classificar_abc(V{10, 0, 0}), (C{"A", "C", "C"}));
    EXPECT_EQ(classificar_abc(V{}), C{});
    // With a total of zero there is no share to work out, and each item falls to C.
    EXPECT_EQ(classificar_abc(V{0, 0}), (C{"C", "C"}));
    // Equal revenues keep their list order: the second of the two 5s falls a class lower.
    EXPECT_EQ(classificar_abc(V{80, 10, 5, 5}), (C{"A", "B", "B", "C"}));
    // Ranking is by revenue but the answer stays in the order of the input: 800 has nothing before
    // it, 150 has 80 % and 50 has 95 %.
    EXPECT_EQ(classificar_abc(V{50, 800, 150}), (C{"C", "A", "B"}));
    // 128-bit sums: revenues whose total passes 64 bits still classify.
    const Dinheiro grande = INT64_MAX / 2;
    EXPECT_EQ(classificar_abc(V{grande, grande, grande, 1}), (C{"A", "A", "A", "C"}));
}

// Rates are in hundredths of a percent, so 500 is 5 % and the product is divided by 10000. A
// negative rate gives no commission.
TEST(ComissaoDoVendedor, MeioParaCimaComTeto) {
    EXPECT_EQ(comissao_do_vendedor(500, 10000), 500);
    EXPECT_EQ(comissao_do_vendedor(250, 1), 0);
    EXPECT_EQ(comissao_do_vendedor(5000, 10000), 3000);  // held to 30 %
    EXPECT_EQ(comissao_do_vendedor(-5, 10000), 0);
    EXPECT_EQ(comissao_do_vendedor(150, 3333), 50);  // 49.995 rounds up
    // The product does not fit in 64 bits, so the expected value is worked out in 128 bits as
    // well. The 5000 is half the divisor, which rounds halves up.
    EXPECT_EQ(comissao_do_vendedor(3000, INT64_MAX), static_cast<Dinheiro>((static_cast<__int128>(3000) * INT64_MAX + 5000) / 10000));
    // 3333.33 is cut to 3333, and zero sales give 0 instead of a division by zero.
    EXPECT_EQ(ticket_medio(10000, 3), 3333);
    EXPECT_EQ(ticket_medio(500, 0), 0);
}

}  // namespace
}  // namespace balcora::dominio
