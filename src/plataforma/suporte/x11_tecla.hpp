#pragma once
// Ctrl+Alt+F12 taken for the whole X11 desktop: a thread of its own, on a
// display connection of its own, grabs the combination on the root window
// (with every combination of the lock modifiers, so Caps Lock or Num Lock on
// does not hide it) and also watches the raw key events, which arrive even
// where the keymap gives the combination to the X server itself (switching
// to a text console). A grab that another program already holds makes the
// key unavailable.
#include <chrono>

#include "plataforma/suporte/tecla_global.hpp"

namespace balcora::plataforma {

class TeclaX11 final : public TeclaGlobal {
public:
    // How long `registrar` waits for the display to answer.
    explicit TeclaX11(std::chrono::milliseconds prazo = std::chrono::seconds(5)) : prazo_(prazo) {}
    std::unique_ptr<Registro> registrar(std::function<void()> ao_apertar) override;

private:
    std::chrono::milliseconds prazo_;
};

}  // namespace balcora::plataforma
