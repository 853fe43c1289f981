#pragma once
// Signing in to the owner's cloud account with a code sent over WhatsApp,
// after the security confirmation window hands back its token.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "app/janelas.hpp"
#include "app/nuvem/estado_conta.hpp"
#include "dados/pool.hpp"

namespace balcora::app {

inline constexpr std::string_view ROTULO_CAPTCHA = "captcha";
inline constexpr std::chrono::seconds PRAZO_CONFIRMACAO{180};

// The token; none when the confirmation is not in use (a base that is not
// HTTPS, or a host without a screen); or the refusal sentence.
std::expected<std::optional<std::string>, std::string> abrir_confirmacao(
    Janelas& janelas, const EstadoConta& conta, std::chrono::steady_clock::duration prazo = PRAZO_CONFIRMACAO);

// Asks the cloud to send the code to the phone (any form of a Brazilian mobile number).
std::expected<void, std::string> pedir_codigo(const std::optional<std::string>& token, EstadoConta& conta,
                                              const std::string& celular);

struct FalhaCodigo {
    std::string frase;
    bool recusado = false;  // the cloud answered that the code is wrong or expired
};
// Checks the code with the cloud; the new session is then this account's, kept and saved.
std::expected<void, FalhaCodigo> confirmar_codigo(EstadoConta& conta, dados::Pool& pool, const std::string& celular,
                                                  const std::string& codigo);

}  // namespace balcora::app
