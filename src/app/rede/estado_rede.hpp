#pragma once
// The network area's part of the application state.
#include <cstdint>

#include "app/estado_base.hpp"

namespace balcora::app {

// The network state. The network area adds the running server, the
// synchronisation loop, the pairing code and its pending pairings, contact
// times and the network warning.
struct EstadoRede {
    std::uint8_t papel = static_cast<std::uint8_t>(Papel::sozinho);
};

}  // namespace balcora::app
