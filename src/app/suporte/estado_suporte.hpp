#pragma once
// The remote-support area's part of the application state: four records, each
// behind a lock of its own, held only for one operation. The only nesting is
// the remote-input command, which takes the session lock while it holds the
// held-input lock; nothing takes them the other way round. Nothing here is
// stored: a start always begins with no session.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/estado_base.hpp"
#include "app/protegido.hpp"
#include "dominio/registro.hpp"
#include "plataforma/suporte/entrada_sintetica.hpp"
#include "plataforma/suporte/processo_linhas.hpp"
#include "plataforma/suporte/tecla_global.hpp"
#include "plataforma/suporte/telas.hpp"

namespace balcora::app {

class Janelas;

using Instante = std::chrono::steady_clock::time_point;

// The rectangle of the monitor the user shares, in virtual-desktop pixels.
struct MonitorCompartilhado {
    std::int32_t x = 0, y = 0, largura = 0, altura = 0;
    bool operator==(const MonitorCompartilhado&) const = default;
};

// The last request the cloud reported waiting for an answer.
struct PedidoPendente {
    std::string id;  // UUID, hyphenated lower case
    std::string atendente;
};

// The servers of the acceptance as the sharing process takes them: one
// STUN address ("stun://host:port") and the TURN ones
// ("turn://user:password@host:port", "turns://…"); only what can be used.
struct ServidoresIce {
    std::optional<std::string> stun;
    std::vector<std::string> turn;
    bool operator==(const ServidoresIce&) const = default;
};

struct FaseLivre {};
struct FaseAceito {
    std::string atendente;
    std::string id;
    Instante aceito_em{};
    std::optional<MonitorCompartilhado> monitor;
    ServidoresIce ice;
};
struct FaseEmAndamento {
    std::string atendente;
    std::string id;
    Instante iniciado_em{};
    Instante contato{};  // last contact the cloud confirmed
    std::optional<MonitorCompartilhado> monitor;
    bool controle = false;  // the attendant may use mouse and keyboard
    std::optional<Instante> conectado_em;  // the attendant's connection came up
};
using FaseSuporte = std::variant<FaseLivre, FaseAceito, FaseEmAndamento>;

struct SessaoSuporte {
    std::deque<Instante> entradas_recentes;  // remote events admitted in the last second, oldest first
    std::optional<PedidoPendente> pedido_pendente;
    // The request whose acceptance is waiting for the cloud: a look for
    // requests that meanwhile sees it accepted must not take it for a
    // session this computer forgot.
    std::optional<std::string> aceitando;
    FaseSuporte fase;
};

// Keys and mouse buttons sent down on the attendant's behalf and not yet up,
// in the order pressed, each at most once.
struct TeclaPresa {
    std::uint16_t scan = 0;
    bool estendida = false;
    bool operator==(const TeclaPresa&) const = default;
};
struct EntradaPresa {
    std::vector<TeclaPresa> teclas;
    std::vector<std::uint8_t> botoes;  // 0 left, 1 middle, 2 right
    // CapsLock and NumLock, each pressed an odd number of times by the
    // attendant: pressed once more when control ends, so the person gets the
    // keyboard back as it was.
    std::vector<TeclaPresa> alternadas;
    // When the attendant's last button and last F12 went out: a click or an
    // emergency key seen here right after is the attendant's, not the person's.
    std::optional<Instante> botao_em, f12_em;
    bool vazia() const { return teclas.empty() && botoes.empty() && alternadas.empty(); }
};

// The emergency key: held (its thread running) only while a session is in progress.
struct TeclaEmergencia {
    std::unique_ptr<plataforma::TeclaGlobal::Registro> registro;
    bool ativa() const { return registro != nullptr; }
};

// The snapshot the interface reads.
struct SituacaoSuporte {
    std::string fase = "livre";  // "livre", "aceito", "em_andamento"
    std::optional<std::string> id;
    std::optional<std::string> atendente;
    bool controle = false;
    bool controlavel = false;
    std::uint64_t segundos = 0;
    bool tecla_emergencia = false;

    bool operator==(const SituacaoSuporte&) const = default;
};
inline auto descrever(dominio::registro::De<SituacaoSuporte>) {
    return dominio::registro::estrito("SituacaoSuporte", dominio::registro::campo("fase", &SituacaoSuporte::fase),
                             dominio::registro::campo("id", &SituacaoSuporte::id),
                             dominio::registro::campo("atendente", &SituacaoSuporte::atendente),
                             dominio::registro::campo("controle", &SituacaoSuporte::controle),
                             dominio::registro::campo("controlavel", &SituacaoSuporte::controlavel),
                             dominio::registro::campo("segundos", &SituacaoSuporte::segundos),
                             dominio::registro::campo("teclaEmergencia", &SituacaoSuporte::tecla_emergencia));
}

// What the area reaches outside the state, fixed once the program is set up
// (tests put stand-ins here). Each piece may be missing: no window framework
// (the headless host), no desktop to inject into, no global key.
struct AmbienteSuporte {
    Janelas* janelas = nullptr;
    std::shared_ptr<plataforma::InjetorEntrada> injetor;
    std::shared_ptr<plataforma::TelasDoComputador> telas;
    std::shared_ptr<plataforma::TeclaGlobal> tecla;
    // Runs work as a task of its own (the program's runtime); none runs it at once.
    std::function<void(std::function<void()>)> tarefa;
    // What the emergency key does: end the session (set up with the state).
    std::function<void()> ao_apertar_emergencia;
    // What a sharing ended from outside does (the attendant, the connection,
    // a sharing process that failed or misbehaved): end its session `id` for
    // `motivo` (set up with the state).
    std::function<void(std::string id, std::string motivo)> ao_terminar_compartilhamento;
    // Applies the state again as a task, for news that arrives on another
    // thread (set up with the state).
    std::function<void()> reaplicar;
    // Runs a step every interval, the first one interval after the start,
    // until it answers false; none: the runtime's timer (tests step by hand).
    std::function<void(std::chrono::steady_clock::duration, std::function<bool()>)> repetir;
    // Starts the screen-sharing process; none: this computer cannot share its screen.
    std::function<std::unique_ptr<plataforma::ProcessoLinhas>(plataforma::ProcessoLinhas::AoLer)> compartilhador;
    // The desktop is a Wayland session: its screen can be neither captured nor driven from here.
    bool sem_x11 = false;
};

struct Compartilhamento;

struct EstadoSuporte {
    AmbienteSuporte ambiente;  // first, so it outlives the records below
    Protegido<SessaoSuporte> sessao{std::string(FRASE_SUPORTE_INDISPONIVEL)};
    Protegido<EntradaPresa> entrada{std::string(FRASE_SUPORTE_INDISPONIVEL)};
    Protegido<TeclaEmergencia> tecla{std::string(FRASE_SUPORTE_INDISPONIVEL)};
    Protegido<std::optional<SituacaoSuporte>> ultima_situacao{std::string(FRASE_SUPORTE_INDISPONIVEL)};
    // Held while the file of the sessions the cloud may take for open is read and replaced.
    std::mutex sessoes_na_nuvem;
    // The running sharing; last, so it ends (its reading thread joined) first.
    Protegido<std::shared_ptr<Compartilhamento>> tela{std::string(FRASE_SUPORTE_INDISPONIVEL)};
};

}  // namespace balcora::app
