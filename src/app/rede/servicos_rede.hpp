#pragma once
// The outside services of the network area: the multicast DNS responder for
// the announcement and the discovery, and the firewall. The state starts
// with ones that reach nothing; the program's start puts the system's in.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/rede/anuncio.hpp"
#include "plataforma/firewall.hpp"

namespace balcora::app {

// No firewall can be read or changed: no rule, no profile, every creation fails.
class FirewallAusente final : public plataforma::Firewall {
public:
    bool regra_existe(std::uint16_t) override { return false; }
    std::optional<std::string> perfil_rede() override { return std::nullopt; }
    bool criar_regra(const std::filesystem::path&, std::uint16_t) override { return false; }
};

struct ServicosRede {
    std::shared_ptr<Anunciante> anunciante = std::make_shared<AnuncianteAusente>();
    std::shared_ptr<Navegador> navegador = std::make_shared<NavegadorAusente>();
    std::shared_ptr<plataforma::Firewall> firewall = std::make_shared<FirewallAusente>();
};

// Avahi for the announcement and the discovery; the system's firewall front
// end, or the file-backed one when a file is given (the program's tests).
std::shared_ptr<ServicosRede> servicos_rede_do_sistema(const std::optional<std::filesystem::path>& firewall_arquivo);

}  // namespace balcora::app
