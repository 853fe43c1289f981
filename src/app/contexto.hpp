#pragma once
// The program's identity and the settings built into it.
#include <string_view>

namespace balcora::app::contexto {

inline constexpr std::string_view NOME_PRODUTO = "Balcora";
inline constexpr std::string_view VERSAO = "1.2.1";
// Also the name of the data folder under the user's data folder.
inline constexpr std::string_view IDENTIFICADOR = "org.pellmar.balcora";

// External addresses the interface may ask the program to open.
inline constexpr std::string_view HOST_CHAT_CURTO = "wa.me";
inline constexpr std::string_view HOST_CHAT_API = "api.whatsapp.com";
inline constexpr std::string_view EMAIL_CONTATO = "contato@pellmar.com.br";
inline constexpr std::string_view TELEFONE_SUPORTE = "(11) 94000-1234";

}  // namespace balcora::app::contexto
