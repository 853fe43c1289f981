#pragma once
// A row of `usuarios` as the seal reads it back.
#include <cstdint>
#include <optional>
#include <string>

namespace balcora::dados {

struct LinhaUsuario {
    std::int64_t id = 0;
    std::string login;
    std::string perfil;  // as stored
    std::string senha_hash;
    bool ativo = true;
    std::optional<std::string> selo;
    std::optional<std::string> permissoes;  // the stored JSON text, unparsed
    std::optional<std::int64_t> vendedor_id;
};

}  // namespace balcora::dados
