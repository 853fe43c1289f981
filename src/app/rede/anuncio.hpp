#pragma once
// The server's announcement on the local network by multicast DNS, behind a
// small interface: the program hands over the names and the responder does
// the rest (addresses, record lifetimes). Tests use a fake responder.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace balcora::app {

inline constexpr std::string_view TIPO_SERVICO = "_balcora._tcp.local.";
inline constexpr std::string_view NOME_SERVIDOR_PADRAO = "Servidor da loja";

// What is registered: no address is given, the responder publishes its own.
struct DadosAnuncio {
    std::string instancia;
    std::string tipo;
    std::string host;
    std::uint16_t porta = 0;
    std::vector<std::pair<std::string, std::string>> txt;  // key, value

    std::string nome_completo() const { return instancia + "." + tipo; }
};

// A registration; releasing it withdraws the announcement (unregister, then
// shut the responder down, waiting for neither).
class Anuncio {
public:
    virtual ~Anuncio() = default;
    virtual const std::string& nome_completo() const = 0;
};

// Starts a responder and registers the service on it; nullptr when the
// responder cannot start or refuses the registration.
class Anunciante {
public:
    virtual ~Anunciante() = default;
    virtual std::unique_ptr<Anuncio> anunciar(const DadosAnuncio& dados) = 0;
};

// The names of the announcement of the server of `computador`.
DadosAnuncio montar_anuncio(std::string_view computador, std::string_view nome_servidor, std::uint16_t porta);

}  // namespace balcora::app
