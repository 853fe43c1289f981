/*
 * Tests on single code points, plus the decoding that yields them; tab to carriage return and 0x85
 * pass both tests, so callers must choose which to ask first.
 */
#include "app/texto.hpp"

#include "plataforma/ambiente.hpp"

namespace balcora::app {

std::optional<std::vector<char32_t>> pontos_de_codigo(std::string_view s) { return plataforma::decodificar_utf8(s); }

bool espaco_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool controle(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

}  // namespace balcora::app
