/*
 * Builds fixed printer settings and complete sales, so that a layout test needs to state only what
 * it varies. The item functions return fresh values that the two sale functions assemble with
 * payments, totals and texts. The totals are written by hand rather than calculated, so changing
 * an item's price or quantity means updating the summary and payments too.
 */
#pragma once
// Small sales and settings shared by the layout tests.
#include "impressora/documentos.hpp"

namespace balcora::teste {

using namespace impressora;

// The optional features default to on, so a test names only the one it switches off. They are
// positional: reaching gaveta means passing guilhotina as well.
inline ConfigImpressora config(PaginaDeCodigo pagina, std::uint8_t colunas, bool guilhotina = true,
                               bool gaveta = true, bool qr_nativo = true) {
    ConfigImpressora c;
    c.conexao = ConexaoRede{"127.0.0.1", 9100};
    c.pagina = pagina;
    c.colunas = colunas;
    c.guilhotina = guilhotina;
    c.gaveta = gaveta;
    c.qr_nativo = qr_nativo;
    return c;
}

inline dominio::ItemDaVenda camiseta() {
    return {.variacao_id = 7, .descricao = "Camiseta básica", .variacao = "M · Azul", .codigo = "CB-M-AZ",
            .quantidade = 2, .preco_unitario = 4990, .total = 9980};
}
// The unit price is already the promotional one: 15990 in full, 12990 charged. The three warranty
// months feed linha_de_garantia in venda_a_vista.
inline dominio::ItemDaVenda calca_em_promocao() {
    return {.variacao_id = 9, .descricao = "Calça jeans", .variacao = "40 · Índigo", .codigo = "CJ-40",
            .quantidade = 1, .preco_unitario = 12990, .total = 12990, .garantia_meses = 3, .preco_cheio = 15990,
            .promocao = "Queima de verão"};
}
inline dominio::ItemDaVenda avulso() {
    return {.variacao_id = 0, .descricao = "Ajuste de barra", .variacao = "", .codigo = "AVULSO", .quantidade = 1,
            .preco_unitario = 1500, .total = 1500};
}

// A cash sale with a discount, change, a seller, a customer and a warranty.
inline ComprovanteVenda venda_a_vista() {
    ComprovanteVenda v;
    v.loja = "Ateliê Açaí";
    v.computador = "CAIXA-1";
    v.operador = "Maria José";
    v.data_hora = "07/03/2025 14:05";
    v.numero = 42;
    v.vendedor = "João";
    v.cliente = "Ana Luíza";
    v.linha_extra = linha_de_cashback(450, "2025-06-05");
    v.itens = {camiseta(), calca_em_promocao()};
    v.pagamentos = {{dominio::FormaPagamento::dinheiro, 20000}, {dominio::FormaPagamento::pix, 2000}};
    // The items give 9980 + 12990 = 22970, less 1000 is 21970. The payments add up to 22000, which
    // leaves 30 in change. promocao stays 0 because the trousers' own price already includes their
    // reduction.
    v.resumo = {.subtotal = 22970, .promocao = 0, .desconto = 1000, .total = 21970, .troco = 30, .pecas = 3};
    // The dereference relies on the item having a warranty. The start date is chosen apart from
    // the sale's date: three months after 31 January would be 31 April, a day that does not exist.
    v.garantias = {*linha_de_garantia(dominio::Data{2025, 1, 31}, calca_em_promocao())};
    v.politica_troca = "Trocas em até 30 dias com etiqueta e este comprovante.\nNão trocamos peças íntimas.";
    return v;
}

// A credit sale in three instalments, paid with an exchange voucher too.
inline ComprovanteVenda venda_no_crediario() {
    ComprovanteVenda v;
    v.loja = "Loja";
    v.computador = "BALCAO";
    v.operador = "Caio";
    v.data_hora = "10/04/2025 09:30";
    // Seven digits, one more than the six to which number 42 is padded when printed as 000042.
    v.numero = 1234567;
    v.cliente = "Bruna Ferreira";
    v.vale_troca = "VT0A1B2C3D";
    v.itens = {camiseta()};
    v.pagamentos = {{dominio::FormaPagamento::vale_troca, 980}, {dominio::FormaPagamento::crediario, 9000}};
    v.resumo = {.subtotal = 9980, .total = 9980, .pecas = 2};
    // The three instalments of 3000 add up to the 9000 paid on credit; the voucher's 980 covers
    // the rest of the 9980.
    v.parcelas = {{"10/05/2025", 1, 3000}, {"10/06/2025", 2, 3000}, {"10/07/2025", 3, 3000}};
    v.regras_crediario = "Em atraso: multa de 2% sobre a parcela e juros de mora de 1% ao mês, proporcionais aos dias.";
    return v;
}

}  // namespace balcora::teste
