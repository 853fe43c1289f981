// The users' seal status for the manager area's warning.
#include "app/comandos.hpp"
#include "app/selo_app.hpp"

namespace balcora::app {

void registrar_comandos_selo(Comandos& c) { c.implementar("selo_situacao", selo_situacao); }

}  // namespace balcora::app
