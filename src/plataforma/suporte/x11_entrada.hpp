#pragma once
// Synthesized input on an X11 desktop through the X Test extension, on a
// display connection of its own opened at first use.
#include <cstdint>
#include <mutex>
#include <optional>

#include "plataforma/suporte/entrada_sintetica.hpp"

typedef struct _XDisplay Display;

namespace balcora::plataforma {

// The X keycode of a set-1 scan code (the evdev numbering every current X
// server uses: the kernel's key number plus 8).
std::optional<std::uint8_t> tecla_x_do_scan(std::uint16_t scan, bool estendida);

// The pixel of an absolute position (0 … 65535) on an axis of `tamanho` pixels from `origem`.
std::int32_t pixel_do_absoluto(std::int32_t absoluto, std::int32_t origem, std::int32_t tamanho);

// Wheel units to whole notches; what is left of a notch waits for the next movement.
class AcumuladorRoda {
public:
    std::int32_t passos(std::int32_t unidades);

private:
    std::int32_t resto_ = 0;
};

class InjetorX11 final : public InjetorEntrada {
public:
    InjetorX11() = default;
    ~InjetorX11() override;

    AreaVirtual area_virtual() override;
    void enviar(std::span<const EntradaSintetica> entradas) override;

private:
    Display* conexao();  // with the lock held

    std::mutex m_;
    Display* d_ = nullptr;
    AcumuladorRoda vertical_, horizontal_;
};

}  // namespace balcora::plataforma
