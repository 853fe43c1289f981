#pragma once
// The update area's part of the application state.
#include <optional>
#include <string>

#include "app/estado_base.hpp"

namespace balcora::app {

// A newer release found by a check.
struct AtualizacaoDisponivel {
    std::string versao;
    std::string notas;  // at most 2000 characters
    bool obrigatoria = false;
    bool operator==(const AtualizacaoDisponivel&) const = default;
};

// The release found by the last successful check, and whether an installation runs.
struct EstadoAtualizacao {
    std::optional<AtualizacaoDisponivel> disponivel;
    bool instalando = false;
};

}  // namespace balcora::app
