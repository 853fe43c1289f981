/*
 * These tests follow an exchange through its rules: checking the request, working out what the
 * returned pieces are worth, taking back part of the seller's commission and writing the voucher
 * code. The two money rules take what was already given back as an argument, so the caller has to
 * carry that running sum from one exchange to the next. Refusals are typed errors that mensagem
 * turns into the sentence a person reads. Note and voucher checks also use helpers from the text
 * and sale headers.
 */
#include "dominio/troca.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "dominio/texto.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {
namespace {

// Errors whose sentence needs data are built by named functions that carry it, such as the sale
// number or the piece name; the others need only their type. A money error wrapped by `de` keeps
// its own sentence, with nothing added about the exchange.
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

// A returned piece is worth its gross price times total over subtotal, with halves rounded up and
// the result held to what is left of the total. In the 3 to 2 sale each piece is worth 0.67, which
// rounds to 1; after two of them nothing is left and the third gets 0.
TEST(ValorDaTroca, TrocasParciaisSomamOTotalDaVenda) {
    struct Passo {
        Dinheiro bruto;
        Dinheiro esperado;
    };
    struct Caso {
        Dinheiro subtotal, total;
        std::vector<Passo> passos;
    };
    for (const auto& c : {
             // 3 pieces of R$ 100,00 with R$ 30,00 off: 1 piece, then the other two.
             Caso{30000, 27000, {{10000, 9000}, {20000, 18000}}},
             // Three pieces one at a time: 9000 each, the last one limited to what is left.
             Caso{30000, 27000, {{10000, 9000}, {10000, 9000}, {10000, 9000}}},
             // Rounding up would pass the total: the third one finds nothing left.
             Caso{3, 2, {{1, 1}, {1, 1}, {1, 0}}},
             // 3333,33 rounds down each time: the limit only ever lowers a value, never raises it.
             Caso{30000, 10000, {{10000, 3333}, {10000, 3333}, {10000, 3333}}},
         }) {
        // Starts again for each sale and then grows with each step, since the limit depends on the
        // exchanges made before.
        Dinheiro devolvido = 0;
        for (const auto& p : c.passos) {
            auto v = valor_da_troca(p.bruto, c.subtotal, c.total, devolvido);
            ASSERT_TRUE(v);
            EXPECT_EQ(*v, p.esperado) << c.subtotal << "/" << c.total << " já devolvido " << devolvido;
            // Only amounts above zero are added, so the running sum cannot go down between steps.
            devolvido += std::max<Dinheiro>(*v, 0);
        }
        // At most, not exactly: the last sale gives back 3 times 3333, which is 9999 of 10000.
        EXPECT_LE(devolvido, c.total);
    }
    // The price times the total is far beyond the money type even after dividing by 1, so the
    // answer has to be an error and not a wrapped number.
    EXPECT_EQ(valor_da_troca(std::numeric_limits<Dinheiro>::max(), 1, std::numeric_limits<Dinheiro>::max(), 0).error(),
              ErroTroca::de(ErroDinheiro::grande_demais));
}

// 5 % of 10 is half a cent and rounds up to 1, but no more than the commission still standing:
// with 2 paid and 2 already taken back the answer is 0. When more was taken back than paid, as in
// 100 against 300, the result stays at 0 and does not turn negative.
TEST(ComissaoAEstornar, MeioCentavoParaCimaAteOQueSobrouDaComissao) {
    struct Caso {
        Dinheiro valor;
        Taxa taxa;
        Dinheiro comissao, ja_estornada, esperado;
    };
    for (const auto& c : {Caso{10, 500, 2, 0, 1}, Caso{10, 500, 2, 1, 1}, Caso{10, 500, 2, 2, 0},
                          Caso{9000, 500, 1350, 0, 450}, Caso{9000, 0, 1350, 0, 0}, Caso{9000, 500, 100, 300, 0}}) {
        EXPECT_EQ(comissao_a_estornar(c.valor, c.taxa, c.comissao, c.ja_estornada).value(), c.esperado) << c.valor;
    }
}

// The first request has a zero quantity and also names one piece twice; the quantity is what gets
// reported, so that check comes first. The reason `outro` needs a note of at least 3 characters
// once spaces are joined, which "  ab  " does not reach. Other reasons may leave it empty, but the
// upper limit of 200 holds for them too.
TEST(ValidarPedidoTroca, RegrasNaOrdemEObservacaoNormalizada) {
    using T = ErroTroca::Tipo;
    // One character past the limit of 200.
    const std::string longa(201, 'a');
    struct Caso {
        std::vector<ItemTroca> itens;
        MotivoTroca motivo;
        std::string observacao;
        std::optional<T> erro;
    };
    for (const auto& c : {
             Caso{{}, MotivoTroca::defeito, "", T::sem_pecas},
             Caso{{{1, 0}, {1, 1}}, MotivoTroca::defeito, "", T::quantidade_invalida},
             Caso{{{1, 1}, {2, 1000}}, MotivoTroca::defeito, "", T::quantidade_invalida},
             Caso{{{1, 1}, {1, 1}}, MotivoTroca::defeito, "", T::peca_repetida},
             Caso{{{1, 1}}, MotivoTroca::outro, "  ab  ", T::motivo_invalido},
             Caso{{{1, 1}}, MotivoTroca::defeito, longa, T::motivo_invalido},
             Caso{{{1, 1}}, MotivoTroca::defeito, "", std::nullopt},
             Caso{{{1, 999}, {2, 1}}, MotivoTroca::outro, "  não   serviu ", std::nullopt},
         }) {
        auto r = validar_pedido_troca({.venda = 5, .itens = c.itens, .motivo = c.motivo, .observacao = c.observacao});
        if (c.erro) {
            ASSERT_FALSE(r) << c.observacao;
            EXPECT_EQ(r.error().tipo, *c.erro);
        } else {
            ASSERT_TRUE(r) << c.observacao;
            // What comes back is the tidied note, so later code should use the returned request
            // and not the one that was sent.
            EXPECT_EQ(r->observacao, juntar_espacos(c.observacao));
        }
    }
    // Characters, not bytes: 200 accented letters pass.
    std::string acentos;
    for (int i = 0; i < 200; ++i) acentos += "é";
    EXPECT_TRUE(validar_pedido_troca({.venda = 5, .itens = {{1, 1}}, .motivo = MotivoTroca::outro, .observacao = acentos}));
}

// Small numbers keep their leading zeros, so a code has eight digits after VT whatever the value.
// The second check makes sure that a code written here is accepted when someone types it in at a
// sale.
TEST(CodigoVale, VTEOitoHexadecimaisMaiusculos) {
    EXPECT_EQ(codigo_vale(0x00ab12cfU), "VT00AB12CF");
    EXPECT_EQ(normalizar_codigo_vale(codigo_vale(0xFFFFFFFFU)), "VTFFFFFFFF");
}

}  // namespace
}  // namespace balcora::dominio
