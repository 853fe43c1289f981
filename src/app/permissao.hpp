#pragma once
// The fifteen permissions and the four profiles. The code is the position in
// the list; the name is the only text form (JSON, the stored list, the session
// answer), compared exactly. They are the domain's own types, so the
// application and the rules of effective permissions share one enumeration.
#include <optional>
#include <string_view>

#include "dominio/pessoas.hpp"

namespace balcora::app {

using Permissao = dominio::Permissao;
using Perfil = dominio::Perfil;

inline std::string_view nome(Permissao p) { return dominio::nome_permissao(p); }
inline std::optional<Permissao> permissao_de_nome(std::string_view n) { return dominio::permissao_de_texto(n); }
inline std::string_view nome(Perfil p) { return dominio::nome_perfil(p); }
inline std::optional<Perfil> perfil_de_nome(std::string_view n) { return dominio::perfil_de_texto(n); }

}  // namespace balcora::app
