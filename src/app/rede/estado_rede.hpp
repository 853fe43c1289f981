#pragma once
// The network area's part of the application state.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/estado_base.hpp"

namespace balcora::rede {
class ServidorRodando;
}

namespace balcora::app {

// The pairing code shown on the server: six digits, ten minutes, five attempts.
struct CodigoPareamento {
    std::string codigo;
    std::chrono::steady_clock::time_point expira;
    std::uint32_t tentativas = 5;

    bool usavel(std::chrono::steady_clock::time_point agora) const { return agora < expira && tentativas > 0; }
};

// The running server's shared record: fixed at its start, except the code
// cell, which has a lock of its own (never held with the network lock).
struct EstadoServidor {
    EstadoServidor(std::string computador, std::string nome_servidor, std::string impressao)
        : computador(std::move(computador)), nome_servidor(std::move(nome_servidor)),
          impressao(std::move(impressao)) {}
    const std::string computador;
    const std::string nome_servidor;
    const std::string impressao;
    Protegido<std::optional<CodigoPareamento>> codigo{std::string(FRASE_REDE_INDISPONIVEL)};
};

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
    // Whatever runs: dropping the handle stops it (the server's listener
    // closes before the drop returns).
    std::shared_ptr<rede::ServidorRodando> parar;
    std::shared_ptr<EstadoServidor> estado_servidor;
    std::uint8_t papel = static_cast<std::uint8_t>(Papel::sozinho);
};

void definir_papel(Protegido<EstadoRede>& rede, Papel papel);
ContatoServidor ler_contato_servidor(Protegido<EstadoRede>& rede);
std::shared_ptr<EstadoServidor> estado_do_servidor(Protegido<EstadoRede>& rede);
// Stops whatever runs and forgets the station's contact; the role stays.
void parar_servidor(Protegido<EstadoRede>& rede);

}  // namespace balcora::app
