#include "dominio/documento.hpp"

#include <algorithm>
#include <array>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

constexpr std::array<std::uint32_t, 10> pesos_cpf{11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<std::uint32_t, 13> pesos_cnpj{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

bool digito(char c) { return c >= '0' && c <= '9'; }

// The first check digit uses the tail of the weight list without its first weight, the second
// uses it whole: both digits are weighted sums of the digits before them.
template <std::size_t N>
bool digitos_conferem(const std::array<std::uint32_t, N + 1>& valores, const std::array<std::uint32_t, N>& pesos) {
    const std::span v(valores);
    const std::span p(pesos);
    return digito_mod11(v.first(N - 1), p.subspan(1)) == valores[N - 1] && digito_mod11(v.first(N), p) == valores[N];
}

std::expected<Documento, ErroDocumento> validar_cpf(const std::string& t) {
    const auto invalido = std::unexpected(ErroDocumento::cpf_invalido);
    std::array<std::uint32_t, 11> valores{};
    for (std::size_t i = 0; i < 11; ++i) {
        if (!digito(t[i])) return invalido;
        valores[i] = static_cast<std::uint32_t>(t[i] - '0');
    }
    // Eleven equal digits pass the arithmetic but are no one's number.
    if (std::ranges::all_of(t, [&](char c) { return c == t[0]; })) return invalido;
    if (!digitos_conferem<10>(valores, pesos_cpf)) return invalido;
    return Documento{TipoDocumento::cpf, t};
}

std::expected<Documento, ErroDocumento> validar_cnpj(const std::string& t) {
    const auto invalido = std::unexpected(ErroDocumento::cnpj_invalido);
    // 14 bytes: any character beyond ASCII fails here.
    if (!digito(t[12]) || !digito(t[13])) return invalido;
    std::array<std::uint32_t, 14> valores{};
    for (std::size_t i = 0; i < 14; ++i) {
        const char c = t[i];
        if (!digito(c) && !(c >= 'A' && c <= 'Z')) return invalido;
        valores[i] = static_cast<std::uint32_t>(c - '0');
    }
    if (std::ranges::all_of(valores, [](std::uint32_t v) { return v == 0; })) return invalido;
    if (!digitos_conferem<13>(valores, pesos_cnpj)) return invalido;
    return Documento{TipoDocumento::cnpj, t};
}

}  // namespace

std::string mensagem(ErroDocumento e) {
    switch (e) {
        case ErroDocumento::tamanho: return "Digite um CPF (11 números) ou CNPJ (14 caracteres).";
        case ErroDocumento::cpf_invalido: return "CPF inválido: confira os números digitados.";
        case ErroDocumento::cnpj_invalido: return "CNPJ inválido: confira o que foi digitado.";
    }
    return "Digite um CPF (11 números) ou CNPJ (14 caracteres).";
}

std::expected<Documento, ErroDocumento> validar_documento(std::string_view texto) {
    // Punctuation goes; everything else is upper-cased and stays, so that a stray character makes
    // the checks fail instead of vanishing.
    std::string sem_pontuacao;
    sem_pontuacao.reserve(texto.size());
    for (char32_t c : caracteres(texto)) {
        if (c == U' ' || c == U'.' || c == U'-' || c == U'/') continue;
        acrescentar_utf8(sem_pontuacao, c);
    }
    const std::string t = maiusculas(sem_pontuacao);
    if (t.size() == 11) return validar_cpf(t);
    if (t.size() == 14) return validar_cnpj(t);
    return std::unexpected(ErroDocumento::tamanho);
}

std::string formatar_documento(const Documento& d) {
    const std::string_view n = d.numero;
    if (d.tipo == TipoDocumento::cpf && n.size() == 11) {
        return std::string(n.substr(0, 3)) + "." + std::string(n.substr(3, 3)) + "." + std::string(n.substr(6, 3)) + "-" +
               std::string(n.substr(9, 2));
    }
    if (d.tipo == TipoDocumento::cnpj && n.size() == 14) {
        return std::string(n.substr(0, 2)) + "." + std::string(n.substr(2, 3)) + "." + std::string(n.substr(5, 3)) + "/" +
               std::string(n.substr(8, 4)) + "-" + std::string(n.substr(12, 2));
    }
    return d.numero;  // not made by validar_documento: shown as it is
}

std::string documento_mascarado(const Documento& d) {
    if (d.tipo == TipoDocumento::cpf && d.numero.size() == 11) {
        return "***." + d.numero.substr(3, 3) + "." + d.numero.substr(6, 3) + "-**";
    }
    return formatar_documento(d);
}

}  // namespace balcora::dominio
