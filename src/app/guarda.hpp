#pragma once
// The two guards a command passes before its own logic: a staff session that
// is not idle beyond the time-out, holding the permission, on a computer that
// is not a station (except for the manager area and the network settings).
// Each answers the guard copy of the session or the refusal sentence.
#include <expected>
#include <string>

#include "app/estado_base.hpp"
#include "app/permissao.hpp"
#include "app/sessao.hpp"

namespace balcora::app {

using ResultadoGuarda = std::expected<CopiaSessao, std::string>;

ResultadoGuarda exigir_sessao(Estado& estado, Permissao permissao);

// A station keeps no catalogue of its own (the store's data stay on the
// server): a read of it there is refused with the station's sentence rather
// than answered with the empty local tables.
std::expected<void, std::string> exigir_fora_da_estacao(Estado& estado);
// The guard of the commands that change stored data; the same checks.
ResultadoGuarda exigir_escrita(Estado& estado, Permissao permissao);

// The gate of the owner-only cloud commands: while the store has no user at all
// (a new or formatted computer) they run without a session; once any user
// exists, deactivated ones included, only an owner's session holding
// `configurar_loja` passes. Answers the actor: the owner's login, or
// "instalacao" before the first user.
std::expected<std::string, std::string> exigir_dono_se_houver_usuarios(Estado& estado);

}  // namespace balcora::app
