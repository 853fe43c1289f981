#include "dominio/json_texto.hpp"

#include <array>
#include <charconv>
#include <optional>

namespace balcora::dominio::json_texto {

namespace {

using Json = nlohmann::ordered_json;

void biblioteca(std::string& saida, const Json& v) {
    nlohmann::detail::serializer<Json> s(nlohmann::detail::output_adapter<char>(saida), ' ',
                                         Json::error_handler_t::replace);
    s.dump(v, false, false, 0);
}

// The length of the well-formed sequence (RFC 3629: no overlong form, no
// surrogate, nothing past U+10FFFF) that starts at t[i], a byte from 0x80;
// zero when there is none.
std::size_t sequencia_utf8(std::string_view t, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = b(i);
    unsigned char menor = 0x80, maior = 0xbf;
    std::size_t n = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) menor = 0xa0;
        if (c == 0xed) maior = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) menor = 0x90;
        if (c == 0xf4) maior = 0x8f;
    } else {
        return 0;
    }
    if (i + n > t.size() || b(i + 1) < menor || b(i + 1) > maior) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    return n;
}

// What a byte asks of the writer: nothing (printable ASCII other than the
// quote and the backslash, 0x7f included), an escape (control characters, the
// quote, the backslash), or the check of a multibyte sequence.
enum class Byte : unsigned char { simples, escape, sequencia };
constexpr auto BYTES = [] {
    std::array<Byte, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c >= 0x80 ? Byte::sequencia : (c < 0x20 || c == '"' || c == '\\') ? Byte::escape : Byte::simples;
    return t;
}();

// Text the library writes as it is: nothing to escape, and well-formed UTF-8.
bool simples(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        switch (BYTES[static_cast<unsigned char>(t[i])]) {
            case Byte::simples:
                ++i;
                break;
            case Byte::escape:
                return false;
            case Byte::sequencia: {
                const std::size_t n = sequencia_utf8(t, i);
                if (!n) return false;
                i += n;
            }
        }
    }
    return true;
}

}  // namespace

void inteiro(std::string& saida, std::int64_t n) {
    char b[24];
    saida.append(b, std::to_chars(b, b + sizeof b, n).ptr);
}

void natural(std::string& saida, std::uint64_t n) {
    char b[24];
    saida.append(b, std::to_chars(b, b + sizeof b, n).ptr);
}

void texto(std::string& saida, std::string_view t) {
    if (!simples(t)) return biblioteca(saida, Json(std::string(t)));
    saida += '"';
    saida += t;
    saida += '"';
}

void valor(std::string& saida, const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            saida += "null";
            return;
        case Json::value_t::boolean:
            saida += v.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            return inteiro(saida, v.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return natural(saida, v.get<std::uint64_t>());
        case Json::value_t::string:
            return texto(saida, v.get_ref<const std::string&>());
        case Json::value_t::array: {
            saida += '[';
            bool primeiro = true;
            for (const auto& e : v.get_ref<const Json::array_t&>()) {
                if (!primeiro) saida += ',';
                primeiro = false;
                valor(saida, e);
            }
            saida += ']';
            return;
        }
        case Json::value_t::object: {
            saida += '{';
            bool primeiro = true;
            for (const auto& [chave, e] : v.get_ref<const Json::object_t&>()) {
                if (!primeiro) saida += ',';
                primeiro = false;
                texto(saida, chave);
                saida += ':';
                valor(saida, e);
            }
            saida += '}';
            return;
        }
        default:
            biblioteca(saida, v);
    }
}

}  // namespace balcora::dominio::json_texto
