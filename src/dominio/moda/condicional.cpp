/*
 * Checks a request for a consignment loan from its own fields alone: line count, term, note, then
 * quantities, stopping at the first failure with the sentence for it.
 */
#include "dominio/moda/condicional.hpp"

#include "dominio/moda/itens.hpp"

namespace balcora::dominio {

std::expected<CondicionalConferido, std::string> conferir_condicional(const NovoCondicional& novo) {
    auto falha = [](const char* frase) { return std::unexpected(std::string(frase)); };
    if (novo.itens.empty()) return falha("Leia as peças que o cliente vai levar.");
    // Counted before the merge, so 61 lines of one variation are refused although they would join
    // into one.
    if (novo.itens.size() > maximo_linhas_pedido)
        return falha("Um condicional leva no máximo 60 peças diferentes.");
    if (novo.prazo_dias < 1 || novo.prazo_dias > 30)
        return falha("O prazo para devolver vai de 1 a 30 dias.");
    auto observacao = texto_normalizado(novo.observacao, 200);
    if (!observacao) return falha("A observação tem no máximo 200 letras.");
    auto itens = juntar_itens(novo.itens);
    if (!itens) return std::unexpected(itens.error());
    return CondicionalConferido{std::move(*observacao), std::move(*itens)};
}

}  // namespace balcora::dominio
