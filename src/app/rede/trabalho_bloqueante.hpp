#pragma once
// The network commands' slow work (a browse, a child process) runs on the
// blocking pool while the command waits; none when that job ended abnormally.
#include "app/backup/backup_app.hpp"
#include "app/comandos.hpp"

namespace balcora::app {

template <class F>
auto trabalho_bloqueante(const Chamada& ch, F&& f) -> std::optional<std::invoke_result_t<F>> {
    if (ch.origem) return no_bloqueio(ch.origem->app.runtime, std::forward<F>(f));
    return f();
}

}  // namespace balcora::app
