/*
 * Works out the values an NFC-e is built from: the tax rates and the year and month given by its
 * issue date, the access key, each item's share of a discount, and the barcode when it can serve
 * as a GTIN. The key takes the year and month and the numeric code as arguments, so those are
 * computed before it.
 */
#include "dominio/fiscal/nfce.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "dominio/nfe_chave.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// a × b held at the int64 limits instead of wrapping.
std::int64_t multiplicar_saturado(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

// Keeps letters, raised to capitals, and does not check length or validity.
std::string cnpj_normalizado(std::string_view cnpj) {
    std::string saida;
    saida.reserve(14);
    for (char c : sem_espacos(cnpj)) {
        if (c == '.' || c == '-' || c == '/') continue;
        saida.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return saida;
}

// Returns 0 when there is no readable year; no rates exist for 0, so aliquotas_da_emissao then
// refuses.
int ano_da_emissao(std::string_view data_emissao) {
    if (data_emissao.size() < 4) return 0;
    int ano = 0;
    for (char c : data_emissao.substr(0, 4)) {
        if (!eh_digito_ascii(c)) return 0;
        ano = ano * 10 + (c - '0');
    }
    return ano;
}

// The scale is finer than that of the profile rates: 1% is 10'000 here.
std::optional<AliquotasIbsCbs> aliquotas_ibs_cbs(int ano) {
    // The test years of the tax reform: 0,1 % of state IBS and 0,9 % of CBS.
    if (ano == 2025 || ano == 2026) return AliquotasIbsCbs{.uf = 1000, .municipio = 0, .cbs = 9000};
    return std::nullopt;
}

std::expected<AliquotasIbsCbs, std::string> aliquotas_da_emissao(std::string_view data_emissao) {
    const int ano = ano_da_emissao(data_emissao);
    if (auto a = aliquotas_ibs_cbs(ano)) return *a;
    return std::unexpected(
        fmt::format("Alíquotas de IBS/CBS de {} ainda não estão no sistema: atualize o Balcora.", ano));
}

// "2026-08-03" gives "2608". The size test keeps substr from throwing on a short text, which
// yields "00" instead.
std::string aamm_da_emissao(std::string_view data_emissao) {
    const auto parte = [&](std::size_t inicio) {
        return data_emissao.size() >= inicio + 2 ? std::string(data_emissao.substr(inicio, 2)) : std::string("00");
    };
    return parte(2) + parte(5);
}

// The code must differ from the last eight digits of the number. For number 123456789, a seed of
// 23456789 becomes 23456790; 99999999 wraps to 0.
std::uint32_t codigo_numerico_nfce(std::uint32_t semente, std::int64_t numero) {
    constexpr std::uint32_t modulo = 100'000'000;
    std::uint32_t cnf = semente % modulo;
    const auto final_do_numero = static_cast<std::uint32_t>(((numero % modulo) + modulo) % modulo);
    if (cnf == final_do_numero) cnf = cnf == modulo - 1 ? 0 : cnf + 1;
    return cnf;
}

std::expected<std::string, std::string> chave_nfce(const Emitente& emitente, std::string_view aamm,
                                                   std::uint32_t serie, std::int64_t numero,
                                                   std::uint32_t codigo_numerico) {
    const TabelaUf* uf = buscar_uf(emitente.endereco.uf);
    if (!uf) return std::unexpected("UF inválida.");
    // The widths in the format below are minimums, so larger values would lengthen the key.
    if (serie > 999 || numero < 1 || numero > 999'999'999 || codigo_numerico >= 100'000'000) {
        return std::unexpected("Série ou número fora do limite.");
    }
    const std::string base = fmt::format("{:02}{}{}65{:03}{:09}1{:08}", uf->cuf, aamm,
                                         cnpj_normalizado(emitente.cnpj), serie, numero, codigo_numerico);
    // Tries each check digit until validar_chave_nfe accepts the key, leaving the digit's rule in
    // one place.
    for (char digito = '0'; digito <= '9'; ++digito) {
        std::string chave = base + digito;
        if (validar_chave_nfe(chave)) return chave;
    }
    return std::unexpected("Não foi possível calcular a chave de acesso.");
}

// Shares are proportional and rounded down, then leftover cents go out from the last item
// backwards: 100 over three items of 100 gives 33, 33 and 34.
std::vector<Dinheiro> dividir_descontos(Dinheiro desconto, std::span<const Dinheiro> totais) {
    std::vector<Dinheiro> partes(totais.size(), 0);
    Dinheiro soma = 0;
    for (Dinheiro t : totais) {
        if (__builtin_add_overflow(soma, t, &soma)) soma = std::numeric_limits<Dinheiro>::max();
    }
    if (desconto < 1 || soma < 1) return partes;
    Dinheiro dado = 0;
    for (std::size_t i = 0; i < totais.size(); ++i) {
        partes[i] = multiplicar_saturado(desconto, totais[i]) / soma;
        dado += partes[i];
    }
    Dinheiro resto = desconto - dado;
    while (resto > 0) {
        bool mudou = false;
        for (std::size_t i = totais.size(); i-- > 0 && resto > 0;) {
            if (partes[i] < totais[i]) {
                ++partes[i];
                --resto;
                mudou = true;
            }
        }
        // With no item below its total, another pass would change nothing and the loop would never
        // end.
        if (!mudou) break;
    }
    return partes;
}

std::optional<std::string> gtin_do_codigo(std::string_view codigo) {
    const std::size_t n = codigo.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return std::nullopt;
    // Codes starting with 2 are commonly numbered by the shop itself, so they are not passed on as
    // GTINs.
    if (!std::ranges::all_of(codigo, eh_digito_ascii) || codigo.front() == '2') return std::nullopt;
    return std::string(codigo);
}

}  // namespace balcora::dominio
