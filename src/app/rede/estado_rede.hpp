#pragma once
// The network area's part of the application state.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/estado_base.hpp"
#include "app/rede/anuncio.hpp"

namespace balcora::rede {
class TarefaRede;
}

namespace balcora::app {

// The pairing code shown on the server: six digits, ten minutes, five attempts.
struct CodigoPareamento {
    std::string codigo;
    std::chrono::steady_clock::time_point expira;
    std::uint32_t tentativas = 5;

    bool usavel(std::chrono::steady_clock::time_point agora) const { return agora < expira && tentativas > 0; }
};

// A started pairing, waiting for its confirmation (60 seconds at most).
struct PareamentoPendente {
    std::array<std::uint8_t, 32> chave_compartilhada{};
    std::string nome_caixa;
    std::string impressao;
    std::chrono::steady_clock::time_point inicio;
};

// The running server's shared record: fixed at its start, except the code
// cell and the pending pairings, each behind a lock of its own (never held
// together, nor with the network lock).
struct EstadoServidor {
    EstadoServidor(std::shared_ptr<dados::Pool> pool, std::string computador, std::string nome_servidor,
                   std::string impressao)
        : pool(std::move(pool)), computador(std::move(computador)), nome_servidor(std::move(nome_servidor)),
          impressao(std::move(impressao)) {}
    const std::shared_ptr<dados::Pool> pool;
    const std::string computador;
    const std::string nome_servidor;
    const std::string impressao;
    Protegido<std::optional<CodigoPareamento>> codigo{std::string(FRASE_REDE_INDISPONIVEL)};
    Protegido<std::map<std::string, PareamentoPendente>> pendentes{std::string(FRASE_REDE_INDISPONIVEL)};
    // The monotonic clock; tests move it.
    std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
};

struct MeiosRede;

// A copy of the station's contact fields.
struct ContatoServidor {
    std::optional<std::string> aviso;
    std::optional<std::chrono::steady_clock::time_point> contato;
    bool conectado = false;
};

// The network state, behind one lock held only to copy or swap a value.
struct EstadoRede {
    std::optional<std::string> aviso;
    std::optional<std::chrono::steady_clock::time_point> contato;
    bool conectado = false;
    // Whatever runs, the server or the station's loop: dropping the handle
    // stops it (the server's listener closes before the drop returns).
    std::shared_ptr<rede::TarefaRede> parar;
    std::shared_ptr<EstadoServidor> estado_servidor;
    // The running server's announcement; releasing it withdraws it.
    std::shared_ptr<Anuncio> anuncio;
    std::uint8_t papel = static_cast<std::uint8_t>(Papel::sozinho);
    // What the network tasks run on, set once at start-up (app/rede/meios_rede.hpp).
    std::shared_ptr<const MeiosRede> meios;
};

void definir_papel(Protegido<EstadoRede>& rede, Papel papel);
ContatoServidor ler_contato_servidor(Protegido<EstadoRede>& rede);
std::shared_ptr<EstadoServidor> estado_do_servidor(Protegido<EstadoRede>& rede);
// Stops whatever runs, withdraws the announcement and forgets the station's contact; the role stays.
void parar_servidor(Protegido<EstadoRede>& rede);

}  // namespace balcora::app
