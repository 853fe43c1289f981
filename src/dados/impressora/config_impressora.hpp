#pragma once
// The printer settings of each computer: one JSON document per computer name.
#include <optional>
#include <string>
#include <string_view>

#include "dados/sqlite.hpp"

namespace balcora::dados {

// The stored document of the computer; none when it never saved settings. A value that is not
// text is a decoding failure.
Resultado<std::optional<std::string>> ler_config_impressora_gravada(const Conexao& c, std::string_view computador);
// One statement: the computer's row is created or its document and time replaced.
Resultado<void> gravar_config_impressora(const Conexao& c, std::string_view computador, std::string_view json);

}  // namespace balcora::dados
