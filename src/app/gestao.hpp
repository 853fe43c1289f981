#pragma once
// The staff session's commands, the idle time-out settings and the audit-chain check.
#include <cstdint>

#include "app/comandos.hpp"
#include "app/estado_base.hpp"

namespace balcora::app {

Retorno<> gestao_entrar(const Chamada& ch, const std::string& login, const std::string& senha);
// The open session's answer, or null (also after an expiry); counts as activity.
Retorno<> gestao_situacao(const Chamada& ch);
Retorno<void> gestao_sair(const Chamada& ch);

// The stored idle minutes (0 is never).
Retorno<std::uint32_t> sessao_tempo(const Chamada& ch);
// Owner only; 0 to 480 minutes, applied at once to the open session too.
Retorno<void> sessao_definir_tempo(const Chamada& ch, std::uint32_t minutos);

// Null when the audit chain is whole (or the profile does not take part),
// otherwise the id of the first record that breaks it.
Retorno<std::optional<std::int64_t>> auditoria_conferir(const Chamada& ch);

// The same behind their table rows' guards, for callers outside the dispatcher.
Resposta gestao_entrar(Estado& estado, const std::string& login, const std::string& senha);
Resposta gestao_situacao(Estado& estado);
Resposta gestao_sair(Estado& estado);
Resposta sessao_tempo(Estado& estado);
Resposta sessao_definir_tempo(Estado& estado, std::uint32_t minutos);
Resposta auditoria_conferir(Estado& estado);

}  // namespace balcora::app
