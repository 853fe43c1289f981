#pragma once
// The cloud area's part of the application state.
#include <optional>
#include <string>

#include "app/estado_base.hpp"
#include "app/protegido.hpp"

namespace balcora::app {

// The cloud account; it keeps its own lock inside (the cloud area fills it in).
struct EstadoConta {
    Protegido<std::optional<std::string>> sessao{std::string(FRASE_CONTA_INDISPONIVEL)};
};

}  // namespace balcora::app
