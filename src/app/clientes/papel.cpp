/*
 * Passes finished bytes to the configured printer and reports only trouble: an empty optional
 * means either a successful send or no printer, so callers cannot tell the two apart.
 */
#include "app/clientes/papel.hpp"

#include <variant>

#include "app/impressora/impressao.hpp"
#include "dominio/documento.hpp"

namespace balcora::app {

bool tem_impressora(const impressora::ConfigImpressora& config) {
    return !std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao);
}

std::optional<std::string> imprimir_papel(const Chamada& ch, const impressora::ConfigImpressora& config,
                                          std::string titulo, impressora::Bytes bytes) {
    if (!tem_impressora(config)) return std::nullopt;
    // A body run through executar_corpo has no origem, so a null runtime pointer is passed on
    // instead of dereferencing it.
    auto r = enviar_para_impressora(ch.origem ? &ch.origem->app.runtime : nullptr, config.conexao, std::move(titulo),
                                    std::move(bytes));
    if (!r) return r.error();
    return std::nullopt;
}

std::string cpf_impresso(const std::string& guardado) {
    auto doc = dominio::validar_documento(guardado);
    return doc ? dominio::documento_mascarado(*doc) : guardado;
}

}  // namespace balcora::app
