#pragma once
// The server's announcement on the local network by multicast DNS, and the
// stations' look for it, behind small interfaces: the program hands over the
// names and the responder does the rest (addresses, record lifetimes). Tests
// use fakes; mdns_avahi.hpp holds the real ones.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rede/erro_rede.hpp"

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

// One resolution of an announced instance, as the responder reports it.
struct ServicoResolvido {
    std::string nome_completo;            // "Balcora CAIXA-01._balcora._tcp.local."
    std::uint16_t porta = 0;
    std::vector<std::string> enderecos;   // as text, IPv4 and IPv6 alike
    std::map<std::string, std::string> txt;
};

// Browses `tipo` for `duracao` with a responder of its own and answers every
// resolution seen, in the order they came; SemResposta when the responder
// cannot start or refuses the browse.
class Navegador {
public:
    virtual ~Navegador() = default;
    virtual std::expected<std::vector<ServicoResolvido>, rede::ErroRede> navegar(
        std::string_view tipo, std::chrono::milliseconds duracao) = 0;
};

// Used when no responder is wanted: nothing is announced, nothing is found.
class AnuncianteAusente final : public Anunciante {
public:
    std::unique_ptr<Anuncio> anunciar(const DadosAnuncio&) override { return nullptr; }
};
class NavegadorAusente final : public Navegador {
public:
    std::expected<std::vector<ServicoResolvido>, rede::ErroRede> navegar(std::string_view,
                                                                         std::chrono::milliseconds) override {
        return std::unexpected(rede::erro_rede(rede::ErroRede::Tipo::SemResposta));
    }
};

}  // namespace balcora::app
