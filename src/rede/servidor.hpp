#pragma once
// The store server: TLS 1.3 with a mandatory client certificate, HTTP/1.1 with
// keep-alive, the protocol check and the five routes. A connection is first
// on probation (at most 256 of them, at most 8 from any one address) until it
// shows a paired station's certificate or asks on a pairing route; then it
// holds one of 64 places of its own. A full probation gives a newcomer the
// place of a connection from the address that holds the most.
// The route handlers live with the application (they use the database); this
// layer hands each one the request and the peer that sent it.
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rede/identidade.hpp"
#include "rede/protocolo.hpp"

namespace balcora::rede {

// The peer of a connection: the fingerprint of the first certificate it
// presented and its IPv4 address without port.
struct Par {
    std::string impressao;
    std::string ip;
};

struct Pedido {
    std::string corpo;
    Par par;
};

struct RespostaHttp {
    unsigned status = 200;
    std::string tipo;   // content type; empty: none
    std::string corpo;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
};

RespostaHttp resposta_json(std::string corpo);
RespostaHttp resposta_de_recusa(const Recusa& r);

using Manipulador = std::function<RespostaHttp(const Pedido&)>;

// The handlers of the five routes. The pairing handlers receive a body that
// was checked to be JSON (content type and syntax); the synchronisation
// handlers receive the raw body, at most 16 MiB.
struct Rotas {
    Manipulador parear_inicio;
    Manipulador parear_confirmar;
    Manipulador ola;
    Manipulador sinc_enviar;
    Manipulador sinc_receber;
    // Runs before a synchronisation body is read: a refused caller's body is
    // never read, so an unknown certificate gets its refusal, not a size one.
    std::function<std::optional<RespostaHttp>(const Par&)> identificar_lote;
    // Right after the handshake: whether the certificate is a paired
    // station's, whose connection then leaves probation. Reads only.
    std::function<bool(const Par&)> reconhecer;
};

// Places of the connections that left probation: a paired station's, or one
// that asked on a pairing route. Probation never takes them, so idle
// connections, however many, leave room for the stations.
inline constexpr std::size_t LIMITE_CONEXOES = 64;
// Connections on probation (not yet known as a station's or a pairing's).
// A device on the shop's network that is no station needs no certificate to
// connect, so it could hold as many idle connections as it is let; one
// address holds at most 8 of them (a station makes one request per
// connection, one after another, so eight leave it a wide margin). When the
// probation is full, a newcomer from an address holding fewer takes the place
// of the oldest connection of the address that holds the most, provided that
// address holds at least two more: so every address keeps its share, and a
// station, which holds none or one, always gets in at once while fewer
// addresses than there are places flood the server (256 covers a whole /24).
// Failing that (every address holds one at most), a newcomer from an address
// holding none takes the place of the oldest connection past
// `Prazos::folga_cheio`. Nothing else gives a place away: swapping places
// between addresses holding as many would only make the flood churn.
inline constexpr std::size_t LIMITE_EM_PROVA = 256;
inline constexpr std::size_t LIMITE_CONEXOES_POR_ENDERECO = 8;
// Refused connections held open at once (see `Prazos::segurar_recusada`);
// past this many the rest are closed on arrival.
inline constexpr std::size_t LIMITE_RECUSADAS = 256;
inline constexpr std::size_t LIMITE_CORPO_PAREAMENTO = 2'097'152;
inline constexpr std::size_t LIMITE_CORPO_SINC = 16 * 1024 * 1024;
inline constexpr std::size_t LIMITE_CABECALHO = 417'792;

// Time limits; tests shorten them.
struct Prazos {
    std::chrono::steady_clock::duration aperto = std::chrono::seconds(10);
    std::chrono::steady_clock::duration cabecalho = std::chrono::seconds(15);
    std::chrono::steady_clock::duration pedido = std::chrono::seconds(120);
    std::chrono::steady_clock::duration pausa_aceite = std::chrono::milliseconds(100);
    // How long a refused connection is held, unread, before it is closed. A
    // device that opens a connection again as soon as one closes would
    // otherwise keep the listening queue full, and a station's connection
    // would wait for the system's retries there (a second, then three…).
    std::chrono::steady_clock::duration segurar_recusada = std::chrono::seconds(2);
    // How long a connection on probation is sure of its place on a full
    // server, against newcomers from addresses holding as many as its own:
    // long enough for a handshake and a request on the shop's network.
    std::chrono::steady_clock::duration folga_cheio = std::chrono::seconds(2);
    std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
};

// Whatever network task runs (the store server, the station's loop): told
// to stop once, it ends at its next chance.
class TarefaRede {
public:
    virtual ~TarefaRede() = default;
    virtual void parar() = 0;
};

class ServidorRodando;

// Binds 0.0.0.0:porta (backlog 128, address reuse on so a port left in
// TIME_WAIT by the previous run binds again), checks that the key matches the
// certificate and starts accepting on `executor`. Failures: PortaEmUso, or
// Identidade when the key does not load or does not match.
std::expected<std::shared_ptr<ServidorRodando>, ErroRede> ligar_servidor_tls(boost::asio::any_io_executor executor,
                                                                             std::uint16_t porta,
                                                                             const IdentidadeRede& identidade,
                                                                             Rotas rotas, Prazos prazos = {});

class ServidorRodando : public TarefaRede {
public:
    // Closes the listener before answering (the port is free at once) and
    // ends the live connections once their current answer is written.
    // Dropping the last reference does the same.
    void parar() override = 0;
    virtual std::uint16_t porta() const = 0;
    // Every live connection, on probation or not.
    virtual std::size_t conexoes() const = 0;
};

}  // namespace balcora::rede
