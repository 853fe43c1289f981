/*
 * Cleans a typed store name and returns it as UTF-8, or returns the sentence that explains the
 * refusal. The text is handled as code points, so limits count characters and not bytes.
 */
#pragma once
// Stand-in for the domain's store-name rule until it reaches this branch;
// removed then. Same sentences, same order of checks.
#include <expected>
#include <string>
#include <string_view>

#include "app/texto.hpp"

namespace balcora::app::provisorio {

inline std::expected<std::string, std::string> normalizar_nome_loja(std::string_view bruto) {
    auto pontos = pontos_de_codigo(bruto);
    if (!pontos) return std::unexpected(std::string("O nome da loja tem caracteres que não podem ser impressos."));
    std::u32string junto;
    bool espaco = false;
    for (char32_t c : *pontos) {
        if (espaco_unicode(c)) {
            // White space is only remembered here and written when another character follows. That
            // drops it at both ends and shrinks runs to one space: "  Loja   Ana " becomes "Loja
            // Ana".
            espaco = !junto.empty();
            continue;
        }
        if (espaco) junto.push_back(U' ');
        espaco = false;
        junto.push_back(c);
    }
    if (junto.empty()) return std::unexpected(std::string("Digite o nome da loja."));
    // Counted after the spaces were collapsed, and "é" counts as one.
    if (junto.size() > 40) return std::unexpected(std::string("O nome da loja pode ter no máximo 40 caracteres."));
    std::string r;
    for (char32_t c : junto) {
        if (controle(c)) return std::unexpected(std::string("O nome da loja tem caracteres que não podem ser impressos."));
        // Encodes by hand in one to four bytes. U+00E9 takes the second branch and gives C3 A9.
        if (c < 0x80) r.push_back(static_cast<char>(c));
        else if (c < 0x800) { r.push_back(static_cast<char>(0xC0 | (c >> 6))); r.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
        else if (c < 0x10000) { r.push_back(static_cast<char>(0xE0 | (c >> 12))); r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F))); r.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
        else { r.push_back(static_cast<char>(0xF0 | (c >> 18))); r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F))); r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F))); r.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
    }
    return r;
}

}  // namespace balcora::app::provisorio
