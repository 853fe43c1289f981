#pragma once
// The permissions and profiles live with the people rules in the domain layer;
// the application names them here so command modules can say `Permissao::vender`
// without reaching into the domain namespace every time.
#include <optional>
#include <string_view>

#include "dominio/pessoas.hpp"

namespace balcora::app {

using dominio::Perfil;
using dominio::Permissao;

inline std::string_view nome(Permissao p) { return dominio::nome_permissao(p); }
inline std::optional<Permissao> permissao_de_nome(std::string_view n) { return dominio::permissao_de_texto(n); }
inline std::string_view nome(Perfil p) { return dominio::nome_perfil(p); }
inline std::optional<Perfil> perfil_de_nome(std::string_view n) { return dominio::perfil_de_texto(n); }

}  // namespace balcora::app
