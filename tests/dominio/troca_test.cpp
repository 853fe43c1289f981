#include "dominio/troca.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

TEST(ErroTroca, Frases) {
    using T = ErroTroca::Tipo;
    struct Caso {
        ErroTroca erro;
        const char* frase;
    };
    for (const auto& c : {
             Caso{{T::sem_pecas}, "Escolha pelo menos uma peça para trocar."},
             Caso{{T::quantidade_invalida}, "Quantidade inválida na troca."},
             Caso{{T::peca_repetida}, "A mesma peça aparece duas vezes na troca."},
             Caso{{T::motivo_invalido}, "Explique o motivo da troca (de 3 a 200 letras)."},
             Caso{ErroTroca::venda_cancelada(42), "A venda nº 42 foi cancelada: não aceita troca."},
             Caso{ErroTroca::item_inexistente(3), "Item 3 não existe nesta venda."},
             Caso{ErroTroca::acima_do_trocavel(2, "Camiseta polo P · Azul"),
                  "Só dá para trocar 2 peça(s) de Camiseta polo P · Azul."},
             Caso{{T::vale_invalido}, "Código de vale-troca inválido."},
             Caso{ErroTroca::de(ErroDinheiro::grande_demais), "O valor ficou grande demais para ser calculado."},
             Caso{ErroTroca::de(ErroDinheiro::valor_invalido), "Valor inválido: use números como 27,90."},
         }) {
        EXPECT_EQ(mensagem(c.erro), c.frase);
    }
}

}  // namespace
}  // namespace balcora::dominio
