/*
 * Turns a backup key into text a person can copy down and back again, and reads and writes the
 * JSON record of a restored key. The short id hashed from the key serves twice: as its name, and
 * through its first four digits as the check at the end of the recovery text. Writer and reader
 * must agree on alphabet, bit order and lengths, or texts already handed out stop working.
 */
#include "backup/chave.hpp"

#include <nlohmann/json.hpp>

namespace balcora::backup {

namespace {
// A digit's value is its position here, so A is 0 and 7 is 31; 0, 1, 8 and 9 are not digits.
constexpr std::string_view BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::string maiusculas_ascii(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Hashes the label, then the key, and keeps 16 hex digits, which is 8 bytes of the SHA-256.
// Changing the label or the order changes every id.
std::string id_da_chave(const Chave& chave) {
    Sha256 h;
    h.acrescentar(
        std::span(reinterpret_cast<const std::uint8_t*>(ROTULO_ID_CHAVE.data()), ROTULO_ID_CHAVE.size()));
    h.acrescentar(chave);
    return h.hex_final().substr(0, 16);
}

// A 32-byte key gives 52 base32 digits; with 4 check digits that makes 56, shown as 14 groups of
// four.
std::string texto_chave_recuperacao(const Chave& chave) {
    std::string b32;
    std::uint32_t acumulador = 0;
    int bits = 0;
    for (auto byte : chave) {
        acumulador = (acumulador << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            b32.push_back(BASE32[(acumulador >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // 256 bits fill 51 digits and leave one bit, which becomes the top bit of the last digit: A
    // for 0, Q for 1.
    if (bits > 0) b32.push_back(BASE32[(acumulador << (5 - bits)) & 31]);
    b32 += maiusculas_ascii(id_da_chave(chave).substr(0, 4));
    std::string texto;
    for (std::size_t i = 0; i < b32.size(); i += 4) {
        if (i > 0) texto.push_back('-');
        texto += b32.substr(i, 4);
    }
    return texto;
}

// Dashes, spaces and other signs are skipped and lower case is accepted, so only the 56 letters
// and digits count.
std::expected<Chave, ErroBackup> ler_chave_recuperacao(std::string_view digitado) {
    const auto invalida = std::unexpected(ErroBackup::ChaveDeRecuperacaoInvalida);
    std::string s;
    for (char c : digitado) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            s.push_back(c);
        else if (c >= 'a' && c <= 'z')
            s.push_back(static_cast<char>(c - 32));
    }
    if (s.size() != 56) return invalida;
    Chave chave{};
    std::uint32_t acumulador = 0;
    int bits = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < 52; ++i) {
        auto v = BASE32.find(s[i]);
        if (v == std::string_view::npos) return invalida;
        acumulador = (acumulador << 5) | static_cast<std::uint32_t>(v);
        bits += 5;
        if (bits >= 8 && n < chave.size()) {
            chave[n++] = static_cast<std::uint8_t>(acumulador >> (bits - 8));
            bits -= 8;
        }
    }
    // A mistyped digit gives another key, whose id almost surely starts differently: about 1 wrong
    // key in 65536 would pass.
    if (maiusculas_ascii(id_da_chave(chave).substr(0, 4)) != s.substr(52)) return invalida;
    return chave;
}

std::expected<Chave, ErroBackup> gerar_chave(const FonteAleatoria& aleatorio) {
    Chave c{};
    // A failing source yields an error, never the zeroed key.
    if (!aleatorio(c)) return std::unexpected(ErroBackup::GerarChave);
    return c;
}

std::string escrever_chave_restaurada(const ChaveRestaurada& c) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = c.id;
    j["protegida"] = hex(c.protegida);
    // With `replace`, invalid UTF-8 in the id is substituted instead of throwing.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ChaveRestaurada> ler_chave_restaurada(std::string_view texto) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(texto.begin(), texto.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!j.is_object()) return std::nullopt;
    auto id = j.find("id");
    auto protegida = j.find("protegida");
    if (id == j.end() || !id->is_string() || protegida == j.end() || !protegida->is_string())
        return std::nullopt;
    const auto h = protegida->get<std::string>();
    // Digits are read in pairs, so an odd count is refused first; "3f" gives 3 * 16 + 15 = 63.
    if (h.size() % 2 != 0) return std::nullopt;
    ChaveRestaurada c;
    c.id = id->get<std::string>();
    for (std::size_t i = 0; i < h.size(); i += 2) {
        int a = valor_hex(h[i]), b = valor_hex(h[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        c.protegida.push_back(static_cast<std::uint8_t>(a * 16 + b));
    }
    return c;
}

}  // namespace balcora::backup
