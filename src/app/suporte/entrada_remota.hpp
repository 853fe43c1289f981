#pragma once
// The attendant's input events as they arrive (one small JSON message each):
// the strict reading and checking of a message, the physical key table, and
// the placing of a position on the shared monitor inside the virtual desktop.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/suporte/estado_suporte.hpp"
#include "plataforma/suporte/entrada_sintetica.hpp"

namespace balcora::app {

inline constexpr std::size_t TAMANHO_MAXIMO_ENTRADA = 512;  // bytes of UTF-8
inline constexpr double RODA_MAXIMA_LIDA = 120000;
inline constexpr std::int32_t RODA_MAXIMA = 1200;

struct MoverMouse {
    double x = 0, y = 0;
};
struct BotaoMouse {
    double x = 0, y = 0;
    std::uint8_t botao = 0;  // 0 left, 1 middle, 2 right
    bool apertar = false;
};
struct RodaMouse {
    double x = 0, y = 0;
    std::int32_t dx = 0, dy = 0;  // wheel units, already limited and rounded
};
struct TeclaRemota {
    TeclaPresa tecla;
    bool apertar = false;
};
using EventoRemoto = std::variant<MoverMouse, BotaoMouse, RodaMouse, TeclaRemota>;

// A message read and checked, or none when it is too long, unreadable or
// invalid (such a message never reaches admission).
std::optional<EventoRemoto> ler_evento_remoto(std::string_view mensagem);

// The scan code (set 1) and extended flag of a UI Events `code` value, compared exactly.
std::optional<TeclaPresa> scan_da_tecla(std::string_view code);

// Fractions of the shared monitor to the absolute pair (0 … 65535) over the
// virtual desktop, or none when the point cannot be placed.
std::optional<std::pair<std::int32_t, std::int32_t>> mapear_coordenadas(double x, double y,
                                                                       const MonitorCompartilhado& monitor,
                                                                       const plataforma::AreaVirtual& area);

}  // namespace balcora::app
