#pragma once
// Which kind of graphical session this program runs in. Remote support
// captures and drives the screen through X11; a Wayland session (even with
// X11 programs running inside it) gives neither the picture nor the input.
#include <string_view>

namespace balcora::plataforma {

// `ler` reads one environment variable (std::getenv, or a test's table).
template <class Ler>
bool sessao_wayland(Ler&& ler) {
    const char* tipo = ler("XDG_SESSION_TYPE");
    const char* wayland = ler("WAYLAND_DISPLAY");
    return (tipo && std::string_view(tipo) == "wayland") || (wayland && *wayland);
}

}  // namespace balcora::plataforma
