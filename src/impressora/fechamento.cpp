/*
 * Lays out the shift closing slip from figures that arrive ready in `FechamentoDeCaixa`. Control
 * runs straight down the paper: the shop heading, the sales by payment form, the cash drawer's
 * account, the difference and a signature line. Alignment and bold are modes of the `Cupom` and
 * stay on until changed, so the order of the calls decides how each line looks.
 */
#include <cstdlib>
#include <limits>

#include "impressora/documentos.hpp"

namespace balcora::impressora {

Bytes montar_cupom_de_fechamento(const ConfigImpressora& config, std::string_view loja, std::string_view computador,
                                 std::string_view data_hora, const dominio::FechamentoDeCaixa& f,
                                 std::string_view fechado_por) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    c.alinhar(Alinhamento::centro);
    c.negrito(true);
    c.linha(loja);
    c.linha("FECHAMENTO DE CAIXA");
    c.negrito(false);
    c.linha("Caixa " + std::string(computador));
    c.linha(data_hora);
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    c.duas_colunas("Vendas", texto_inteiro(f.vendas));
    c.duas_colunas("Canceladas", texto_inteiro(f.canceladas));
    c.duas_colunas("Total vendido", texto_valor(f.total_vendido));
    for (const auto& forma : f.por_forma)
        c.duas_colunas("  " + std::string(rotulo_forma(forma.forma)), texto_valor(forma.valor));
    c.separador();
    c.negrito(true);
    c.linha("DINHEIRO NA GAVETA");
    c.negrito(false);
    const auto& g = f.dinheiro;
    c.duas_colunas("Fundo de troco", texto_valor(g.fundo));
    c.duas_colunas("+ Vendas em dinheiro", texto_valor(g.vendas));
    c.duas_colunas("+ Suprimentos", texto_valor(g.suprimentos));
    c.duas_colunas("+ Crediário recebido", texto_valor(g.recebimentos));
    c.duas_colunas("- Sangrias", texto_valor(g.sangrias));
    c.duas_colunas("- Devoluções", texto_valor(g.devolucoes));
    // The signs above are part of the labels. Nothing is summed here: the expected amount is
    // printed as given, so the caller must have derived it from the same figures.
    c.duas_colunas("= Esperado", texto_valor(f.esperado));
    c.duas_colunas("Contado", texto_valor(f.contado));
    c.negrito(true);
    // The absolute value; the most negative amount has none in 64 bits and prints as it is.
    auto diferenca = f.diferenca == std::numeric_limits<dominio::Dinheiro>::min() ? f.diferenca : std::llabs(f.diferenca);
    // The word carries the sign that the amount lost: a difference of -500 prints as FALTA with
    // 500 centavos, +500 as SOBRA with the same amount.
    c.duas_colunas(f.diferenca < 0 ? "FALTA" : f.diferenca > 0 ? "SOBRA" : "DIFERENÇA", texto_valor(diferenca));
    c.negrito(false);
    c.separador();
    c.linha("Fechado por: " + std::string(fechado_por));
    c.avancar(2);
    c.linha("Assinatura: ______________________");
    return std::move(c).finalizar(config.guilhotina);
}

}  // namespace balcora::impressora
