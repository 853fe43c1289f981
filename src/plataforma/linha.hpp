#pragma once
// Runs a function on a thread of its own with a given stack size and waits for it.
#include <cstddef>
#include <functional>

namespace balcora::plataforma {

// False when the thread could not be started.
bool executar_com_pilha(std::size_t bytes_pilha, const std::function<void()>& f);

// Runs a function on a thread of its own at a lower priority and waits for it;
// threads it starts inherit that priority. For long work beside the till (a
// backup's compression): the window and its page keep the CPU first. Runs it
// on the caller's thread when no thread can be started. What it throws is
// thrown again to the caller, as if it had run there.
void executar_em_segundo_plano(const std::function<void()>& f);

}  // namespace balcora::plataforma
