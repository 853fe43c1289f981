// The users' commands and the first-run owner.
#include "app/comandos.hpp"
#include "app/usuarios.hpp"

namespace balcora::app {

// The dispatcher finds a command by its exact name, so changing a text here cuts off the callers
// that still send the old one.
void registrar_comandos_usuarios(Comandos& c) {
    c.implementar("usuarios_criar", usuarios_criar);
    c.implementar("usuarios_alterar", usuarios_alterar);
    c.implementar("usuarios_redefinir_senha", usuarios_redefinir_senha);
    c.implementar("usuarios_listar", usuarios_listar);
    c.implementar("instalacao_precisa_dono", instalacao_precisa_dono);
    c.implementar("instalacao_criar_dono", instalacao_criar_dono);
}

}  // namespace balcora::app
