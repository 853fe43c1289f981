#pragma once
// The visible consequences of the support state, made in one place: the
// banner window exists while a session is in progress and connected, the
// emergency key is held from the acceptance to the end, input held by the
// attendant is released whenever control is not on, and the windows hear
// "suporte-mudou" when the situation changed.
// Every command that changes the state applies it at once; a background task
// applies it every 5 seconds so that the time limits show without a command.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/janelas.hpp"
#include "app/suporte/estado_suporte.hpp"

namespace balcora::app {

class Runtime;
struct Estado;

inline constexpr std::string_view EVENTO_SUPORTE_MUDOU = "suporte-mudou";
// Told to the windows just before the emergency key ends a session, so that
// the notice says why.
inline constexpr std::string_view EVENTO_SUPORTE_EMERGENCIA = "suporte-emergencia";
inline constexpr std::string_view POR_CLIENTE = "cliente";
inline constexpr std::string_view POR_TECLA_EMERGENCIA = "tecla de emergência";
inline constexpr std::string_view POR_FIM_DO_PROGRAMA = "fim do programa";
// The user of the records of what the attendant did here; no login has spaces.
inline constexpr std::string_view USUARIO_ATENDENTE = "atendente do suporte";

// The banner window of a session in progress.
NovaJanela janela_faixa_suporte();

void aplicar_estado_suporte(Estado& estado);

// Ends the session here (with `so`, only when the open session is that
// one): `livre`, the state applied at once. The id of the session ended, or none.
std::optional<std::string> encerrar_localmente(Estado& estado, const std::optional<std::string>& so = std::nullopt);
// Ends the session for `por` ("cliente", "tecla de emergência", the
// sharing's end "atendente" or "conexao", "fim do programa"): ends it here
// and, when there was one, tells the cloud and appends "suporte_encerrado".
// Every ending goes through here. With `so`, a session other than that one is left alone.
void encerrar_suporte(Estado& estado, std::string_view por, const std::optional<std::string>& so = std::nullopt);
// The program is ending: the session ends for "fim do programa", and its
// sharing has told the attendant "fim" and gone before this returns (within
// the sharing process's deadline).
void encerrar_suporte_ao_sair(Estado& estado);

// Appends one audit record of remote support; the actor is the staff session's
// user, or "sem-login". The outcome is ignored.
// In the name of the staff session's user, or of the attendant when
// `pelo_atendente` (what the attendant did with this computer's mouse and keyboard).
void auditar_suporte(Estado& estado, std::string_view acao, const nlohmann::ordered_json& detalhe,
                     bool pelo_atendente = false);

// Puts the desktop's services in the state (the window framework, the
// injector, the monitors, the global key), makes the emergency key end the
// session as a task of the runtime (or of `servicos.tarefa` when given),
// starts the 5-second application, and ends in the cloud, as such a task,
// the sessions an earlier run left open there.
void iniciar_suporte(const std::shared_ptr<Estado>& estado, Runtime& runtime, Janelas* janelas,
                     AmbienteSuporte servicos);

}  // namespace balcora::app
