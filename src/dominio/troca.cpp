/*
 * Holds the rules of an exchange: it validates and normalises the request, limits the money given
 * back and the commission reversed, and formats voucher codes and user-facing sentences. Failures
 * travel as ErroTroca values, with money errors wrapped inside them, and become text only in
 * mensagem. Nothing here keeps state, so the amounts already returned or reversed must come from
 * the caller.
 */
#include "dominio/troca.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dominio/texto.hpp"

namespace balcora::dominio {

std::string mensagem(const ErroTroca& e) {
    using T = ErroTroca::Tipo;
    switch (e.tipo) {
        case T::sem_pecas: return "Escolha pelo menos uma peça para trocar.";
        case T::quantidade_invalida: return "Quantidade inválida na troca.";
        case T::peca_repetida: return "A mesma peça aparece duas vezes na troca.";
        case T::motivo_invalido: return "Explique o motivo da troca (de 3 a 200 letras).";
        // What numero means depends on the tipo: the sale's number here, the item in the next
        // case, and the count still exchangeable in the one after.
        case T::venda_cancelada: return fmt::format("A venda nº {} foi cancelada: não aceita troca.", e.numero);
        case T::item_inexistente: return fmt::format("Item {} não existe nesta venda.", e.numero);
        case T::acima_do_trocavel: return fmt::format("Só dá para trocar {} peça(s) de {}.", e.numero, e.texto);
        case T::vale_invalido: return "Código de vale-troca inválido.";
        case T::dinheiro: return mensagem(e.erro_dinheiro);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string_view nome_motivo(MotivoTroca m) {
    switch (m) {
        case MotivoTroca::tamanho_ou_cor: return "tamanho_ou_cor";
        case MotivoTroca::defeito: return "defeito";
        case MotivoTroca::nao_gostou: return "nao_gostou";
        case MotivoTroca::outro: return "outro";
    }
    return {};
}

std::string_view rotulo_motivo(MotivoTroca m) {
    switch (m) {
        case MotivoTroca::tamanho_ou_cor: return "Tamanho ou cor";
        case MotivoTroca::defeito: return "Defeito";
        case MotivoTroca::nao_gostou: return "Não gostou";
        case MotivoTroca::outro: return "Outro";
    }
    return {};
}

// Works on its own copy, so callers must go on with the returned request: only that one has the
// cleaned observacao. The first broken rule decides the error.
std::expected<PedidoTroca, ErroTroca> validar_pedido_troca(PedidoTroca pedido) {
    using T = ErroTroca::Tipo;
    if (pedido.itens.empty()) return std::unexpected(ErroTroca{T::sem_pecas});
    for (std::size_t i = 0; i < pedido.itens.size(); ++i) {
        const auto& linha = pedido.itens[i];
        if (linha.quantidade < 1 || linha.quantidade > maximo_pecas_por_linha_troca)
            return std::unexpected(ErroTroca{T::quantidade_invalida});
        const auto antes = pedido.itens.begin() + static_cast<std::ptrdiff_t>(i);
        // Looks only at earlier lines, so a line never matches itself and a repeat is caught at
        // its second appearance.
        if (std::any_of(pedido.itens.begin(), antes, [&](const ItemTroca& x) { return x.item == linha.item; }))
            return std::unexpected(ErroTroca{T::peca_repetida});
    }
    // Collapsing comes before counting, so padding can't help reach the minimum: "  a   b " counts
    // as 3.
    pedido.observacao = juntar_espacos(pedido.observacao);
    const std::size_t letras = contar_caracteres(pedido.observacao);
    if (letras > maxima_observacao_troca ||
        (pedido.motivo == MotivoTroca::outro && letras < minima_observacao_outro))
        return std::unexpected(ErroTroca{T::motivo_invalido});
    return pedido;
}

std::expected<Dinheiro, ErroTroca> valor_da_troca(Dinheiro bruto, Dinheiro subtotal, Dinheiro total,
                                                  Dinheiro ja_devolvido) {
    auto proporcional = dividir_proporcional(bruto, subtotal, total);
    if (!proporcional) return std::unexpected(ErroTroca::de(proporcional.error()));
    auto resta = subtrair(total, ja_devolvido);
    if (!resta) return std::unexpected(ErroTroca::de(resta.error()));
    // The cap keeps successive exchanges from returning more than total: with 9000 paid and 7000
    // returned, a share of 3000 becomes 2000.
    return std::min(*proporcional, *resta);
}

std::expected<Dinheiro, ErroTroca> comissao_a_estornar(Dinheiro valor, Taxa taxa, Dinheiro comissao,
                                                       Dinheiro ja_estornada) {
    auto parte = percentual_de(valor, taxa);
    if (!parte) return std::unexpected(ErroTroca::de(parte.error()));
    auto resta = subtrair(comissao, ja_estornada);
    if (!resta) return std::unexpected(ErroTroca::de(resta.error()));
    // Floored at zero, so a commission already reversed beyond its amount adds no negative
    // reversal: 500 less 600 gives 0, while 500 less 450 caps a part of 80 at 50.
    return std::min(*parte, std::max<Dinheiro>(*resta, 0));
}

// Zero padding makes every code ten characters long: 255 gives VT000000FF.
std::string codigo_vale(std::uint32_t cauda) { return fmt::format("VT{:08X}", cauda); }

}  // namespace balcora::dominio
