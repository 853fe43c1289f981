/*
 * Checks the small money and text rules of a sale: commission, available credit, cashback and the
 * cancellation reason, each with boundary values.
 */
#include "dominio/caixa/regras_venda.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

using F = FormaPagamento;

TEST(RegrasDaVenda, Comissao) {
    // Rates are in hundredths of a percent and halves round up: 5% of 10050 is 502,5 and gives
    // 503. The rate 3500 is held to 30%, and a negative one yields 0.
    const std::tuple<std::int64_t, Dinheiro, Dinheiro> casos[] = {
        {500, 10050, 503}, {333, 1000, 33}, {3500, 10000, 3000}, {-5, 10000, 0}, {0, 10000, 0}, {500, 10, 1}};
    for (const auto& [taxa, total, comissao] : casos) EXPECT_EQ(comissao_da_venda(taxa, total), comissao) << taxa;
}

TEST(RegrasDaVenda, CreditoDisponivelNuncaNegativo) {
    EXPECT_EQ(credito_disponivel(100000, 40000), 60000);
    EXPECT_EQ(credito_disponivel(100000, 100000), 0);
    EXPECT_EQ(credito_disponivel(100000, 150000), 0);
}

TEST(RegrasDaVenda, CashbackGanho) {
    const std::vector<Pagamento> misto{{F::dinheiro, 10000}, {F::cashback, 2000}};
    // Only the cash part counts, less the last argument: 10000 - 500 = 9500, and 5% of that is
    // 475. The 2000 paid with cashback earns nothing, and neither does crediario below.
    EXPECT_EQ(calcular_cashback(500, misto, 500), 475);
    EXPECT_EQ(calcular_cashback(0, misto, 500), 0);
    EXPECT_EQ(calcular_cashback(5000, misto, 0), 2000);  // held to 20%
    EXPECT_EQ(calcular_cashback(500, std::vector<Pagamento>{{F::crediario, 10000}}, 0), 0);
    EXPECT_EQ(calcular_cashback(500, std::vector<Pagamento>{{F::dinheiro, 100}}, 100), 0);
}

TEST(RegrasDaVenda, MotivoDoCancelamento) {
    EXPECT_EQ(normalizar_motivo_cancelamento_venda("  cliente \t desistiu\n "), "cliente desistiu");
    // Inner white space is collapsed before the length is checked; three letters pass here and the
    // two of "ok" do not.
    EXPECT_EQ(normalizar_motivo_cancelamento_venda("não"), "não");
    EXPECT_EQ(normalizar_motivo_cancelamento_venda(" ok "), std::nullopt);
    EXPECT_EQ(normalizar_motivo_cancelamento_venda("      "), std::nullopt);
    EXPECT_TRUE(normalizar_motivo_cancelamento_venda(std::string(200, 'x')));
    EXPECT_FALSE(normalizar_motivo_cancelamento_venda(std::string(201, 'x')));
}

}  // namespace
}  // namespace balcora::dominio
