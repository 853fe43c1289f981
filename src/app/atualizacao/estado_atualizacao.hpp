#pragma once
// The update area's part of the application state.
#include <optional>
#include <string>

#include "app/estado_base.hpp"

namespace balcora::app {

// The release found by the last update check, and whether an installation runs.
struct EstadoAtualizacao {
    std::optional<std::string> versao_encontrada;
    bool instalando = false;
};

}  // namespace balcora::app
