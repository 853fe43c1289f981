// The staff session's commands, the idle time-out and the audit-chain check.
#include "app/comandos.hpp"
#include "app/gestao.hpp"

namespace balcora::app {

void registrar_comandos_gestao(Comandos& c) {
    c.implementar("gestao_entrar", gestao_entrar);
    c.implementar("gestao_situacao", gestao_situacao);
    c.implementar("gestao_sair", gestao_sair);
    c.implementar("sessao_tempo", sessao_tempo);
    c.implementar("sessao_definir_tempo", sessao_definir_tempo);
    c.implementar("auditoria_conferir", auditoria_conferir);
}

}  // namespace balcora::app
