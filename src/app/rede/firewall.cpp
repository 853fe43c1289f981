/*
 * Reads the firewall's situation and adds the server's rule when it is absent, judging success by
 * a second reading and not by the creation call alone.
 */
#include "app/rede/firewall.hpp"

namespace balcora::app {

SituacaoFirewall ler_situacao_firewall(plataforma::Firewall& firewall, std::uint16_t porta) {
    SituacaoFirewall s;
    s.regra = firewall.regra_existe(porta);
    auto perfil = firewall.perfil_rede();
    // Any other text leaves the profile empty, so only these three words are reported.
    if (perfil == "privada" || perfil == "pública" || perfil == "domínio") s.perfil_rede = std::move(perfil);
    return s;
}

std::expected<SituacaoFirewall, std::string> adicionar_regra_firewall(
    plataforma::Firewall& firewall, std::uint16_t porta, const std::optional<std::filesystem::path>& programa) {
    if (!firewall.regra_existe(porta)) {
        // The program's path matters only for creating: an existing rule succeeds without it.
        if (!programa) return std::unexpected(std::string(FRASE_PROGRAMA_NAO_LOCALIZADO));
        if (!firewall.criar_regra(*programa, porta)) return std::unexpected(std::string(FRASE_FIREWALL_NAO_LIBEROU));
    }
    auto s = ler_situacao_firewall(firewall, porta);
    if (!s.regra) return std::unexpected(std::string(FRASE_REGRA_NAO_APARECEU));
    return s;
}

}  // namespace balcora::app
