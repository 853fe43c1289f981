/*
 * Thin wrappers between the till and the printer module: the printing calls hand their arguments
 * on unchanged, and the connection check reads the settings again at every call.
 */
#include "app/caixa/impressao_caixa.hpp"

#include "app/impressora/impressao.hpp"

namespace balcora::app {

bool impressora_configurada(Estado& estado) {
    return !std::holds_alternative<impressora::ConexaoNenhuma>(ler_config_impressora(estado).conexao);
}

std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda) {
    return imprimir_venda_registrada(ch, venda);
}

std::optional<std::string> imprimir_fechamento(const Chamada& ch, const dominio::FechamentoDeCaixa& f) {
    return imprimir_fechamento_de_caixa(ch, f);
}

}  // namespace balcora::app
