#pragma once
// The station's synchronisation loop: a cycle at once, then one after every
// wait of the interval, or at once when woken; each cycle's outcome goes to
// the network state, where the status reads it.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "app/rede/meios_rede.hpp"
#include "app/relogio.hpp"
#include "app/sinal.hpp"
#include "dados/pool.hpp"

namespace balcora::app {

// The loop's stop: set once, seen by the loop at its next wait.
class Parada {
public:
    explicit Parada(boost::asio::any_io_executor ex) : canal_(ex, 1) {}
    void parar();
    bool parada() const { return parada_.load(); }
    boost::asio::awaitable<void> esperar();

private:
    std::atomic<bool> parada_{false};
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> canal_;
};

// A cycle's outcome: none, or the sentence of its first failure.
using Desfecho = std::optional<std::string>;

struct Laco {
    std::function<boost::asio::awaitable<Desfecho>()> ciclo;
    std::function<void(const Desfecho&)> registrar;
    std::shared_ptr<Sinal> acordar;
    std::shared_ptr<Parada> parada;
    std::shared_ptr<Temporizador> temporizador;
    std::chrono::steady_clock::duration intervalo;
};
boost::asio::awaitable<void> laco_sincronizacao(Laco laco);

// One queued batch to send: its JSON text carries `ate_seq`.
using FonteLotes = std::function<dados::Resultado<std::optional<std::string>>(dados::Pool&)>;
// No kind of row is queued yet: nothing to send.
dados::Resultado<std::optional<std::string>> sem_lotes(dados::Pool&);

struct Ciclo {
    std::shared_ptr<dados::Pool> pool;
    rede::IdentidadeRede identidade;
    std::string endereco;
    std::string impressao;
    rede::PrazosCliente prazos;
    FonteLotes lotes = sem_lotes;
};
boost::asio::awaitable<Desfecho> ciclo_sincronizacao(const Ciclo& c);

// The outcome as the status shows it.
void registrar_desfecho(Protegido<EstadoRede>& rede, const Relogio& relogio, const Desfecho& d);

// Stops whatever ran and starts the loop with this server; the role becomes
// station. Without usable network state nothing starts.
void iniciar_sincronizacao(Estado& estado, std::string endereco, rede::IdentidadeRede identidade,
                           std::string impressao);

}  // namespace balcora::app
