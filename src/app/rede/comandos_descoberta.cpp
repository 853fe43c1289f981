// Looking for the store servers announced on the local network.
#include "app/comandos.hpp"
#include "app/rede/descoberta.hpp"
#include "app/rede/servicos_rede.hpp"
#include "app/rede/trabalho_bloqueante.hpp"

namespace balcora::app {

namespace {

Retorno<std::vector<LojaEncontrada>> rede_procurar(const Chamada& ch) {
    auto navegador = ch.estado.servicos_rede->navegador;
    // The lambda captures its own copy of the handle, so it refers to nothing in this frame.
    auto r = trabalho_bloqueante(ch, [navegador] { return procurar_servidores(*navegador); });
    // Two layers can fail: the outer when the work gives no result, the inner with the search's
    // own network error.
    if (!r) return std::unexpected(Falha(FRASE_REDE_INDISPONIVEL));
    if (!*r) return std::unexpected(Falha(rede::mensagem(r->error())));
    return std::move(**r);
}

}  // namespace

void registrar_comandos_descoberta(Comandos& c) { c.implementar("rede_procurar", rede_procurar); }

}  // namespace balcora::app
