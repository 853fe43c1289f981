/*
 * Decides which operations each window may call and words the refusals. janela_pode answers from
 * the command table and the short lists below; construir_contexto also runs it over the whole
 * table at start-up.
 */
#include "app/janela_permissoes.hpp"

#include <algorithm>
#include <array>

#include "app/comandos.hpp"

namespace balcora::app {

namespace {

// The support window gets these commands by name, so a new table row stays closed to it until
// added here.
constexpr std::array<std::string_view, 3> COMANDOS_FAIXA = {"suporte_encerrar", "suporte_retirar_controle",
                                                           "suporte_situacao"};
constexpr std::array<std::string_view, 4> EVENTOS = {"plugin:event|emit", "plugin:event|emit_to",
                                                     "plugin:event|listen", "plugin:event|unlisten"};

template <std::size_t N>
bool contem(const std::array<std::string_view, N>& lista, std::string_view s) {
    return std::ranges::find(lista, s) != lista.end();
}

}  // namespace

bool janela_pode(std::string_view janela, std::string_view operacao) {
    // The main window may call whatever has a table row, so a new command needs no entry here.
    if (janela == JANELA_PRINCIPAL)
        return buscar_comando(operacao) != nullptr || contem(EVENTOS, operacao) ||
               operacao == "plugin:window|set_title" || operacao == "plugin:webview|print";
    if (janela == JANELA_SUPORTE)
        return contem(COMANDOS_FAIXA, operacao) || contem(EVENTOS, operacao) ||
               operacao == "plugin:window|start_dragging";
    // An unknown window name is refused everything.
    return false;
}

std::string recusa_acl(std::string_view operacao) {
    return "Command " + std::string(operacao) + " not allowed by ACL";
}

std::string recusa_desconhecido(std::string_view operacao) {
    return "Command " + std::string(operacao) + " not found";
}

}  // namespace balcora::app
