#pragma once
// The stored JSON texts of the issuer and of the tax profiles: read back for
// the sale, the screen and the saves (a key repeated in a stored text is
// refused, an unknown one skipped), and written compact with the keys in the
// records' order.
#include <expected>
#include <string>
#include <string_view>

#include "dominio/fiscal.hpp"

namespace balcora::app {

inline constexpr std::string_view frase_emitente_ilegivel = "Configuração fiscal gravada está ilegível. Salve de novo.";
inline constexpr std::string_view frase_perfil_ilegivel = "Perfil de tributação ilegível. Salve de novo.";

std::expected<dominio::Emitente, std::string> ler_emitente(std::string_view texto);
std::expected<dominio::PerfilTributario, std::string> ler_perfil_tributario(std::string_view texto);

// The compact texts; "Não foi possível gravar." when a text field is not valid UTF-8.
std::expected<std::string, std::string> escrever_emitente(const dominio::Emitente& emitente);
std::expected<std::string, std::string> escrever_perfil_tributario(const dominio::PerfilTributario& perfil);

}  // namespace balcora::app
