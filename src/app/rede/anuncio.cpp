/*
 * Builds the names and TXT entries for a server's announcement from plain values; registering them
 * is left to an Anunciante.
 */
#include "app/rede/anuncio.hpp"

#include "integracoes/limpar_texto.hpp"

namespace balcora::app {

DadosAnuncio montar_anuncio(std::string_view computador, std::string_view nome_servidor, std::uint16_t porta) {
    const auto pc = integracoes::limpar_texto(computador, 40);
    std::string host = pc;
    // Lowercases ASCII letters only: "CAIXA-01" gives host "caixa-01.local.", while the instance
    // keeps its capitals.
    for (auto& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    DadosAnuncio d;
    d.instancia = "Balcora " + pc;
    d.tipo = std::string(TIPO_SERVICO);
    d.host = host + ".local.";
    d.porta = porta;
    d.txt = {{"loja", integracoes::limpar_texto(nome_servidor, 60)}, {"pc", pc}, {"v", "1"}};
    return d;
}

}  // namespace balcora::app
