#pragma once
// The screen shared natively: one sharing process per session, started on
// the user's chosen monitor with the servers the acceptance gave, its offer
// handed to the cloud, the attendant's answer passed in when the cloud has
// it, the data channel's input injected here and its other news told to the
// windows as "suporte-compartilhamento". Any end of the session ends the
// process; an end the process sees (the attendant, the connection), and a
// process that fails or misbehaves, is told to the windows (whose controller
// shows its notice) and ends the session.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/comandos.hpp"
#include "app/suporte/estado_suporte.hpp"

namespace balcora::app {

struct Estado;

inline constexpr std::string_view EVENTO_COMPARTILHAMENTO = "suporte-compartilhamento";
inline constexpr std::string_view FRASE_SEM_XORG =
    "O suporte remoto precisa da sessão \"Xorg\" do computador: nesta sessão a tela não pode ser mostrada nem "
    "usada de longe. Saia da sessão, escolha \"Xorg\" na tela de entrada e peça ao atendente para pedir de novo.";
inline constexpr std::string_view FRASE_PREPARAR =
    "Não foi possível preparar o compartilhamento da tela. Tente de novo.";

// The servers of `suporte_aceitar` (the cleaned list it answers) for the sharing process.
ServidoresIce converter_servidores_ice(const nlohmann::json& servidores);

// A monitor the user may choose to share; `indice` is its place in the
// desktop's own order (display number n of a "screen:n:…" label).
struct MonitorParaEscolha {
    std::uint32_t indice = 0;
    std::string nome;
    std::int32_t x = 0, y = 0, largura = 0, altura = 0;
    bool principal = false;
};
inline auto descrever(dominio::registro::De<MonitorParaEscolha>) {
    namespace r = dominio::registro;
    using M = MonitorParaEscolha;
    return r::estrito("MonitorParaEscolha", r::campo("indice", &M::indice), r::campo("nome", &M::nome),
                      r::campo("x", &M::x), r::campo("y", &M::y), r::campo("largura", &M::largura),
                      r::campo("altura", &M::altura), r::campo("principal", &M::principal));
}

// The picture being sent, in pixels.
struct RespostaCompartilhar {
    std::int32_t largura = 0, altura = 0;
};
inline auto descrever(dominio::registro::De<RespostaCompartilhar>) {
    namespace r = dominio::registro;
    return r::estrito("RespostaCompartilhar", r::campo("largura", &RespostaCompartilhar::largura),
                      r::campo("altura", &RespostaCompartilhar::altura));
}

// What a text received on the data channel asks for (none: ignored).
enum class ClasseMensagem { entrada, pedir_controle, soltar_controle, fim };
std::optional<ClasseMensagem> classificar_mensagem(std::string_view texto);

// One sharing process and what it said.
struct Compartilhamento {
    std::string id;  // the session's
    std::int32_t largura = 0, altura = 0;
    std::mutex m;
    std::condition_variable mudou;
    std::optional<std::string> oferta;
    std::optional<std::string> falha;  // before the offer: why it could not start
    bool resposta = false;             // the answer was passed in
    bool aberto = false;               // the data channel is open
    bool terminado = false;            // nothing more is reported
    std::unique_ptr<plataforma::ProcessoLinhas> processo;
};

// The sharing program beside this one (balcora-compartilhador), started
// with this process's environment; none when it is not there.
std::function<std::unique_ptr<plataforma::ProcessoLinhas>(plataforma::ProcessoLinhas::AoLer)> compartilhador_ao_lado();

// Every monitor, the primary first; refused without an X11 session.
std::expected<std::vector<MonitorParaEscolha>, std::string> monitores_para_compartilhar(EstadoSuporte& s);

// Starts the sharing of the accepted session's monitor and waits for its
// offer (every candidate in it): the offer, or the user's sentence.
std::expected<std::string, Falha> iniciar_compartilhamento(Estado& estado, std::chrono::milliseconds prazo);
// Hands the offer of the accepted session to the cloud.
Retorno<void> entregar_oferta(Estado& estado, const std::string& sdp);
// The size of the picture of the running sharing.
std::pair<std::int32_t, std::int32_t> tamanho_compartilhado(EstadoSuporte& s);
// Passes the attendant's answer to the sharing of session `id`, once.
void aplicar_resposta(EstadoSuporte& s, std::string_view id, const std::string& sdp);
// Sends {"t":"controle","concedido"} when the channel is open.
void avisar_controle(EstadoSuporte& s, bool concedido);
// Ends the sharing unless it belongs to the session `id` still open: the
// picture stops at once and the attendant hears "fim" a moment later.
void parar_compartilhamento_alheio(EstadoSuporte& s, const std::optional<std::string>& id);
// Ends the running sharing as the user's end does and hands its process
// over, so that the caller may wait for it to finish; none when there was none.
std::unique_ptr<plataforma::ProcessoLinhas> tirar_compartilhamento(EstadoSuporte& s);

}  // namespace balcora::app
