#pragma once
// Synthesized mouse and keyboard input as remote support produces it, and the
// service that delivers it to this computer's desktop. Positions are absolute
// over the whole virtual desktop (0 … 65535 on each axis), wheel movement is
// counted in units of 120 a notch, and keys are set-1 scan codes of the
// standard PC keyboard; each desktop's service turns them into its own events.
#include <cstdint>
#include <span>

namespace balcora::plataforma {

inline constexpr std::uint32_t MOUSE_MOVER = 0x0001;
inline constexpr std::uint32_t MOUSE_ESQUERDO_DESCE = 0x0002;
inline constexpr std::uint32_t MOUSE_ESQUERDO_SOBE = 0x0004;
inline constexpr std::uint32_t MOUSE_DIREITO_DESCE = 0x0008;
inline constexpr std::uint32_t MOUSE_DIREITO_SOBE = 0x0010;
inline constexpr std::uint32_t MOUSE_MEIO_DESCE = 0x0020;
inline constexpr std::uint32_t MOUSE_MEIO_SOBE = 0x0040;
inline constexpr std::uint32_t MOUSE_RODA = 0x0800;
inline constexpr std::uint32_t MOUSE_RODA_HORIZONTAL = 0x1000;
inline constexpr std::uint32_t MOUSE_AREA_VIRTUAL = 0x4000;
inline constexpr std::uint32_t MOUSE_ABSOLUTO = 0x8000;

inline constexpr std::uint32_t TECLA_ESTENDIDA = 0x0001;
inline constexpr std::uint32_t TECLA_SOBE = 0x0002;
inline constexpr std::uint32_t TECLA_POR_SCAN = 0x0008;

struct EntradaSintetica {
    enum class Tipo : std::uint8_t { mouse, teclado };
    Tipo tipo = Tipo::mouse;
    std::int32_t dx = 0, dy = 0;  // mouse, with MOUSE_ABSOLUTO: 0 … 65535
    std::int32_t dados = 0;       // mouse: wheel units (positive: away from the user, or to the right)
    std::uint32_t flags = 0;
    std::uint16_t scan = 0;  // keyboard

    bool operator==(const EntradaSintetica&) const = default;
};

// The virtual desktop: every monitor's rectangle lies inside it.
struct AreaVirtual {
    std::int32_t esquerda = 0, topo = 0, largura = 0, altura = 0;
};

class InjetorEntrada {
public:
    virtual ~InjetorEntrada() = default;
    // All zero when no desktop can be reached.
    virtual AreaVirtual area_virtual() = 0;
    // Delivers the inputs in order, as one batch; failures are not reported.
    virtual void enviar(std::span<const EntradaSintetica> entradas) = 0;
};

}  // namespace balcora::plataforma
