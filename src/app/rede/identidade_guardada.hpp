#pragma once
// This computer's network identity between its stored form (the key sealed
// in the vault) and its opened form (the plain PKCS#8 key).
#include <expected>
#include <string>

#include "cofre/cofre.hpp"
#include "dados/rede/rede.hpp"
#include "rede/identidade.hpp"

namespace balcora::app {

inline constexpr std::string_view FRASE_CHAVE_REDE_NAO_ABRE =
    "A chave de rede deste computador não abre aqui (o banco veio de outro computador?). Faça o pareamento de novo.";
inline constexpr std::string_view FRASE_COFRE_NAO_GUARDA = "Não foi possível guardar o segredo no cofre deste computador.";

std::expected<rede::IdentidadeRede, std::string> abrir_identidade_rede(cofre::Cofre& cofre,
                                                                       const dados::IdentidadeRede& guardada);
std::expected<dados::IdentidadeRede, std::string> guardar_identidade_rede(cofre::Cofre& cofre,
                                                                          const rede::IdentidadeRede& aberta);

}  // namespace balcora::app
