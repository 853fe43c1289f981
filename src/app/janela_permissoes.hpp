#pragma once
// Which window may call which command or framework operation. The check runs
// before any command code; a refusal is the framework's own text, not one of
// the program's sentences.
#include <string>
#include <string_view>

namespace balcora::app {

inline constexpr std::string_view JANELA_PRINCIPAL = "main";
inline constexpr std::string_view JANELA_SUPORTE = "suporte-faixa";
inline constexpr std::string_view JANELA_CAPTCHA = "captcha";

// Commands are the table's names; the framework operations are written
// "plugin:event|emit", "plugin:window|set_title" and so on. Any other window
// may call nothing.
bool janela_pode(std::string_view janela, std::string_view operacao);

// "Command " + name + " not allowed by ACL".
std::string recusa_acl(std::string_view operacao);
// "Command " + name + " not found".
std::string recusa_desconhecido(std::string_view operacao);

}  // namespace balcora::app
