#pragma once
// The backup area's part of the application state.
#include <optional>
#include <string>

#include "app/estado_base.hpp"

namespace balcora::app {

// The automatic backup's status: whether one is running, the last error and the last notice.
struct SituacaoBackup {
    bool em_andamento = false;
    std::optional<std::string> erro;
    std::optional<std::string> aviso;
    // This start found a restore pending but left it waiting: another program
    // had the store open.
    bool restauracao_esperando = false;
};

}  // namespace balcora::app
