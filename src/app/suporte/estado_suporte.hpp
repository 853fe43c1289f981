#pragma once
// The remote-support area's part of the application state.
#include <cstdint>

#include "app/estado_base.hpp"
#include "app/protegido.hpp"

namespace balcora::app {

// Remote support; its records keep locks of their own inside (the support area fills it in).
struct EstadoSuporte {
    Protegido<std::uint8_t> fase{std::string(FRASE_SUPORTE_INDISPONIVEL)};
};

}  // namespace balcora::app
