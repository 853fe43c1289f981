/*
 * Checks a request for a quote in a fixed order (lines, validity, name, quantities) and returns
 * the cleaned name and merged lines, or the sentence of the first failure.
 */
#include "dominio/moda/orcamentos.hpp"

#include "dominio/moda/itens.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

std::expected<OrcamentoConferido, std::string> conferir_orcamento(const NovoOrcamento& novo) {
    auto falha = [](const char* frase) { return std::unexpected(std::string(frase)); };
    if (novo.itens.empty()) return falha("Leia as peças do orçamento.");
    if (novo.itens.size() > maximo_linhas_pedido)
        return falha("Um orçamento tem no máximo 60 peças diferentes.");
    if (novo.validade_dias < 1 || novo.validade_dias > 30)
        return falha("A validade do orçamento vai de 1 a 30 dias.");
    auto nome = texto_normalizado(novo.nome, 60);
    if (!nome) return falha("O nome tem no máximo 60 letras.");
    // A name is needed only when no client is chosen. It is counted after collapsing, so a single
    // letter among spaces is still refused.
    if (!novo.cliente_id && contar_caracteres(*nome) < 2)
        return falha("Escolha o cliente ou escreva o nome de quem pediu o orçamento.");
    auto itens = juntar_itens(novo.itens);
    if (!itens) return std::unexpected(itens.error());
    return OrcamentoConferido{std::move(*nome), std::move(*itens)};
}

}  // namespace balcora::dominio
