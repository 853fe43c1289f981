/*
 * Decodes the text, drops control characters and re-encodes the rest, testing the limit before
 * each character so that a `maximo` of zero yields an empty string.
 */
#include "integracoes/limpar_texto.hpp"

#include "dominio/texto.hpp"

namespace balcora::integracoes {

std::string limpar_texto(std::string_view texto, std::size_t maximo) {
    std::string saida;
    std::size_t guardados = 0;
    for (char32_t c : dominio::caracteres(texto)) {
        if (guardados == maximo) break;
        if (dominio::eh_controle(c)) continue;
        dominio::acrescentar_utf8(saida, c);
        ++guardados;
    }
    return saida;
}

}  // namespace balcora::integracoes
