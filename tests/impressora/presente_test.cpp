/*
 * Checks the gift slip, which names the items and the exchange policy but shows no prices. Golden
 * cases cover the layout with and without a policy; a separate test looks for text that must or
 * must not appear.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

// The CR LF pairs and the empty line imitate text typed into a form, which has to be cleaned up
// while wrapping.
const std::string POLITICA = "Trocas em até 30 dias com etiqueta.\r\n\r\nApresente este cupom no caixa da loja, por favor.";

TEST(CupomDePresente, Dourado) {
    dominio::VendaCompleta venda{.numero = 42, .data_hora = "07/03/2025 14:05",
                                 .itens = {camiseta(), avulso(), calca_em_promocao()}};
    dominio::VendaCompleta so_avulsos{.numero = 1234567, .data_hora = "10/04/2025 09:30", .itens = {avulso()}};
    conferir_dourado(
        "cupom_de_presente.txt",
        {
            {"com politica, 48 colunas, cp860",
             montar_cupom_de_presente(config(PaginaDeCodigo::cp860, 48), "Ateliê Açaí", venda, POLITICA)},
            {"com politica, 32 colunas, cp850",
             montar_cupom_de_presente(config(PaginaDeCodigo::cp850, 32), "Ateliê Açaí", venda, POLITICA)},
            {"so avulsos, sem politica, 32 colunas, sem acento",
             montar_cupom_de_presente(config(PaginaDeCodigo::sem_acento, 32, false), "Loja", so_avulsos, " \n ")},
        });
}

TEST(CupomDePresente, SemValoresNemGaveta) {
    dominio::VendaCompleta venda{.numero = 42, .data_hora = "x", .itens = {camiseta()}};
    auto b = montar_cupom_de_presente(config(PaginaDeCodigo::sem_acento, 48, true, true), "Loja", venda, "");
    std::string t(b.begin(), b.end());
    // Quantity and description come first, with the item code indented by four spaces on the next
    // line.
    EXPECT_NE(t.find("2 x Camiseta basica M - Azul\n    CB-M-AZ\n"), std::string::npos);
    // Looks for the price as it would be printed, since whoever receives the gift should not see
    // it.
    EXPECT_EQ(t.find("49,90"), std::string::npos);
    EXPECT_EQ(t.find("\x1Bp"), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
