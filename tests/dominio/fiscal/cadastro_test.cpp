/*
 * Checks how fiscal registration data is cleaned before it is stored: the CSC, a product's tax
 * codes and the Pix details. Each function returns either the normalized value or one refusal.
 * Blank optional data is a success holding no value, which is why some results are dereferenced
 * and then compared with nullopt.
 */
#include "dominio/fiscal/cadastro.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

TEST(ConferirCsc, BrancoEhNenhumEOTextoEhAparado) {
    const std::string frase = "CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.";
    EXPECT_EQ(*conferir_csc(std::nullopt), std::nullopt);
    EXPECT_EQ(*conferir_csc("  \t "), std::nullopt);
    EXPECT_EQ(*conferir_csc("  ABCDEFGH12345678 "), "ABCDEFGH12345678");
    EXPECT_EQ(*conferir_csc(std::string(36, 'z')), std::string(36, 'z'));
    // Lengths 15 and 37 lie just outside the range. The other two have an acceptable length and
    // fail because of the hyphen and the accented letter.
    for (const std::string& ruim : {std::string(15, 'a'), std::string(37, 'a'), std::string("ABCDEFGH-12345678"),
                                    std::string("ABCDEFGH1234567é")}) {
        EXPECT_EQ(conferir_csc(ruim).error(), frase) << ruim;
    }
}

TEST(FiscalDoProduto, DigitosEOrdemDasRecusas) {
    // Only the digits are kept, so typed punctuation is harmless; a field with no digits at all,
    // such as "..ab", becomes absent instead of invalid.
    EXPECT_EQ(*normalizar_fiscal_do_produto({"6109.10.00", "03.007.00", 8, 1}),
              (FiscalDoProdutoNormalizado{"61091000", "0300700", 8}));
    EXPECT_EQ(*normalizar_fiscal_do_produto({"..ab", "", 0, std::nullopt}),
              (FiscalDoProdutoNormalizado{std::nullopt, std::nullopt, 0}));
    // All three fields are wrong here, and the next checks correct one at a time: NCM is reported
    // first, then CEST, then the origin.
    EXPECT_EQ(normalizar_fiscal_do_produto({"6109100", "123", 9, 1}).error(),
              "NCM: 8 números (veja na nota do fornecedor ou com o contador).");
    EXPECT_EQ(normalizar_fiscal_do_produto({"61091000", "123", 9, 1}).error(),
              "CEST: 7 números (deixe em branco se o produto não tem).");
    EXPECT_EQ(normalizar_fiscal_do_produto({"61091000", "", 9, 1}).error(), "Origem da mercadoria: de 0 a 8.");
}

TEST(DadosPix, ValoresGuardados) {
    // The random key is stored in lower case, a name of 30 letters is cut to 25 instead of
    // refused, and the city is trimmed.
    auto pix = normalizar_dados_pix({"123E4567-E89B-12D3-A456-426614174000", std::string(30, 'N'), "  Campinas  "});
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->chave, "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(pix->nome, std::string(25, 'N'));
    EXPECT_EQ(pix->cidade, "Campinas");
    // The phone key is valid despite its spaces and hyphen, so the refusal comes from the missing
    // name.
    EXPECT_EQ(normalizar_dados_pix({"+55 11 99999-8888", "", "Campinas"}).error(), ErroPix::sem_nome);
    EXPECT_EQ(normalizar_dados_pix({"+55 11 99999-8888", "Loja", " "}).error(), ErroPix::sem_cidade);
    EXPECT_EQ(normalizar_dados_pix({"chave?", "Loja", "Campinas"}).error(), ErroPix::chave_invalida);
}

}  // namespace
}  // namespace balcora::dominio
