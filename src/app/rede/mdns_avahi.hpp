#pragma once
// The real multicast DNS responder: the system's Avahi daemon, reached over
// D-Bus through libavahi-client. The daemon publishes and keeps current the
// addresses of its interfaces under its own host name, with its default
// record lifetimes (120 s for the address and SRV records, 4500 s for the PTR
// and TXT records).
#include <string>
#include <string_view>
#include <utility>

#include "app/rede/anuncio.hpp"

namespace balcora::app {

// Each announcement holds its own client and event thread; releasing it
// removes the registration and closes the client.
class AnuncianteAvahi final : public Anunciante {
public:
    std::unique_ptr<Anuncio> anunciar(const DadosAnuncio& dados) override;
};

// Each browse opens its own client and waits on it in the calling thread.
class NavegadorAvahi final : public Navegador {
public:
    std::expected<std::vector<ServicoResolvido>, rede::ErroRede> navegar(std::string_view tipo,
                                                                         std::chrono::milliseconds duracao) override;
};

// "_balcora._tcp.local." as Avahi takes it: the service type "_balcora._tcp"
// and the domain "local".
std::pair<std::string, std::string> tipo_e_dominio(std::string_view tipo);

}  // namespace balcora::app
