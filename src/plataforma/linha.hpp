#pragma once
// Runs a function on a thread of its own with a given stack size and waits for it.
#include <cstddef>
#include <functional>

namespace balcora::plataforma {

// False when the thread could not be started.
bool executar_com_pilha(std::size_t bytes_pilha, const std::function<void()>& f);

}  // namespace balcora::plataforma
