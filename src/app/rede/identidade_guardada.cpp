/*
 * Moves the network identity between its sealed and plain forms through one vault function, whose
 * flag is true to seal and false to open. Only the key changes form; the certificate is copied as
 * it is.
 */
#include "app/rede/identidade_guardada.hpp"

namespace balcora::app {

std::expected<rede::IdentidadeRede, std::string> abrir_identidade_rede(cofre::Cofre& cofre,
                                                                       const dados::IdentidadeRede& guardada) {
    const auto& p = guardada.chave_protegida;
    // The limit is twice the one for a plain key below, which leaves room for what sealing adds.
    if (p.empty() || p.size() > 2'097'152) return std::unexpected(std::string(FRASE_CHAVE_REDE_NAO_ABRE));
    auto chave = cofre.proteger_no_cofre(p, false);
    if (!chave) return std::unexpected(std::string(FRASE_CHAVE_REDE_NAO_ABRE));
    return rede::IdentidadeRede{guardada.cert_der, std::move(*chave)};
}

std::expected<dados::IdentidadeRede, std::string> guardar_identidade_rede(cofre::Cofre& cofre,
                                                                          const rede::IdentidadeRede& aberta) {
    // A key of exactly 1,048,576 bytes still passes.
    if (aberta.chave_pkcs8.size() > 1'048'576) return std::unexpected(std::string(FRASE_COFRE_NAO_GUARDA));
    auto selada = cofre.proteger_no_cofre(aberta.chave_pkcs8, true);
    if (!selada) return std::unexpected(std::string(FRASE_COFRE_NAO_GUARDA));
    return dados::IdentidadeRede{aberta.cert_der, std::move(*selada)};
}

}  // namespace balcora::app
