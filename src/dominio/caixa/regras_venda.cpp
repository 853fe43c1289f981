/*
 * Computes amounts that go with a sale and prepares its loose lines and cancellation reasons. Each
 * function depends only on its arguments, and rates are parts of 10000. Commission rounds half up
 * while cashback rounds down, so the two differ on equal inputs.
 */
#include "dominio/caixa/regras_venda.hpp"

#include <algorithm>

#include "dominio/texto.hpp"

namespace balcora::dominio {

Dinheiro comissao_da_venda(std::int64_t taxa, Dinheiro total) {
    const std::int64_t t = std::clamp<std::int64_t>(taxa, 0, teto_comissao);
    // A rate of 250 on 1999 gives 49.975, which becomes 50; calcular_cashback would give 49.
    return static_cast<Dinheiro>((static_cast<__int128>(t) * total + 5000) / 10000);
}

Dinheiro credito_disponivel(Dinheiro limite, Dinheiro em_aberto) {
    const __int128 resto = static_cast<__int128>(limite) - em_aberto;
    return resto < 1 ? 0 : static_cast<Dinheiro>(resto);
}

Dinheiro calcular_cashback(Taxa percentual, std::span<const Pagamento> pagamentos, Dinheiro troco) {
    if (percentual == 0) return 0;
    // Change is taken off first, so cash handed back earns nothing: 10000 paid with 2000 of change
    // at 500 earns 400.
    __int128 base = -static_cast<__int128>(troco);
    for (const Pagamento& p : pagamentos) {
        switch (p.forma) {
            case FormaPagamento::dinheiro:
            case FormaPagamento::pix:
            case FormaPagamento::debito:
            case FormaPagamento::credito: base += p.valor; break;
            // Other forms earn nothing; a new form must be listed above to count.
            default: break;
        }
    }
    if (base <= 0) return 0;
    return static_cast<Dinheiro>(base * std::min(percentual, teto_cashback) / 10000);
}

ItemDaVenda linha_avulsa(const ItemAvulso& avulso) {
    return ItemDaVenda{.variacao_id = 0,
                       .descricao = avulso.descricao,
                       .variacao = std::string(rotulo_avulso),
                       .codigo = std::string(codigo_avulso),
                       .quantidade = 1,
                       .preco_unitario = avulso.valor,
                       .total = avulso.valor};
}

std::optional<std::string> normalizar_motivo_cancelamento_venda(std::string_view motivo) {
    std::string normal = juntar_espacos(motivo);
    // Counted after joining, so extra spaces cannot help a short reason reach 3.
    const std::size_t n = contar_caracteres(normal);
    if (n < 3 || n > 200) return std::nullopt;
    return normal;
}

}  // namespace balcora::dominio
