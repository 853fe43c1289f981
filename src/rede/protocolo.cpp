/*
 * Turns raw request fields into checked values, and refusals into a status with its JSON text. The
 * version and port readers share one decimal parser, each with its own ceiling. A bad hexadecimal
 * field comes back as a ready 400 refusal, while the number readers return none and leave the
 * answer to their caller.
 */
#include "rede/protocolo.hpp"

#include <nlohmann/json.hpp>

namespace balcora::rede {

// The text must be valid UTF-8, or dump throws.
std::string corpo_de_erro(std::string_view texto) {
    return nlohmann::json{{"erro", std::string(texto)}}.dump();
}

Recusa resposta_pedido_invalido() { return {400, std::string(FRASE_PEDIDO_INVALIDO)}; }
Recusa resposta_proibida() { return {403, mensagem(erro_rede(ErroRede::Tipo::CodigoRecusado))}; }
Recusa resposta_codigo_errado() { return {403, mensagem(erro_rede(ErroRede::Tipo::CodigoErrado))}; }

namespace {
// Optional plus, then one or more digits; the value must fit in `limite`.
std::optional<std::uint64_t> ler_decimal(std::string_view s, std::uint64_t limite) {
    // One plus is dropped at most: "+" alone ends up empty and "++1" fails at the second sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so a long input stops before v can wrap: with a limit of
        // 65535, "65536" is refused at its last digit. Leading zeros keep v at 0.
        if (v > limite) return std::nullopt;
    }
    return v;
}
}  // namespace

bool protocolo_aceito(std::optional<std::string_view> valor) {
    if (!valor) return false;
    for (char c : *valor) {
        auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 32 && u <= 126))) return false;
    }
    auto v = ler_decimal(*valor, 4294967295ull);
    return v && *v == 1;
}

std::expected<Bytes, Recusa> ler_hex(std::string_view texto) {
    // Empty text passes and gives no bytes; 256 digits give 128.
    if (texto.size() > 256 || texto.size() % 2) return std::unexpected(resposta_pedido_invalido());
    auto digito = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes r;
    r.reserve(texto.size() / 2);
    for (std::size_t i = 0; i < texto.size(); i += 2) {
        int a = digito(texto[i]), b = digito(texto[i + 1]);
        if (a < 0 || b < 0) return std::unexpected(resposta_pedido_invalido());
        // The first digit is the high half: "a4" gives 10 << 4 | 4, or 164.
        r.push_back(static_cast<std::uint8_t>(a << 4 | b));
    }
    return r;
}

std::optional<std::uint16_t> ler_porta(std::string_view texto) {
    auto v = ler_decimal(texto, 65535);
    if (!v || *v < 1024) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

std::optional<std::int64_t> membro_inteiro(const nlohmann::json& j, std::string_view chave) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(chave);
    if (it == j.end()) return std::nullopt;
    // A non-negative number is read unsigned: above 2^63 - 1 it does not fit.
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    // is_number_integer is true for unsigned values too, so the branch above must come first; here
    // 2^63 would turn negative.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

}  // namespace balcora::rede
