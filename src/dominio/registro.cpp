/*
 * Words the English sentences that report a failed read, and reads integers within given limits.
 * The sentences share two helpers: one lists the accepted names, the other shortens text taken
 * from the request. The integer readers return the number or such a sentence; the header's ler
 * template calls them with the limits and name of the wanted type and then narrows the result.
 */
#include "dominio/registro.hpp"

#include <fmt/format.h>

namespace balcora::dominio::registro {

// An empty list would give a bare "one of "; the callers in this file handle that case before
// calling.
std::string um_de(std::span<const std::string_view> nomes) {
    std::string s;
    if (nomes.size() == 1) return fmt::format("`{}`", nomes[0]);
    if (nomes.size() == 2) return fmt::format("`{}` or `{}`", nomes[0], nomes[1]);
    s = "one of ";
    for (std::size_t i = 0; i < nomes.size(); ++i) s += fmt::format("{}`{}`", i ? ", " : "", nomes[i]);
    return s;
}

namespace {

// What the caller sent is quoted back only as far as a short prefix: a refusal
// must not grow with the value (a megabyte string would give a megabyte sentence).
constexpr std::size_t CARACTERES_CITADOS = 40;

std::string citado(std::string_view texto) {
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Cut only where a character starts, never inside one.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
        // The start of the 41st character triggers the cut: 40 characters come back whole, 41
        // become the first 40 plus "…".
        if (caracteres++ == CARACTERES_CITADOS) return std::string(texto.substr(0, i)) + "…";
    }
    return std::string(texto);
}

}  // namespace

std::string inesperado(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.dump());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
        case Json::value_t::string:
            // Wrapping the shortened text as JSON lets dump add the quotes and escapes; the
            // replace handler keeps invalid UTF-8 from throwing while the refusal is being worded.
            return fmt::format("string {}", Json(citado(v.get_ref<const std::string&>()))
                                                .dump(-1, ' ', false, Json::error_handler_t::replace));
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::string tipo_invalido(const Json& v, std::string_view esperado) {
    return fmt::format("invalid type: {}, expected {}", inesperado(v), esperado);
}

std::string campo_faltando(std::string_view chave) { return fmt::format("missing field `{}`", chave); }
std::string campo_repetido(std::string_view chave) { return fmt::format("duplicate field `{}`", citado(chave)); }

std::string campo_desconhecido(std::string_view chave, std::span<const std::string_view> esperados) {
    if (esperados.empty()) return fmt::format("unknown field `{}`, there are no fields", citado(chave));
    return fmt::format("unknown field `{}`, expected {}", citado(chave), um_de(esperados));
}

std::string variante_desconhecida(std::string_view texto, std::span<const std::string_view> esperados) {
    if (esperados.empty()) return fmt::format("unknown variant `{}`, there are no variants", citado(texto));
    return fmt::format("unknown variant `{}`, expected {}", citado(texto), um_de(esperados));
}

namespace detalhe {

Lido<std::int64_t> inteiro(const Json& v, std::int64_t minimo, std::uint64_t maximo, std::string_view nome) {
    // is_number_integer is true for unsigned values too, so this test has to come first: read as
    // signed, 2^63 would turn negative and pass as an i64.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > maximo) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", u, nome));
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        // Only a positive number is cast, since a negative one would become huge and be refused.
        // For i16, 40000 and -40000 are refused and -5 is returned.
        if (s < minimo || (s > 0 && static_cast<std::uint64_t>(s) > maximo))
            return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", s, nome));
        return s;
    }
    // Floating-point numbers end here too, so 5.0 is a type error and is not rounded.
    return std::unexpected(tipo_invalido(v, nome));
}

Lido<std::uint64_t> natural(const Json& v, std::uint64_t maximo, std::string_view nome) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > maximo) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", u, nome));
        return u;
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        // A value built in the program may be signed without being negative, so 5 is accepted
        // here. The sign is tested before the cast, which would turn -1 into the largest u64 and
        // let it pass.
        if (s < 0 || static_cast<std::uint64_t>(s) > maximo)
            return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", s, nome));
        return static_cast<std::uint64_t>(s);
    }
    return std::unexpected(tipo_invalido(v, nome));
}

}  // namespace detalhe

}  // namespace balcora::dominio::registro
