#include "dominio/calendario.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "dominio/inteiros.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

bool bissexto(std::int64_t ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

// Beyond this many days either way the year would no longer fit in 32 bits; no caller comes
// near it (the whole valid range is about 110 thousand days), but the arithmetic must stay defined.
constexpr std::int64_t limite_dias = std::int64_t{365} << 30;

// A decimal number with an optional leading sign: "+" always, "-" only when negativo_aceito.
template <class T>
std::optional<T> ler_numero(std::string_view t, bool negativo_aceito) {
    bool negativo = false;
    if (!t.empty() && (t[0] == '+' || (negativo_aceito && t[0] == '-'))) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : t) {
        if (!eh_digito_ascii(c)) return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > std::int64_t{std::numeric_limits<std::uint32_t>::max()} + 1) return std::nullopt;
    }
    if (negativo) v = -v;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(v);
}

}  // namespace

std::uint32_t dias_no_mes(std::int32_t ano, std::uint32_t mes) {
    switch (mes) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return bissexto(ano) ? 29 : 28;
        default: return 31;
    }
}

std::optional<Data> criar_data(std::int32_t ano, std::uint32_t mes, std::uint32_t dia) {
    if (ano < primeiro_ano || ano > ultimo_ano || mes == 0 || mes > 12 || dia == 0 || dia > dias_no_mes(ano, mes)) {
        return std::nullopt;
    }
    return Data{ano, mes, dia};
}

std::int64_t dias_desde_1970(const Data& data) {
    const std::int64_t mes = data.mes;
    const std::int64_t y = mes <= 2 ? std::int64_t{data.ano} - 1 : data.ano;
    const std::int64_t era = dividir_piso(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (mes + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + std::int64_t{data.dia} - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Data somar_dias(const Data& data, std::int64_t n) {
    n = std::clamp(n, -limite_dias, limite_dias);
    const std::int64_t z = dias_desde_1970(data) + n + 719468;
    const std::int64_t era = dividir_piso(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t dia = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t mes = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t ano = yoe + era * 400 + (mes <= 2 ? 1 : 0);
    return Data{static_cast<std::int32_t>(ano), static_cast<std::uint32_t>(mes), static_cast<std::uint32_t>(dia)};
}

std::pair<std::int32_t, std::uint32_t> avancar_mes(std::int32_t ano, std::uint32_t mes, std::int32_t n) {
    // Computed in 64 bits so that no input can overflow; a year that leaves the 32-bit range is
    // held at its edge (no real date comes near it).
    const std::int64_t t = std::int64_t{ano} * 12 + (std::int64_t{mes} - 1) + n;
    const std::int64_t novo_ano = dividir_piso(t, 12);
    const std::int64_t novo_mes = t - novo_ano * 12 + 1;
    const auto limite = std::clamp<std::int64_t>(novo_ano, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
    return {static_cast<std::int32_t>(limite), static_cast<std::uint32_t>(novo_mes)};
}

Data somar_meses(const Data& data, std::int32_t n) {
    const auto [ano, mes] = avancar_mes(data.ano, data.mes, n);
    const std::uint32_t dia = std::min(data.dia, dias_no_mes(ano, mes));
    return criar_data(ano, mes, dia).value_or(data);
}

std::optional<Data> data_de_texto(std::string_view texto) {
    if (texto.size() < 10) return std::nullopt;
    // Byte ten must end a character: the next byte may not be a UTF-8 continuation byte.
    if (texto.size() > 10 && (static_cast<unsigned char>(texto[10]) & 0xC0) == 0x80) return std::nullopt;
    const std::string_view t = texto.substr(0, 10);

    // Split at every "-": a minus sign can never reach the year, so every valid date is positive.
    const std::size_t sep1 = t.find('-');
    if (sep1 == std::string_view::npos) return std::nullopt;
    const std::size_t sep2 = t.find('-', sep1 + 1);
    if (sep2 == std::string_view::npos) return std::nullopt;
    const std::size_t sep3 = t.find('-', sep2 + 1);

    const auto ano = ler_numero<std::int32_t>(t.substr(0, sep1), true);
    const auto mes = ler_numero<std::uint32_t>(t.substr(sep1 + 1, sep2 - sep1 - 1), false);
    const auto dia = ler_numero<std::uint32_t>(
        t.substr(sep2 + 1, sep3 == std::string_view::npos ? std::string_view::npos : sep3 - sep2 - 1), false);
    if (!ano || !mes || !dia) return std::nullopt;
    return criar_data(*ano, *mes, *dia);
}

std::int64_t dias_de_texto(std::string_view texto) {
    const auto d = data_de_texto(texto);
    return d ? dias_desde_1970(*d) : 0;
}

namespace {

// The number in decimal with zeros before it up to `largura` digits.
void com_zeros(std::string& s, std::uint64_t n, std::size_t largura) {
    char b[24];
    const auto fim = std::to_chars(b, b + sizeof b, n).ptr;
    const auto digitos = static_cast<std::size_t>(fim - b);
    if (digitos < largura) s.append(largura - digitos, '0');
    s.append(b, digitos);
}

}  // namespace

// Written by hand rather than through a formatting library: a scan at the
// till writes one on every read, and this is a few instructions.
std::string escrever_data(const Data& data) {
    std::string s;
    if (data.ano < 0) s += '-';
    com_zeros(s, static_cast<std::uint64_t>(data.ano < 0 ? -std::int64_t{data.ano} : std::int64_t{data.ano}), 4);
    s += '-';
    com_zeros(s, data.mes, 2);
    s += '-';
    com_zeros(s, data.dia, 2);
    return s;
}

}  // namespace balcora::dominio
