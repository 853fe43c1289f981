/*
 * Appends JSON to the caller's string by a recursive walk that switches on each value's type. A
 * string is scanned first through a table of 256 byte classes; if nothing needs escaping and the
 * UTF-8 is well formed it is copied between quotes, otherwise the library's serializer writes it,
 * as it does floats. Object keys take the same road as string values, so both are escaped alike.
 * The functions only add at the end, so what the string already holds stays in front.
 */
#include "dominio/json_texto.hpp"

#include <unicode/utf8.h>

#include <array>
#include <charconv>

namespace balcora::dominio::json_texto {

namespace {

using Json = nlohmann::ordered_json;

// Runs the library's serializer straight onto the end of saida; with the replace handler,
// ill-formed UTF-8 becomes U+FFFD instead of an exception. nlohmann::detail is not public API, so
// a library upgrade may change these names or arguments.
void biblioteca(std::string& saida, const Json& v) {
    nlohmann::detail::serializer<Json> s(nlohmann::detail::output_adapter<char>(saida), ' ',
                                         Json::error_handler_t::replace);
    s.dump(v, false, false, 0);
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
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
        // index.
        switch (BYTES[static_cast<unsigned char>(t[i])]) {
            case Byte::simples:
                ++i;
                break;
            case Byte::escape:
                return false;
            case Byte::sequencia: {
                // ICU's reading refuses what the library would replace: overlong
                // forms, surrogates, values past U+10FFFF, cut sequences.
                const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
                auto j = static_cast<std::int32_t>(i);
                UChar32 c;
                // Moves j past the whole sequence and leaves a negative c when it is ill-formed.
                U8_NEXT(s, j, static_cast<std::int32_t>(t.size()), c);
                if (c < 0) return false;
                i = static_cast<std::size_t>(j);
            }
        }
    }
    return true;
}

}  // namespace

void inteiro(std::string& saida, std::int64_t n) {
    // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
    // room here or in natural.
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
            // ordered_json keeps its members in a vector of pairs, so this loop follows insertion
            // order.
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
        // Floats land here, so their digits are the library's own.
        default:
            biblioteca(saida, v);
    }
}

}  // namespace balcora::dominio::json_texto
