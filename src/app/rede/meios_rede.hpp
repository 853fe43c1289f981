#pragma once
// What the network tasks run on and reach outside the database, set once at
// start-up and copied out of the network state when a command needs it.
// Tests give their own (short waits, a clock they move, no vault of the user).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "app/rede/anuncio.hpp"
#include "app/rede/estado_rede.hpp"
#include "cofre/cofre.hpp"
#include "plataforma/inicio_automatico.hpp"
#include "rede/cliente.hpp"
#include "rede/servidor.hpp"

namespace balcora::app {

// The station loop's clock between cycles.
class Temporizador {
public:
    virtual ~Temporizador() = default;
    // Ends when `d` has passed; cancellable.
    virtual boost::asio::awaitable<void> esperar(std::chrono::steady_clock::duration d) = 0;
};
std::shared_ptr<Temporizador> temporizador_real();

struct MeiosRede {
    boost::asio::any_io_executor executor;
    std::shared_ptr<Anunciante> anunciante;
    // None: start at logon is not switched (demonstration mode never switches it either).
    std::shared_ptr<plataforma::InicioAutomatico> inicio_automatico;
    std::shared_ptr<cofre::Cofre> cofre;
    std::shared_ptr<Temporizador> temporizador;
    rede::Prazos prazos_servidor;
    rede::PrazosCliente prazos_cliente;
    // Between two cycles of the station's loop.
    std::chrono::steady_clock::duration intervalo = std::chrono::seconds(15);
    // After waking the loop (a synchronisation asked for, a pairing) before the status is read.
    std::chrono::steady_clock::duration espera_ciclo = std::chrono::milliseconds(1500);
};

void instalar_meios_rede(Protegido<EstadoRede>& rede, MeiosRede meios);
// The installed means, or the unusable network's sentence.
std::expected<std::shared_ptr<const MeiosRede>, std::string> meios_rede(Protegido<EstadoRede>& rede);

}  // namespace balcora::app
