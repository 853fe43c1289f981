#pragma once
// Business dates (birth dates, due dates, promotion periods, report periods)
// are plain Gregorian calendar dates without time or zone, exchanged as text
// year-month-day. Valid dates lie between the years 1900 and 2200.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace balcora::dominio {

struct Data {
    std::int32_t ano = 1970;
    std::uint32_t mes = 1;
    std::uint32_t dia = 1;
    auto operator<=>(const Data&) const = default;
};

inline constexpr std::int32_t primeiro_ano = 1900;
inline constexpr std::int32_t ultimo_ano = 2200;

// 28, 29, 30 or 31; 31 for any month number outside 1..12 other than the 30-day ones.
std::uint32_t dias_no_mes(std::int32_t ano, std::uint32_t mes);
// The date when the values make a real date within 1900..2200.
std::optional<Data> criar_data(std::int32_t ano, std::uint32_t mes, std::uint32_t dia);

// Reads the first ten bytes as year-month-day ("2024-05-17T10:00:00Z" gives 2024-05-17).
std::optional<Data> data_de_texto(std::string_view texto);
// Days since 1970-01-01 of the text's date; 0 when it is not a valid date (the same as 1970-01-01).
std::int64_t dias_de_texto(std::string_view texto);
// "2024-05-07": the year in at least four digits, month and day in two.
std::string escrever_data(const Data& data);

// Signed count of days since 1970-01-01, which is day 0.
std::int64_t dias_desde_1970(const Data& data);
// The real calendar date n days later (earlier when negative); the year range is not re-checked.
Data somar_dias(const Data& data, std::int64_t n);
// (ano, mes) moved n months, going back from January to December of the year before.
std::pair<std::int32_t, std::uint32_t> avancar_mes(std::int32_t ano, std::uint32_t mes, std::int32_t n);
// The same day n months later, clamped to the target month's last day; the given date unchanged
// when the result would leave 1900..2200.
Data somar_meses(const Data& data, std::int32_t n);

}  // namespace balcora::dominio
