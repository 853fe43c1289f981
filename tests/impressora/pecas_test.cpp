/*
 * Checks the slip that lists pieces, here for goods taken home on approval. condicional fills
 * every optional section, and the golden cases print it in full and with those sections emptied.
 * The other tests cover several copies in one job and the cash drawer.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

CupomDePecas condicional() {
    CupomDePecas p;
    p.loja = "Ateliê Açaí";
    p.titulo = "CONDICIONAL Nº 15";
    p.cliente = "Ana Luíza";
    p.linha_1 = "Saída: 07/03/2025";
    p.linha_2 = "Devolver até 10/03/2025";
    p.pecas = {{"Camiseta básica M · Azul", "CB-M-AZ", 2, 4990}, {"Calça jeans 40 · Índigo", "CJ-40", 1, 15990}};
    // Longer than both paper widths, so it has to be wrapped.
    p.observacao = "Cliente vai provar em casa e decidir até sexta-feira, com a filha, as duas peças.";
    p.avisos = {"As peças devem voltar com etiqueta.", "O que não voltar até a data será cobrado como venda."};
    p.assinatura = true;
    return p;
}

TEST(CupomDePecas, Dourado) {
    auto sem_extras = condicional();
    // Spaces alone, so the case shows how a blank note is treated, not just an empty one.
    sem_extras.observacao = "   ";
    sem_extras.avisos.clear();
    sem_extras.assinatura = false;
    conferir_dourado("cupom_de_pecas.txt",
                     {
                         {"condicional, 48 colunas, cp860", montar_cupom_de_pecas(config(PaginaDeCodigo::cp860, 48), condicional())},
                         {"condicional, 32 colunas, cp850", montar_cupom_de_pecas(config(PaginaDeCodigo::cp850, 32), condicional())},
                         {"sem observacao nem avisos, 32 colunas, sem acento",
                          montar_cupom_de_pecas(config(PaginaDeCodigo::sem_acento, 32, false), sem_extras)},
                     });
}

TEST(CupomDePecas, ViasNoMesmoTrabalhoCadaUmaComSeuCorte) {
    // Feed of four lines followed by the cut. "d" is a hex digit, hence the split literal.
    const std::string fim_com_corte = std::string("\x1B" "d\x04") + "\x1DV\x42\x03";
    for (bool guilhotina : {true, false}) {
        const auto cfg = config(PaginaDeCodigo::cp860, 48, guilhotina);
        auto pedido = condicional();
        // vias is left at its default here, and the result serves as the single copy to compare
        // with.
        const auto uma = montar_cupom_de_pecas(cfg, pedido);
        pedido.vias = 2;
        const auto duas = montar_cupom_de_pecas(cfg, pedido);
        const std::string via(uma.begin(), uma.end()), trabalho(duas.begin(), duas.end());
        // The second copy repeats everything, including the ESC @ that resets the printer, so no
        // formatting carries over from the first.
        EXPECT_EQ(trabalho, via + via) << guilhotina;
        EXPECT_TRUE(via.starts_with("\x1B@")) << guilhotina;
        // The second copy starts right after the first one's feed and, with a cutter, its cut.
        EXPECT_TRUE(via.ends_with(guilhotina ? fim_com_corte : std::string("\x1B" "d\x04"))) << guilhotina;
        // One comparison covers both settings: a cut must be found with a cutter and must be
        // missing without one.
        EXPECT_EQ(trabalho.find("\x1DV") == std::string::npos, !guilhotina);
    }
}

TEST(CupomDePecas, NuncaAbreAGaveta) {
    // Drawer enabled in the settings, yet ESC p must not appear.
    auto b = montar_cupom_de_pecas(config(PaginaDeCodigo::cp860, 48, true, true), condicional());
    EXPECT_EQ(std::string(b.begin(), b.end()).find("\x1Bp"), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
