/*
 * Builds three customer papers from one frame: a bold centred heading opens each, the body adds
 * its own lines, and a footer closes it before the bytes are taken out. The `Cupom` is passed
 * along by move, since `finalizar` consumes it. Alignment and bold persist between calls, so each
 * body returns to the left after the heading.
 */
#include "impressora/recibos_clientes.hpp"

#include <fmt/format.h>

#include "impressora/documentos.hpp"

namespace balcora::impressora {

namespace {

// Leaves the cupom centred with bold off; a body that wants left alignment must set it. The pulse
// needs both the caller's wish and a drawer in the settings, and it goes ahead of the text.
Cupom comecar(const ConfigImpressora& config, bool gaveta, std::string_view loja, std::string_view titulo) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    if (gaveta && config.gaveta) c.abrir_gaveta();
    c.alinhar(Alinhamento::centro);
    c.negrito(true);
    c.linha(loja);
    c.linha(titulo);
    c.negrito(false);
    c.separador();
    return c;
}

void total_pago(Cupom& c, dominio::Dinheiro valor) {
    c.negrito(true);
    c.duas_colunas("TOTAL PAGO R$", texto_valor(valor));
    c.negrito(false);
}

// Takes the cupom by value because finishing uses it up: callers hand theirs over with a move and
// must not touch it afterwards.
Bytes terminar(Cupom c, const ConfigImpressora& config) {
    c.alinhar(Alinhamento::centro);
    c.linha("Desenvolvido por Pellmar");
    return std::move(c).finalizar(config.guilhotina);
}

}  // namespace

Bytes montar_recibo_parcela(const ConfigImpressora& config, const ReciboParcela& r) {
    const auto& p = r.parcela;
    auto c = comecar(config, r.forma == dominio::FormaPagamento::dinheiro, r.loja, "RECIBO DE PARCELA — CREDIÁRIO");
    c.alinhar(Alinhamento::esquerda);
    c.linha("Cliente: " + r.cliente);
    c.linha("CPF: " + r.cpf);
    c.linha(fmt::format("Venda {:06}  Parcela {}/{}", p.venda, p.numero, p.de));
    c.duas_colunas("Vencimento", formatar_data(p.vencimento));
    c.duas_colunas("Valor da parcela", texto_valor(p.valor));
    // An instalment paid on time leaves out fine and interest, so its total follows the instalment
    // value directly.
    if (p.dias_atraso > 0) {
        c.duas_colunas(fmt::format("Multa (atraso de {} dias)", p.dias_atraso), texto_valor(p.multa));
        c.duas_colunas("Juros de mora", texto_valor(p.juros));
    }
    total_pago(c, p.total);
    c.duas_colunas("Forma", rotulo_forma(r.forma));
    c.duas_colunas("Ainda em aberto", texto_valor(r.restante_em_aberto));
    c.separador();
    c.linha("Recebido por: " + r.recebido_por);
    c.linha(r.data_hora);
    return terminar(std::move(c), config);
}

Bytes montar_recibo_quitacao(const ConfigImpressora& config, const ReciboQuitacao& r) {
    auto c = comecar(config, r.forma == dominio::FormaPagamento::dinheiro, r.loja, "RECIBO DE QUITAÇÃO — CREDIÁRIO");
    c.alinhar(Alinhamento::esquerda);
    c.linha("Cliente: " + r.cliente);
    c.linha("CPF: " + r.cpf);
    for (const auto& p : r.parcelas) {
        // `total` is already net of the discount, so adding it back shows the gross value: a total
        // of 9500 with a discount of 500 prints 10000 centavos, then the 500 as a deduction.
        c.duas_colunas(fmt::format("Venda {:06} {}/{} venc. {}", p.venda, p.numero, p.de, formatar_data(p.vencimento)),
                       texto_valor(p.total + p.desconto));
        if (p.desconto > 0) c.duas_colunas("   desconto antecipação", "-" + texto_valor(p.desconto));
    }
    c.separador();
    if (r.desconto > 0) {
        c.duas_colunas("Soma das parcelas", texto_valor(r.bruto));
        c.duas_colunas("Desconto", "-" + texto_valor(r.desconto));
    }
    // Derived from the receipt's own gross and discount, not from the instalments listed above;
    // the caller must keep the two in agreement.
    total_pago(c, r.bruto - r.desconto);
    c.duas_colunas("Forma", rotulo_forma(r.forma));
    c.duas_colunas("Ainda em aberto", texto_valor(r.restante_em_aberto));
    c.separador();
    c.linha("Recebido por: " + r.recebido_por);
    if (r.desconto_autorizado_por) c.linha("Desconto autorizado por: " + *r.desconto_autorizado_por);
    c.linha(r.data_hora);
    return terminar(std::move(c), config);
}

Bytes montar_cupom_vale_troca(const ConfigImpressora& config, const CupomValeTroca& v) {
    // Passing `false` keeps the drawer shut, since issuing a voucher takes in no money.
    auto c = comecar(config, false, v.loja, "VALE-TROCA");
    // Double size covers the code and its value only; it is switched off before the separator, or
    // the rest of the paper would print large.
    c.letra_dupla(true);
    c.linha(v.codigo);
    c.linha("R$ " + texto_valor(v.valor));
    c.letra_dupla(false);
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    c.linha(fmt::format("Troca {}  da venda {:06}", v.troca, v.venda));
    c.linha(fmt::format("Peças devolvidas: {}  Motivo: {}", v.pecas, dominio::rotulo_motivo(v.motivo)));
    c.linha("Atendido por: " + v.atendido_por);
    c.linha(v.data_hora);
    c.alinhar(Alinhamento::centro);
    c.avancar(1);
    c.linha("Use este código como pagamento no caixa.");
    c.linha("O saldo que sobrar continua no vale.");
    // Already centred for the closing lines: the footer follows them without a second centring.
    c.linha("Desenvolvido por Pellmar");
    return std::move(c).finalizar(config.guilhotina);
}

}  // namespace balcora::impressora
