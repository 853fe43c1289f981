#pragma once
// The support session's rules: its time limits on the monotonic clock, the
// admission of remote input, the snapshot the interface reads, and every
// change of phase. The functions that take a SessaoSuporte run under its lock,
// held by the caller (travar_sessao); those that take EstadoSuporte take the
// lock themselves.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/suporte/estado_suporte.hpp"

namespace balcora::app {

inline constexpr std::chrono::seconds PRAZO_INICIO{240};     // from acceptance to the session's start
inline constexpr std::chrono::seconds DURACAO_MAXIMA{3600};  // of a session in progress
inline constexpr std::chrono::seconds PRAZO_CONTATO{45};     // without contact, control is dropped
inline constexpr std::size_t ENTRADAS_POR_SEGUNDO = 240;

enum class ErroSuporte { pedido_indisponivel, sessao_aberta, sem_sessao, tela_inteira };
std::string frase_suporte(ErroSuporte e);

// The session lock. A holder that failed while holding it leaves the session
// reset to `livre` for the next taker (the request seen and the recent inputs
// stay), so the support state never stays unusable.
Protegido<SessaoSuporte>::Acesso travar_sessao(EstadoSuporte& s);

// ---- Under the session lock ---------------------------------------------------
// Applies the time limits (silently: no cloud, no audit).
void expirar_suporte(SessaoSuporte& s, Instante agora);
// The limits, then the snapshot without `teclaEmergencia`.
SituacaoSuporte situacao_da_sessao(SessaoSuporte& s, Instante agora);
// The limits, then one remote event admitted (at most 240 in any second, only
// with control on a shared monitor): the monitor, or none.
std::optional<MonitorCompartilhado> admitir(SessaoSuporte& s, Instante agora);
// The id of the accepted or running session.
std::optional<std::string> atendimento_da_sessao(const SessaoSuporte& s);
// `livre`, and the id of the session there was.
std::optional<std::string> tomar_atendimento(SessaoSuporte& s);
// The attendant of the pending request `id`, when no session is open.
std::expected<std::string, ErroSuporte> conferir_pedido(const SessaoSuporte& s, std::string_view id);
// The cloud confirmed the acceptance: `aceito` from now, no monitor yet.
void aceitar_atendimento(SessaoSuporte& s, std::string id, std::string atendente, Instante agora,
                         ServidoresIce ice = {});
// The cloud's status of session `id` ("aceito", "em_andamento", or a final
// one); nothing changes when the session is another one or none.
void aplicar_status_da_nuvem(SessaoSuporte& s, std::string_view id, std::string_view status, Instante agora);
// The shared monitor (or none); in progress, a changed monitor drops control.
std::expected<void, ErroSuporte> guardar_monitor(SessaoSuporte& s, const std::optional<MonitorCompartilhado>& monitor);
// Control off (no limits applied); whether it was on.
bool desligar_controle(SessaoSuporte& s);
// The limits, then control on for session `id` in progress on a whole monitor.
std::expected<void, ErroSuporte> ligar_controle(SessaoSuporte& s, std::string_view id, Instante agora);

// ---- Taking the locks ---------------------------------------------------------
// The snapshot with `teclaEmergencia` (false when its record cannot be read).
SituacaoSuporte situacao_suporte(EstadoSuporte& s, Instante agora);
std::optional<MonitorCompartilhado> admitir_entrada(EstadoSuporte& s, Instante agora);
// The limits, then whether the attendant may use mouse and keyboard now.
bool controle_ativo(EstadoSuporte& s, Instante agora);
// The id of the accepted or running session.
std::optional<std::string> atendimento_atual(EstadoSuporte& s);
std::expected<void, ErroSuporte> conceder_controle(EstadoSuporte& s, std::string_view id, Instante agora);

}  // namespace balcora::app
