/*
 * Checks the date ranges the reports receive and does the integer arithmetic on money they need:
 * ranking, averaging and commission. The validators are separate gates, from a check of shape
 * alone to real dates within a bounded span. The calculations keep no state and widen to 128 bits
 * where a sum or product could outgrow 64.
 */
#include "dominio/relatorios/periodo.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "dominio/calendario.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dominio {

namespace {

std::optional<Data> data_de_dez(std::string_view texto) {
    if (texto.size() != 10) return std::nullopt;
    return data_de_texto(texto);
}

bool forma_de_data(std::string_view t) {
    if (t.size() != 10) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool traco = i == 4 || i == 7;
        if (traco ? t[i] != '-' : (t[i] < '0' || t[i] > '9')) return false;
    }
    return true;
}

}  // namespace

std::expected<std::pair<std::string, std::string>, std::string> validar_periodo(const Periodo& periodo) {
    const auto de = data_de_dez(periodo.de);
    const auto ate = de ? data_de_dez(periodo.ate) : std::nullopt;
    if (!de || !ate) return std::unexpected(std::string(FRASE_DATA_INVALIDA));
    // Counted in days, so leap years need no special case: 2023-01-01 to 2024-01-01 gives 365 and
    // passes, one day more is refused.
    const auto dias = dias_desde_1970(*ate) - dias_desde_1970(*de);
    if (dias < 0) return std::unexpected(std::string(FRASE_DATAS_INVERTIDAS));
    if (dias > 365) return std::unexpected(std::string(FRASE_PERIODO_LONGO));
    return std::pair{periodo.de, periodo.ate};
}

bool periodo_de_comissoes_valido(std::string_view de, std::string_view ate) {
    // Byte order equals date order only because both texts already have fixed width, year first;
    // 2024-02-31 passes here.
    return forma_de_data(de) && forma_de_data(ate) && de <= ate;
}

bool periodo_de_fluxo_valido(std::string_view de, std::string_view ate) {
    return data_de_texto(de) && data_de_texto(ate) && de <= ate;
}

std::vector<std::string> classificar_abc(std::span<const Dinheiro> receitas) {
    __int128 total = 0;
    for (auto r : receitas)
        if (r > 0) total += r;
    std::vector<std::size_t> ordem(receitas.size());
    std::iota(ordem.begin(), ordem.end(), std::size_t{0});
    // Sorts indices, not revenues, so each class lands at its row's original position.
    std::stable_sort(ordem.begin(), ordem.end(), [&](auto a, auto b) { return receitas[a] > receitas[b]; });
    std::vector<std::string> classes(receitas.size(), "C");
    __int128 acumulado = 0;
    for (auto i : ordem) {
        if (total == 0 || receitas[i] < 1) continue;
        // Revenues 80, 15, 5 give A, B, C: the sums before them are 0, 80 and 95, and both limits
        // are strict.
        if (acumulado * 100 < total * 80) classes[i] = "A";
        else if (acumulado * 100 < total * 95) classes[i] = "B";
        acumulado += receitas[i];
    }
    return classes;
}

Dinheiro ticket_medio(Dinheiro faturamento, std::int64_t vendas) {
    return vendas < 1 ? 0 : faturamento / vendas;
}

Dinheiro comissao_do_vendedor(std::int64_t taxa, Dinheiro total) {
    const std::int64_t t = std::clamp<std::int64_t>(taxa, 0, maxima_comissao);
    // Adding 5000 rounds half up: rate 250 on 1999 is 499750, plus 5000, giving 50.
    return static_cast<Dinheiro>((static_cast<__int128>(t) * total + 5000) / 10000);
}

}  // namespace balcora::dominio
