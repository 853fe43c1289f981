#pragma once
// Runs a function on a thread of its own with a given stack size and waits for it.
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace balcora::plataforma {

// False when the thread could not be started.
bool executar_com_pilha(std::size_t bytes_pilha, const std::function<void()>& f);

// Runs a function on a thread of its own at a lower priority and waits for it;
// threads it starts inherit that priority. For long work beside the till (a
// backup, a year's report): the window and its page keep the CPU first. Runs
// it on the caller's thread when no thread can be started. What it throws is
// thrown again to the caller, as if it had run there.
void executar_em_segundo_plano(const std::function<void()>& f);

// The same, answering what `f` answers.
template <class F>
    requires(!std::is_void_v<std::invoke_result_t<F&>>)
std::invoke_result_t<F&> executar_em_segundo_plano(F&& f) {
    std::optional<std::invoke_result_t<F&>> r;
    executar_em_segundo_plano(std::function<void()>([&] { r.emplace(f()); }));
    return std::move(*r);
}

}  // namespace balcora::plataforma
