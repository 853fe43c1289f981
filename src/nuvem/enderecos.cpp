/*
 * Checks and converts short texts: storage and base addresses, phone numbers, UUIDs and Base64.
 * The three phone functions share one reduction to 11 digits and differ in what they give when it
 * fails: no value, the text itself or a full mask. The address checks compare raw bytes and parse
 * nothing, so letter case counts. Base64 decoding uses the encoder to compare its result with the
 * input.
 */
#include "nuvem/enderecos.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace balcora::nuvem {

std::string sem_barras_finais(std::string_view texto) {
    while (!texto.empty() && texto.back() == '/') texto.remove_suffix(1);
    return std::string(texto);
}

std::string url_da_nuvem(std::string_view base, std::string_view caminho) {
    return sem_barras_finais(base) + std::string(caminho);
}

bool url_do_armazenamento(std::string_view base, std::string_view url) {
    const std::string prefixo = sem_barras_finais(base) + "/storage/v1/object/";
    return url.size() <= 4096 && url.starts_with(prefixo) && url.find("..") == std::string_view::npos &&
           url.find_first_of("@\\") == std::string_view::npos;
}

bool base_local(std::string_view base) {
    constexpr std::string_view LOCAL = "http://127.0.0.1";
    if (!base.starts_with(LOCAL)) return false;
    const auto resto = base.substr(LOCAL.size());
    return resto.empty() || resto.front() == ':' || resto.front() == '/';
}

bool base_aceita(std::string_view base) {
    return (base.starts_with("https://") && base.size() > 8) || base_local(base);
}

std::string so_digitos(std::string_view texto) {
    std::string d;
    for (char c : texto)
        if (c >= '0' && c <= '9') d.push_back(c);
    return d;
}

namespace {
// The 11 national digits of a number of 11 digits, or of 13 beginning with 55.
std::optional<std::string> onze_digitos(std::string_view texto) {
    auto d = so_digitos(texto);
    // Only 13 digits lose the 55: "+55 (11) 98765-4321" becomes 11987654321, while an 11-digit
    // number whose area code is 55 keeps it.
    if (d.size() == 13 && d.starts_with("55")) d.erase(0, 2);
    if (d.size() != 11) return std::nullopt;
    return d;
}
}  // namespace

std::optional<std::string> normalizar_celular(std::string_view texto) {
    auto d = onze_digitos(texto);
    if (!d || (*d)[0] == '0' || (*d)[1] == '0' || (*d)[2] != '9') return std::nullopt;
    return "+55" + *d;
}

std::string celular_para_exibir(std::string_view texto) {
    auto d = onze_digitos(texto);
    if (!d) return std::string(texto);
    return "(" + d->substr(0, 2) + ") " + d->substr(2, 5) + "-" + d->substr(7);
}

std::string mascarar_celular(std::string_view texto) {
    auto d = onze_digitos(texto);
    if (!d) return "(**) *****-****";
    return "(" + d->substr(0, 2) + ") " + d->substr(2, 1) + "****-" + d->substr(7);
}

bool uuid_valido(std::string_view t) {
    // The prefix may stand before 32 or 36 characters, braces only around the 36-character form.
    if (t.starts_with("urn:uuid:")) t.remove_prefix(9);
    else if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (t.size() == 32) return std::ranges::all_of(t, hex);
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool traco = i == 8 || i == 13 || i == 18 || i == 23;
        if (traco ? t[i] != '-' : !hex(t[i])) return false;
    }
    return true;
}

std::optional<std::string> normalizar_uuid(std::string_view t) {
    if (!uuid_valido(t)) return std::nullopt;
    std::string hex;
    // The prefix is cut first because the "d" of "uuid" is a hex digit and would make 33; braces
    // and hyphens drop out by the digit test.
    for (char c : t.starts_with("urn:uuid:") ? t.substr(9) : t)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (hex.size() != 32) return std::nullopt;
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20);
}

std::string novo_uuid() {
    std::array<std::uint8_t, 16> b{};
    randombytes_buf(b.data(), b.size());
    // The high four bits of byte 6 become the version, 4, and the top two bits of byte 8 the
    // variant, binary 10: 0xAB turns into 0x4B in the first, 0xFF into 0xBF in the second.
    b[6] = static_cast<std::uint8_t>(0x40 | (b[6] & 0x0F));
    b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3F));
    static constexpr char H[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(H[b[i] >> 4]);
        s.push_back(H[b[i] & 15]);
    }
    return s;
}

std::string base64(const std::uint8_t* dados, std::size_t n) {
    const int variante = sodium_base64_VARIANT_ORIGINAL;
    // The length counts the NUL: 3 bytes need 4 characters and 1 more, and the string is cut back
    // to 4 below.
    std::string s(sodium_base64_encoded_len(n, variante), '\0');
    sodium_bin2base64(s.data(), s.size(), dados, n, variante);
    s.resize(s.size() - 1);  // the terminating NUL
    return s;
}

std::optional<std::vector<std::uint8_t>> de_base64_estrito(std::string_view texto) {
    if (texto.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> b(texto.size() / 4 * 3 + 3);
    std::size_t n = 0;
    const char* fim = nullptr;
    if (sodium_base642bin(b.data(), b.size(), texto.data(), texto.size(), nullptr, &n, &fim,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fim != texto.data() + texto.size())
        return std::nullopt;
    b.resize(n);
    // Non-zero spare bits decode too: only the one canonical text is taken.
    auto volta = base64(b.data(), b.size());
    const bool igual = volta == texto;
    // The re-encoded copy is wiped on both outcomes, the decoded bytes only on a refusal, since
    // otherwise they go to the caller.
    sodium_memzero(volta.data(), volta.size());
    if (!igual) {
        sodium_memzero(b.data(), b.size());
        return std::nullopt;
    }
    return b;
}

}  // namespace balcora::nuvem
