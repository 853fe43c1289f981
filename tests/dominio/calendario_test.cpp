/*
 * Checks the calendar arithmetic: month lengths, valid dates, day counts from 1970, steps by days
 * and months, and conversion to and from text. Creating and parsing a date enforce the years 1900
 * to 2200, while adding days, moving a year and month pair, and writing do not. Many tests use
 * data_de_texto to build inputs and escrever_data to compare results, so a fault in either can
 * show up in several of them.
 */
#include "dominio/calendario.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

#include <limits>

namespace balcora::dominio {
namespace {

std::optional<Data> D(std::string_view t) { return data_de_texto(t); }
// For dates the test knows to be valid: value() throws on a refused text, so a mistyped date fails
// the test instead of being compared as empty.
Data DD(std::string_view t) { return data_de_texto(t).value(); }

TEST(Calendario, DiasNoMes) {
    struct Caso { std::int32_t ano; std::uint32_t mes, dias; };
    // Century years are leap years only when divisible by 400, hence 2000 against 1900 and 2100.
    // Month 13 is not refused here; it answers 31.
    const Caso casos[] = {{2024, 2, 29}, {2023, 2, 28}, {2000, 2, 29}, {1900, 2, 28}, {2100, 2, 28},
                          {2024, 4, 30}, {2024, 11, 30}, {2024, 12, 31}, {2024, 1, 31}, {2024, 13, 31}};
    for (const auto& c : casos) EXPECT_EQ(dias_no_mes(c.ano, c.mes), c.dias) << c.ano << "-" << c.mes;
}

TEST(Calendario, CriarDataDentroDoIntervalo) {
    EXPECT_TRUE(criar_data(2024, 2, 29));
    EXPECT_TRUE(criar_data(2000, 2, 29));
    EXPECT_TRUE(criar_data(2200, 12, 31));
    EXPECT_TRUE(criar_data(1900, 1, 1));
    EXPECT_FALSE(criar_data(2023, 2, 29));
    // Inside the year range, but 1900 was not a leap year, so it is the day that gets refused.
    EXPECT_FALSE(criar_data(1900, 2, 29));
    EXPECT_FALSE(criar_data(2201, 1, 1));
    EXPECT_FALSE(criar_data(1899, 12, 31));
    EXPECT_FALSE(criar_data(2024, 0, 1));
    EXPECT_FALSE(criar_data(2024, 13, 1));
    EXPECT_FALSE(criar_data(2024, 1, 0));
    EXPECT_FALSE(criar_data(2024, 4, 31));
    EXPECT_FALSE(criar_data(std::numeric_limits<std::int32_t>::min(), 1, 1));
}

TEST(Calendario, DiasDesde1970IdaEVolta) {
    const std::pair<const char*, std::int64_t> casos[] = {
        {"1970-01-01", 0}, {"2000-01-01", 10957}, {"1900-01-01", -25567}, {"2200-12-31", 84370},
        {"1969-12-31", -1}, {"2024-02-29", 19782}, {"2024-03-01", 19783},
    };
    for (const auto& [texto, dias] : casos) {
        EXPECT_EQ(dias_desde_1970(DD(texto)), dias) << texto;
        EXPECT_EQ(somar_dias(Data{1970, 1, 1}, dias), DD(texto)) << texto;
        EXPECT_EQ(dias_de_texto(texto), dias) << texto;
    }
    // Every valid day maps to the next count and back again.
    Data d{1900, 1, 1};
    // Covers the whole valid range, 109938 days. ASSERT stops at the first mismatch, since the
    // days after it would most likely fail too. The last step leaves d one day past the range,
    // which somar_dias allows.
    for (std::int64_t n = -25567; n <= 84370; ++n) {
        ASSERT_EQ(dias_desde_1970(d), n);
        d = somar_dias(d, 1);
    }
    EXPECT_EQ(d, (Data{2201, 1, 1}));
}

TEST(Calendario, SomarDias) {
    EXPECT_EQ(somar_dias(DD("2024-02-28"), 1), DD("2024-02-29"));
    EXPECT_EQ(somar_dias(DD("2024-02-28"), 2), DD("2024-03-01"));
    EXPECT_EQ(somar_dias(DD("2024-03-01"), -1), DD("2024-02-29"));
    EXPECT_EQ(somar_dias(DD("1900-01-01"), -1), (Data{1899, 12, 31}));  // outside the range, still returned
    EXPECT_EQ(somar_dias(DD("2200-12-31"), 1), (Data{2201, 1, 1}));
    // Absurd counts stay defined instead of overflowing.
    const Data longe = somar_dias(DD("2024-01-01"), std::numeric_limits<std::int64_t>::max());
    const Data antes = somar_dias(DD("2024-01-01"), std::numeric_limits<std::int64_t>::min());
    // Only direction and magnitude are fixed here; the exact date for such counts is left open.
    EXPECT_GT(longe.ano, 1'000'000'000);
    EXPECT_LT(antes.ano, -1'000'000'000);
}

TEST(Calendario, AvancarMes) {
    struct Caso { std::int32_t ano; std::uint32_t mes; std::int32_t n; std::int32_t ano_r; std::uint32_t mes_r; };
    // Months roll over in both directions and year 0 counts as an ordinary year. One month before
    // January of year 0 is December of year -1, so the division into years must round down, not
    // toward zero.
    const Caso casos[] = {{2024, 1, -1, 2023, 12}, {2024, 12, 1, 2025, 1}, {2024, 1, -13, 2022, 12},
                          {2024, 5, 0, 2024, 5}, {2024, 5, 24, 2026, 5}, {0, 1, -1, -1, 12}};
    for (const auto& c : casos) {
        EXPECT_EQ(avancar_mes(c.ano, c.mes, c.n), std::make_pair(c.ano_r, c.mes_r)) << c.ano << " " << c.mes << " " << c.n;
    }
    // No overflow at the extremes; the year is held at the edge of its range.
    const auto [ano, mes] = avancar_mes(std::numeric_limits<std::int32_t>::max(), 12, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ano, std::numeric_limits<std::int32_t>::max());
    EXPECT_GE(mes, 1u);
    EXPECT_LE(mes, 12u);
}

TEST(Calendario, SomarMesesAjustaOFimDoMes) {
    struct Caso { const char* de; std::int32_t n; const char* para; };
    // The day is cut to the length of the target month: January 31 plus one month gives February
    // 29 in 2024 and 28 in 2023. When the target leaves 1900 to 2200, the starting date comes back
    // unchanged, as with 2200-12-15 plus 1.
    const Caso casos[] = {
        {"2024-01-31", 1, "2024-02-29"}, {"2023-01-31", 1, "2023-02-28"}, {"2024-03-31", -1, "2024-02-29"},
        {"2200-12-15", 1, "2200-12-15"}, {"1900-01-15", -1, "1900-01-15"}, {"2024-08-31", 1, "2024-09-30"},
        {"2024-02-29", 12, "2025-02-28"}, {"2024-02-29", 48, "2028-02-29"}, {"2024-05-17", 0, "2024-05-17"},
        {"2024-05-17", std::numeric_limits<std::int32_t>::max(), "2024-05-17"},
        {"2024-05-17", std::numeric_limits<std::int32_t>::min(), "2024-05-17"},
    };
    for (const auto& c : casos) EXPECT_EQ(escrever_data(somar_meses(DD(c.de), c.n)), c.para) << c.de << " " << c.n;
}

TEST(Calendario, DataDeTexto) {
    // Only the first ten bytes are read, and they are split at the dashes rather than at fixed
    // columns. So "2024-5-7" is too short, while "2024-05-7-" is read as day 7 and what follows
    // ten bytes is ignored. A leading plus passes as part of a number; a space or a minus does
    // not.
    const std::pair<const char*, std::optional<Data>> casos[] = {
        {"2024-05-17", Data{2024, 5, 17}},
        {"2024-05-17T10:00:00Z", Data{2024, 5, 17}},
        {"2024-5-7", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024/05/17", std::nullopt},
        {"", std::nullopt},
        {"1899-12-31", std::nullopt},
        {"2201-01-01", std::nullopt},
        {"+2024-5-17", Data{2024, 5, 17}},
        {"2024-+5-17", Data{2024, 5, 17}},
        {"2024-05-7-", Data{2024, 5, 7}},
        {"2024-05-1 ", std::nullopt},
        {"-024-05-17", std::nullopt},
        {"2024--5-17", std::nullopt},
        {"2024-05-17\xc3\xa9", Data{2024, 5, 17}},
        {"2024-05-1\xc3\xa9", std::nullopt},   // byte ten inside a character
        {"2024-0\xd9\xa5-17", std::nullopt},   // another script's digit
        {"2024-05-17 extra", Data{2024, 5, 17}},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(D(texto), esperado) << texto;
    // An invalid text gives 0, the same as 1970-01-01, so the count alone cannot tell the two
    // apart.
    EXPECT_EQ(dias_de_texto("2024-02-30"), 0);
    EXPECT_EQ(dias_de_texto("1970-01-01"), 0);
}

TEST(Calendario, EscreverData) {
    EXPECT_EQ(escrever_data(Data{2024, 5, 7}), "2024-05-07");
    EXPECT_EQ(escrever_data(Data{1900, 1, 1}), "1900-01-01");
    EXPECT_EQ(escrever_data(Data{987, 12, 31}), "0987-12-31");
    for (const char* t : {"2024-02-29", "2200-12-31", "1900-01-01"}) EXPECT_EQ(escrever_data(DD(t)), t);
    // Every width and sign as the formatting library writes them.
    for (std::int32_t ano : {0, 7, 99, 2024, 12345, -1, -987, -12345, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()})
        for (std::uint32_t n : {0u, 1u, 9u, 10u, 99u, 100u, std::numeric_limits<std::uint32_t>::max()}) {
            // The month takes each odd value, even 0 and the 32-bit maximum, while the day stays
            // within 1 to 12: n = 1 gives 11 and n = 100 gives 8. Writing must not depend on the
            // date being valid.
            const Data d{ano, n, 12 - n % 12};
            const std::string esperado =
                ano < 0 ? fmt::format("-{:04}-{:02}-{:02}", -std::int64_t{ano}, d.mes, d.dia)
                        : fmt::format("{:04}-{:02}-{:02}", ano, d.mes, d.dia);
            EXPECT_EQ(escrever_data(d), esperado);
        }
}

}  // namespace
}  // namespace balcora::dominio
