/*
 * Checks the cash drawer arithmetic: the expected amount, the limits and cleaned-up reason of a
 * cash movement, and the totals per payment form after change is taken off. Overflow and refused
 * input come back as error values, which the tests compare directly.
 */
#include "dominio/caixa/gaveta.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace balcora::dominio {
namespace {

TEST(Gaveta, EsperadoSomaEDescontaNaOrdem) {
    // 10000 + 4200 + 500 - 3000 - 1000 + 800 = 11500.
    EXPECT_EQ(esperado_na_gaveta({.fundo = 10000, .vendas = 4200, .suprimentos = 500, .sangrias = 3000,
                                  .devolucoes = 1000, .recebimentos = 800}),
              11500);
    constexpr Dinheiro maximo = std::numeric_limits<Dinheiro>::max();
    // The sum passes 64 bits before the subtractions would bring it back.
    EXPECT_EQ(esperado_na_gaveta({.fundo = maximo, .vendas = 1, .sangrias = 5}),
              std::unexpected(ErroDinheiro::grande_demais));
    // Overflow downwards gives the same error: 0 - maximo still fits, but taking 2 more falls one
    // below the smallest 64-bit value.
    EXPECT_EQ(esperado_na_gaveta({.fundo = 0, .sangrias = maximo, .devolucoes = 2}),
              std::unexpected(ErroDinheiro::grande_demais));
}

TEST(Gaveta, MovimentoNormalizado) {
    using T = ErroCaixa::Tipo;
    struct Caso {
        Dinheiro valor;
        std::string motivo;
        std::expected<std::string, T> esperado;
    };
    // Each é takes two bytes in UTF-8, so accepting 100 of them (200 bytes) and refusing 101 shows
    // that the limit counts characters.
    std::string cem;
    for (int i = 0; i < 100; ++i) cem += "é";
    // Amounts from 1 to 10'000'000 pass, both ends included. Runs of blanks shrink to one space,
    // and a blank reason becomes empty without being refused.
    const Caso casos[] = {
        {1, "  troco \t para   o  banco ", "troco para o banco"},
        {10'000'000, "   ", ""},
        {5000, cem, cem},
        {5000, cem + "é", std::unexpected(T::motivo_longo)},
        {0, "x", std::unexpected(T::valor_nao_positivo)},
        {10'000'001, "x", std::unexpected(T::acima_do_maximo)},
    };
    for (const auto& c : casos) {
        auto r = normalizar_movimento({TipoMovimentoCaixa::sangria, c.valor, c.motivo});
        if (c.esperado) {
            ASSERT_TRUE(r) << c.valor;
            EXPECT_EQ(r->motivo, *c.esperado);
        } else {
            ASSERT_FALSE(r) << c.valor;
            EXPECT_EQ(r.error().tipo, c.esperado.error());
        }
    }
}

TEST(Gaveta, TotaisPorFormaNaOrdemDasFormas) {
    // The 800 of change comes off cash alone, 5000 - 800 = 4200; the zero debit entry disappears
    // and the order no longer follows the input.
    auto r = totais_por_forma({{"cashback", 300}, {"pix", 2000}, {"dinheiro", 5000}, {"debito", 0}}, 800);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (std::vector<TotalDaForma>{{FormaPagamento::dinheiro, 4200},
                                             {FormaPagamento::pix, 2000},
                                             {FormaPagamento::cashback, 300}}));
    // Cash that was all change comes to zero and is left out.
    EXPECT_EQ(totais_por_forma({{"dinheiro", 800}}, 800).value(), std::vector<TotalDaForma>{});
}

}  // namespace
}  // namespace balcora::dominio
