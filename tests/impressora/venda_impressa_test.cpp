/*
 * Checks how a loaded sale becomes the data of its printed receipt, before any printer bytes
 * exist. comprovante_da_venda derives the warranty ends, the credit rules and the cashback line;
 * abre_gaveta decides separately about the drawer. Each test starts from venda_carregada and
 * changes the fields it needs.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"

namespace balcora::teste {
namespace {

dominio::VendaCompleta venda_carregada() {
    dominio::VendaCompleta v;
    v.numero = 42;
    v.data_hora = "31/01/2025 10:00";
    v.data = "2025-01-31";
    v.operador = "Maria";
    v.itens = {camiseta(), calca_em_promocao(), avulso()};
    // One month from 31 January has no matching day, so the end falls on 28 February; three months
    // end on 30 April for the same reason.
    v.itens[0].garantia_meses = 1;
    v.pagamentos = {{dominio::FormaPagamento::credito, 100}, {dominio::FormaPagamento::dinheiro, 100}};
    v.parcelas = {{1, "2025-02-28", 5000}};
    // Hundredths of a percent per month: 50 prints as 0,5%.
    v.juros_mora = 50;
    v.cashback_ganho = 450;
    v.cashback_vence = "2025-04-30";
    return v;
}

TEST(VendaImpressa, ComprovanteDaVendaCarregada) {
    auto c = comprovante_da_venda(venda_carregada(), "Loja", "PC-2", "Trocas em 30 dias.", true);
    EXPECT_EQ(c.computador, "PC-2");
    EXPECT_TRUE(c.segunda_via);
    EXPECT_EQ(c.garantias, (std::vector<std::string>{"Camiseta básica: 1 meses, até 28/02/2025",
                                                     "Calça jeans: 3 meses, até 30/04/2025"}));
    ASSERT_EQ(c.parcelas.size(), 1u);
    EXPECT_EQ(c.parcelas[0].vencimento, "28/02/2025");
    EXPECT_EQ(c.regras_crediario,
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 0,5% ao mês, proporcionais aos dias.");
    EXPECT_EQ(c.linha_extra, "Cashback ganho: R$ 4,50 · use até 30/04/2025");
}

TEST(VendaImpressa, CasosDeBorda) {
    auto v = venda_carregada();
    // Warranty ends are counted from this field, so an unreadable date leaves the list empty even
    // though data_hora is still valid.
    v.data = "sem data";
    // A negative rate is printed as 0%, not with a minus sign.
    v.juros_mora = -1;
    v.cashback_vence.reset();
    auto c = comprovante_da_venda(v, "Loja", "PC", "", false);
    EXPECT_TRUE(c.garantias.empty());
    EXPECT_EQ(c.regras_crediario,
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 0% ao mês, proporcionais aos dias.");
    // A missing expiry leaves the sentence without its date but does not remove the line.
    EXPECT_EQ(c.linha_extra, "Cashback ganho: R$ 4,50 · use até ");
    v.cancelada = true;
    // Cancelling the sale removes the line completely, as does a cashback of zero below.
    EXPECT_FALSE(comprovante_da_venda(v, "Loja", "PC", "", false).linha_extra);
    v.cancelada = false;
    v.cashback_ganho = 0;
    EXPECT_FALSE(comprovante_da_venda(v, "Loja", "PC", "", false).linha_extra);
}

TEST(VendaImpressa, GavetaSoComDinheiroEForaDaReimpressao) {
    auto v = venda_carregada();
    // The sale is part credit and part cash; one cash payment is enough to open the drawer.
    EXPECT_TRUE(abre_gaveta(v, false));
    EXPECT_FALSE(abre_gaveta(v, true));
    v.pagamentos = {{dominio::FormaPagamento::debito, 200}};
    EXPECT_FALSE(abre_gaveta(v, false));
}

}  // namespace
}  // namespace balcora::teste
