/*
 * Replaces all three do-nothing defaults of the bundle with implementations that reach outside the
 * process; the optional path decides only which firewall is used, and each call builds fresh
 * objects.
 */
#include "app/rede/servicos_rede.hpp"

#include "app/rede/mdns_avahi.hpp"

namespace balcora::app {

std::shared_ptr<ServicosRede> servicos_rede_do_sistema(const std::optional<std::filesystem::path>& firewall_arquivo) {
    auto s = std::make_shared<ServicosRede>();
    s->anunciante = std::make_shared<AnuncianteAvahi>();
    s->navegador = std::make_shared<NavegadorAvahi>();
    if (firewall_arquivo)
        s->firewall = std::make_shared<plataforma::FirewallArquivo>(*firewall_arquivo);
    else
        s->firewall = std::make_shared<plataforma::FirewallSistema>();
    return s;
}

}  // namespace balcora::app
