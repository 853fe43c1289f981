/*
 * Checks the cash closing slip for a shortage, a surplus and an exact count, against a golden
 * file. All cases use the same shift from fechamento, which varies by the difference alone, so
 * changes between them come from that, the paper settings and the names.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

dominio::FechamentoDeCaixa fechamento(dominio::Dinheiro diferenca) {
    dominio::FechamentoDeCaixa f;
    f.turno_id = 3;
    f.dinheiro = {.fundo = 10000, .vendas = 25050, .suprimentos = 5000, .sangrias = 20000, .devolucoes = 1990,
                  .recebimentos = 3000};
    // The amounts agree with each other: 10000 + 25050 + 5000 - 20000 - 1990 + 3000 = 21060 cents.
    f.esperado = 21060;
    // The counted cash follows from the difference: -250 gives 20810, a shortage.
    f.contado = 21060 + diferenca;
    f.diferenca = diferenca;
    f.por_forma = {{dominio::FormaPagamento::dinheiro, 25050}, {dominio::FormaPagamento::credito, 128990}};
    f.vendas = 12;
    f.canceladas = 1;
    // Sum of the two payment forms, 25050 + 128990.
    f.total_vendido = 154040;
    return f;
}

TEST(CupomDeFechamento, Dourado) {
    conferir_dourado("cupom_de_fechamento.txt",
                     {
                         {"falta, 48 colunas, cp860", montar_cupom_de_fechamento(config(PaginaDeCodigo::cp860, 48), "Ateliê Açaí",
                                                                                 "CAIXA-1", "07/03/2025 18:30", fechamento(-250), "Maria José")},
                         {"sobra, 32 colunas, cp850, sem guilhotina",
                          montar_cupom_de_fechamento(config(PaginaDeCodigo::cp850, 32, false), "Ateliê Açaí", "CAIXA-1",
                                                     "07/03/2025 18:30", fechamento(500), "Maria José")},
                         {"sem diferenca, 32 colunas, sem acento",
                          montar_cupom_de_fechamento(config(PaginaDeCodigo::sem_acento, 32), "Loja", "PC", "",
                                                     fechamento(0), "Caio")},
                     });
}

TEST(CupomDeFechamento, NuncaAbreAGaveta) {
    // The drawer is enabled in the settings here, so its absence comes from the slip and not from
    // the configuration.
    auto b = montar_cupom_de_fechamento(config(PaginaDeCodigo::cp860, 48, true, true), "L", "C", "", fechamento(0), "X");
    EXPECT_EQ(std::string(b.begin(), b.end()).find("\x1Bp"), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
