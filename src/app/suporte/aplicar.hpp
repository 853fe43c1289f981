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

// The banner window of a session in progress.
NovaJanela janela_faixa_suporte();

void aplicar_estado_suporte(Estado& estado);

// Ends the session here: `livre`, the state applied at once. The id of the
// session there was, or none.
std::optional<std::string> encerrar_localmente(Estado& estado);
// Ends the session for `por` ("cliente", "tecla de emergência"): ends it here
// and, when there was one, appends "suporte_encerrado".
void encerrar_suporte(Estado& estado, std::string_view por);

// Appends one audit record of remote support; the actor is the staff session's
// user, or "sem-login". The outcome is ignored.
void auditar_suporte(Estado& estado, std::string_view acao, const nlohmann::ordered_json& detalhe);

// Puts the desktop's services in the state (the window framework, the
// injector, the monitors, the global key), makes the emergency key end the
// session as a task of the runtime (or of `servicos.tarefa` when given), and
// starts the 5-second application.
void iniciar_suporte(const std::shared_ptr<Estado>& estado, Runtime& runtime, Janelas* janelas,
                     AmbienteSuporte servicos);

}  // namespace balcora::app
