#pragma once
// The staff session's commands, the idle time-out settings and the audit-chain check.
#include <cstdint>

#include "app/comandos.hpp"
#include "app/estado.hpp"

namespace balcora::app {

Resposta gestao_entrar(Estado& estado, const std::string& login, const std::string& senha);
// The open session's answer, or null (also after an expiry); counts as activity.
Resposta gestao_situacao(Estado& estado);
Resposta gestao_sair(Estado& estado);

// The stored idle minutes (0 is never).
Resposta sessao_tempo(Estado& estado);
// Owner only; 0 to 480 minutes, applied at once to the open session too.
Resposta sessao_definir_tempo(Estado& estado, std::uint32_t minutos);

// Null when the audit chain is whole (or the profile does not take part),
// otherwise the id of the first record that breaks it.
Resposta auditoria_conferir(Estado& estado);

}  // namespace balcora::app
