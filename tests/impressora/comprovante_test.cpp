/*
 * Turns the sample sales into printer bytes and checks them in two ways. The golden test compares
 * whole receipts with a stored file, so any change of layout shows up there. The other two search
 * the raw bytes for a command or a phrase, to pin down when the drawer opens and which blocks are
 * left out.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

// Copies byte for byte, zeros included, so searches can match printer commands as well as text.
// Accented letters stay in the printer's code page, not UTF-8.
std::string como_texto(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Edits its own copy of the credit sale. Instalments and voucher must go because the payment
// becomes debit alone: 9980 less the promotion of 1000 is 8980.
ComprovanteVenda cancelada_segunda_via() {
    auto v = venda_no_crediario();
    v.parcelas.clear();
    v.vale_troca.reset();
    v.pagamentos = {{dominio::FormaPagamento::debito, 8980}};
    v.resumo = {.subtotal = 9980, .promocao = 1000, .desconto = 0, .total = 8980, .pecas = 2};
    v.itens[0].preco_cheio = 5490;  // a promotion without a name
    v.cancelada = true;
    v.segunda_via = true;
    // Not an empty string, yet it holds nothing printable: the case covers a policy made only of
    // blanks.
    v.politica_troca = " \r\n ";
    return v;
}

// The first two cases share one sale, so their differences come only from the width and the code
// page.
TEST(ComprovanteDeVenda, Dourado) {
    conferir_dourado(
        "comprovante_de_venda.txt",
        {
            {"a vista, 48 colunas, cp860, gaveta", montar_comprovante_de_venda(config(PaginaDeCodigo::cp860, 48),
                                                                                venda_a_vista(), true)},
            {"a vista, 32 colunas, sem acento", montar_comprovante_de_venda(config(PaginaDeCodigo::sem_acento, 32),
                                                                             venda_a_vista(), true)},
            {"crediario, 32 colunas, cp850, sem guilhotina",
             montar_comprovante_de_venda(config(PaginaDeCodigo::cp850, 32, false), venda_no_crediario(), false)},
            {"cancelada, 2a via, 48 colunas, cp850",
             montar_comprovante_de_venda(config(PaginaDeCodigo::cp850, 48), cancelada_segunda_via(), false)},
        });
}

TEST(ComprovanteDeVenda, GavetaSoQuandoPedidaEConfigurada) {
    using namespace std::string_literals;
    // The s suffix is essential: the drawer command contains a zero byte, at which a string built
    // from a plain literal would end.
    const std::string inicio_com_gaveta = "\x1B@\x1Bt\x03\x1Bp\x00\x19\xFA"s;
    for (bool pedir : {false, true})
        for (bool tem : {false, true}) {
            auto t = como_texto(montar_comprovante_de_venda(config(PaginaDeCodigo::cp860, 48, true, tem),
                                                            venda_a_vista(), pedir));
            EXPECT_EQ(t.starts_with(inicio_com_gaveta), pedir && tem);
            // Reset takes two bytes and the code page selection three, so the drawer command
            // starts at offset 5. In the other three combinations it must not appear anywhere in
            // the receipt.
            EXPECT_EQ(t.find("\x1Bp"), pedir && tem ? 5u : std::string::npos);
        }
}

TEST(ComprovanteDeVenda, BlocosOpcionais) {
    auto simples = venda_a_vista();
    // Subtotal equals total and the cash paid below is exact, so there is no discount or change to
    // print.
    simples.resumo = {.subtotal = 9980, .total = 9980, .pecas = 2};
    simples.itens = {camiseta()};
    simples.pagamentos = {{dominio::FormaPagamento::dinheiro, 9980}};
    simples.garantias.clear();
    simples.linha_extra.reset();
    // The unaccented page keeps the output in ASCII, which lets the searches below use plain words
    // such as "Promocao" and "Luiza".
    auto t = como_texto(montar_comprovante_de_venda(config(PaginaDeCodigo::sem_acento, 48), simples, false));
    for (const char* ausente : {"Subtotal", "Desconto", "Troco", "Promocao (leve", "GARANTIA", "CREDIARIO"})
        EXPECT_EQ(t.find(ausente), std::string::npos) << ausente;
    // A customer without instalments: only the name, before the sale number.
    EXPECT_LT(t.find("Cliente: Ana Luiza\n"), t.find("Venda 000042  Caixa CAIXA-1\n"));
    // The sale still has its own policy, so the heading must appear without the generic sentence
    // checked next.
    EXPECT_NE(t.find("POLITICA DE TROCA"), std::string::npos);
    EXPECT_EQ(t.find("Trocas com este comprovante."), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
