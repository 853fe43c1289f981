#pragma once
// The periods the reports ask for, and what the reports compute outside SQL.
//
// Three commands take a period and each checks it its own way, on purpose:
// the period report wants two real dates at most 366 days apart; the
// commission report only wants the shape of two dates in order (SQLite reads
// whatever passes); the cash flow wants two real dates in order, of any span.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

// First and last local business day, both included, written year-month-day.
struct Periodo {
    std::string de{};
    std::string ate{};
};
inline auto descrever(registro::De<Periodo>) {
    return registro::livre("Periodo", registro::campo("de", &Periodo::de), registro::campo("ate", &Periodo::ate));
}

inline constexpr std::string_view FRASE_DATA_INVALIDA = "Data inválida: use dia/mês/ano.";
inline constexpr std::string_view FRASE_DATAS_INVERTIDAS = "A data inicial é depois da final.";
inline constexpr std::string_view FRASE_PERIODO_LONGO = "Escolha um período de até 366 dias.";
inline constexpr std::string_view FRASE_PERIODO_COMISSOES = "Período inválido: confira as datas.";
inline constexpr std::string_view FRASE_PERIODO_FLUXO = "Período inválido.";

// The period report's check: both dates exactly ten characters and real,
// `de` not after `ate`, at most 365 days between them (366 counting both ends).
std::expected<std::pair<std::string, std::string>, std::string> validar_periodo(const Periodo& periodo);

// The commission report's check: two ten-byte texts shaped DDDD-DD-DD, `de`
// not after `ate` byte by byte. The calendar is not consulted.
bool periodo_de_comissoes_valido(std::string_view de, std::string_view ate);

// The cash flow's check: both read as real dates, `de` not after `ate` byte by byte.
bool periodo_de_fluxo_valido(std::string_view de, std::string_view ate);

// "A", "B" or "C" per revenue, in the list's order: a row's class looks at
// the share of the revenue of the rows ranked before it (highest revenue
// first, ties in list order): under 80 % "A", under 95 % "B", else "C". Rows
// without revenue stay "C" and count for nothing. Sums in 128 bits.
std::vector<std::string> classificar_abc(std::span<const Dinheiro> receitas);

// Truncating average; 0 without sales.
Dinheiro ticket_medio(Dinheiro faturamento, std::int64_t vendas);

// The commission a sale fixes for its salesperson: (rate × total + 5000) ÷
// 10000, the rate held to 0..3000 (30 %), computed in 128 bits.
Dinheiro comissao_do_vendedor(std::int64_t taxa, Dinheiro total);

}  // namespace balcora::dominio
