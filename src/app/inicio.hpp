#pragma once
// Process start-up shared by every front end (the desktop window, the
// headless command host): environment hardening, the application context
// built on a thread with a large stack, the setup sequence, then the front
// end's own loop with the dispatcher.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/despachante.hpp"
#include "app/janelas.hpp"

namespace balcora::plataforma {
class AbridorExterno;
}

namespace balcora::app {

inline constexpr std::size_t PILHA_CONTEXTO = 8 * 1024 * 1024;
inline constexpr int SAIDA_FALHA_CONTEXTO = 101;

// Checks the built-in configuration the program hands to its front end: the
// command table ordered and complete, every command in the main window's permissions.
std::expected<void, std::string> construir_contexto();

// Runs the whole start; `laco` is the front end's loop and gives the exit code.
using Laco = std::function<int(Despachante& despachante)>;
int executar(int argc, char** argv, Janelas& janelas, plataforma::AbridorExterno& abridor, const Laco& laco);

}  // namespace balcora::app
