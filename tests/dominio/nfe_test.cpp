/*
 * Checks the arithmetic that turns an invoice line into stock units and a unit cost, and the
 * sentences for its errors. Quantities are integers with four implied decimals, so 10000 is one
 * unit. A line's total is products less discount plus expenses and taxes; conversion multiplies
 * the quantity by a factor and divides that total by the resulting units. Failures come back as
 * typed errors, not as wrapped or truncated numbers.
 */
#include "dominio/nfe.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace balcora::dominio {
namespace {

// Amounts not named here stay at zero, so the line's total equals vProd until a test sets a
// discount, expense or tax.
ItemNota linha(std::int64_t qCom, std::int64_t vProd) {
    return ItemNota{.xProd = "Camiseta lisa", .qCom = qCom, .qTrib = qCom, .vProd = vProd};
}

// 10000 - 500 + 300 + 200 + 100 = 10100.
TEST(TotalItemNota, SomaDescontoDespesasEImpostos) {
    ItemNota item = linha(10000, 10000);
    item.vDesc = 500;
    item.despesas = 300;
    item.vIPI = 200;
    item.vICMSST = 100;
    EXPECT_EQ(total_item_nota(item), 10100);
}

// The first line totals -1; the other two pass the ends of the 64-bit range by one, upwards and
// downwards. All give the same error, which carries the product's name.
TEST(TotalItemNota, NegativoOuEstouroFicaForaDoLimite) {
    ItemNota desconto_maior = linha(10000, 1000);
    desconto_maior.vDesc = 1001;
    ItemNota estouro = linha(10000, std::numeric_limits<std::int64_t>::max());
    estouro.vIPI = 1;
    ItemNota estouro_negativo = linha(10000, std::numeric_limits<std::int64_t>::min());
    estouro_negativo.vDesc = 1;
    for (const auto& item : {desconto_maior, estouro, estouro_negativo}) {
        auto r = total_item_nota(item);
        ASSERT_FALSE(r);
        EXPECT_EQ(mensagem(r.error()), "Camiseta lisa: quantidade ou valor fora do limite.");
    }
}

// A factor is suggested only if qTrib / qCom is exact and lies between 1 and 10,000: 120000 /
// 10000 gives 12, and 125000 / 10000 leaves a remainder. Two negative quantities give none, even
// though their quotient would be 12.
TEST(FatorConversao, SoSugereDivisaoExataDentroDoLimite) {
    struct Caso {
        std::int64_t qTrib, qCom;
        std::optional<std::uint32_t> fator;
    };
    for (auto c : {Caso{120000, 10000, 12}, Caso{125000, 10000, {}}, Caso{10000, 120000, {}},
                   Caso{100010000, 10000, {}}, Caso{100000000, 10000, 10000}, Caso{10000, 10000, 1},
                   Caso{0, 10000, {}}, Caso{10000, 0, {}}, Caso{-120000, -10000, {}}}) {
        EXPECT_EQ(fator_conversao(c.qTrib, c.qCom), c.fator) << c.qTrib << " / " << c.qCom;
    }
}

// Only the converted quantity has to be whole: 1.5 times 2 gives 3 units at 300 / 3 = 100. Cost
// rounds to the nearest integer with halves up, so 1000 / 3 is 333 and 1001 / 2 is 501. The last
// row is the largest accepted quantity, a million units, whose tiny cost rounds to 0.
TEST(ConverterItemNota, UnidadesECustoArredondado) {
    struct Caso {
        std::int64_t qCom;
        std::uint32_t fator;
        std::int64_t total;
        ItemConvertido esperado;
    };
    for (auto c : {Caso{20000, 12, 12000, {24, 500}}, Caso{15000, 2, 300, {3, 100}},
                   Caso{30000, 1, 1000, {3, 333}}, Caso{20000, 1, 1001, {2, 501}},
                   Caso{10000, 10000, 0, {10000, 0}}, Caso{10000000000, 1, 7, {1000000, 0}}}) {
        auto r = converter_item_nota(linha(c.qCom, c.total), c.fator);
        ASSERT_TRUE(r) << mensagem(r.error());
        EXPECT_EQ(*r, c.esperado) << c.qCom << " x " << c.fator;
    }
}

TEST(ConverterItemNota, Recusas) {
    using T = ErroNfe::Tipo;
    struct Caso {
        std::int64_t qCom;
        std::uint32_t fator;
        std::int64_t total;
        T tipo;
    };
    constexpr auto maximo = std::numeric_limits<std::int64_t>::max();
    // Zero and negative quantities count as out of range, not as fractions. One unit past a
    // million is refused, as is a product that would overflow, and a total at the 64-bit maximum
    // is refused even for one unit.
    for (auto c : {Caso{10000, 0, 100, T::fator_invalido}, Caso{10000, 10001, 100, T::fator_invalido},
                   Caso{15000, 1, 100, T::conversao_nao_inteira}, Caso{0, 1, 100, T::fora_do_limite},
                   Caso{-10000, 1, 100, T::fora_do_limite}, Caso{10000010000, 1, 100, T::fora_do_limite},
                   Caso{maximo, 2, 100, T::fora_do_limite}, Caso{10000, 1, maximo, T::fora_do_limite},
                   Caso{1, 1, 100, T::conversao_nao_inteira}}) {
        auto r = converter_item_nota(linha(c.qCom, c.total), c.fator);
        ASSERT_FALSE(r) << c.qCom << " x " << c.fator;
        EXPECT_EQ(r.error().tipo, c.tipo) << c.qCom << " x " << c.fator;
    }
}

// The total here is -100, and conversion reports that failure as its own instead of computing a
// negative cost.
TEST(ConverterItemNota, DescontoMaiorQueOsProdutosFicaForaDoLimite) {
    ItemNota item = linha(10000, 100);
    item.vDesc = 200;
    EXPECT_EQ(converter_item_nota(item, 1).error().tipo, ErroNfe::Tipo::fora_do_limite);
}

TEST(ErroNfe, Frases) {
    using T = ErroNfe::Tipo;
    // The detail plays a different part by type: it follows a fixed opening for a bad key or XML,
    // is the whole sentence for "outro", and names the product when the units aren't whole.
    EXPECT_EQ(mensagem({T::chave_invalida, "precisa ter 44 posições"}),
              "Chave de acesso inválida: precisa ter 44 posições");
    EXPECT_EQ(mensagem({T::xml_invalido, "falta infNFe"}), "XML da nota inválido: falta infNFe");
    EXPECT_EQ(mensagem({T::outro, "Nota já lançada."}), "Nota já lançada.");
    EXPECT_EQ(mensagem({T::fator_invalido, {}}), "Fator de conversão deve ficar entre 1 e 10.000.");
    EXPECT_EQ(mensagem({T::conversao_nao_inteira, "Meia"}),
              "Meia: a quantidade convertida não dá unidades inteiras. Confira o fator (ex.: caixa com 12 = "
              "fator 12).");
}

}  // namespace
}  // namespace balcora::dominio
