/*
 * Names the record kinds, cleans the exchange-policy text and checks a product photo's size and
 * end bytes; the three share no state and can be called in any order.
 */
#include "dominio/catalogo/cadastro.hpp"

#include "dominio/texto.hpp"

namespace balcora::dominio {

std::string_view nome(TipoCadastro t) {
    switch (t) {
        case TipoCadastro::produto: return "produto";
        case TipoCadastro::categoria: return "categoria";
        case TipoCadastro::cliente: return "cliente";
        case TipoCadastro::vendedor: return "vendedor";
    }
    // Reached only by a value outside the enumeration, which gets an empty name.
    return {};
}

std::expected<std::string, std::string> normalizar_politica_troca(std::string_view texto) {
    std::u32string limpo;
    const std::u32string letras = caracteres(texto);
    for (std::size_t i = 0; i < letras.size(); ++i) {
        const char32_t c = letras[i];
        if (c == U'\r' && i + 1 < letras.size() && letras[i + 1] == U'\n') continue;  // the pair's feed stays
        if (c != U'\n' && eh_controle(c)) continue;
        limpo += c;
    }
    std::size_t inicio = 0;
    std::size_t fim = limpo.size();
    while (inicio < fim && eh_espaco(limpo[inicio])) ++inicio;
    while (fim > inicio && eh_espaco(limpo[fim - 1])) --fim;
    // Measured after trimming, so white space at the ends never uses up the 300.
    if (fim - inicio > maximo_politica_troca) return std::unexpected(std::string(frase_politica_longa));
    return utf8(std::u32string_view(limpo).substr(inicio, fim - inicio));
}

bool foto_jpeg_valida(std::span<const std::uint8_t> b) {
    const std::size_t n = b.size();
    // The size test comes first and stops the rest, so even an empty span is never indexed.
    return n >= menor_foto && n <= maior_foto && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[n - 2] == 0xFF &&
           b[n - 1] == 0xD9;
}

}  // namespace balcora::dominio
