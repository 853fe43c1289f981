/*
 * Checks money held as a signed 64-bit count of centavos: checked arithmetic, rounded shares,
 * Brazilian text in both directions, and the limits of cash operations. Results come back as a
 * value or an error, and the two shared error constants separate a well-formed amount that does
 * not fit from text that is not an amount. Most tests run a table of inputs through one function
 * and print the input when a row fails. Writing and reading are first tested apart, then joined in
 * a round trip that includes both ends of the range.
 */
#include "dominio/dinheiro.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace balcora::dominio {
namespace {

// The range is lopsided: MIN has no positive twin, since -MIN is one more than MAX. Several cases
// below rest on that single centavo.
constexpr Dinheiro MIN = std::numeric_limits<Dinheiro>::min();
constexpr Dinheiro MAX = std::numeric_limits<Dinheiro>::max();
// Comparing a result with one of these holds only if the result carries an error and it is the
// same one, so a returned value fails the test instead of passing unnoticed.
const auto GRANDE = std::unexpected(ErroDinheiro::grande_demais);
const auto INVALIDO = std::unexpected(ErroDinheiro::valor_invalido);

TEST(Dinheiro, Sentencas) {
    EXPECT_EQ(mensagem(ErroDinheiro::grande_demais), "O valor ficou grande demais para ser calculado.");
    EXPECT_EQ(mensagem(ErroDinheiro::valor_invalido), "Valor inválido: use números como 27,90.");
}

TEST(Dinheiro, TextoFormaBrasileira) {
    // The last two digits are the centavos and are padded, so 5 gives 0,05; points group the rest
    // in threes. The minus goes before R$. MIN needs its magnitude worked out without negating it
    // in 64 bits, where the result would not fit.
    const std::pair<Dinheiro, const char*> casos[] = {
        {0, "R$ 0,00"},
        {5, "R$ 0,05"},
        {100, "R$ 1,00"},
        {98765, "R$ 987,65"},
        {123456, "R$ 1.234,56"},
        {987654, "R$ 9.876,54"},
        {-987654, "-R$ 9.876,54"},
        {-5, "-R$ 0,05"},
        {100000000, "R$ 1.000.000,00"},
        {MAX, "R$ 92.233.720.368.547.758,07"},
        {MIN, "-R$ 92.233.720.368.547.758,08"},
    };
    for (const auto& [valor, texto] : casos) EXPECT_EQ(texto_dinheiro(valor), texto) << valor;
}

TEST(Dinheiro, AritmeticaConferidaNosLimites) {
    EXPECT_EQ(somar(2790, 10), 2800);
    EXPECT_EQ(somar(MAX, 0), MAX);
    // One step past either end must give the error; a wrapped sum would show a huge negative
    // amount.
    EXPECT_EQ(somar(MAX, 1), GRANDE);
    EXPECT_EQ(somar(MIN, -1), GRANDE);
    EXPECT_EQ(subtrair(MIN, 1), GRANDE);
    // 0 - MIN is MAX + 1 and does not fit, while -1 - MIN on the next line is exactly MAX. Turning
    // the subtraction into an addition of -MIN would break both.
    EXPECT_EQ(subtrair(0, MIN), GRANDE);
    EXPECT_EQ(subtrair(-1, MIN), MAX);
    EXPECT_EQ(multiplicar(2790, 3), 8370);
    EXPECT_EQ(multiplicar(MIN, -1), GRANDE);
    // MAX / 2 + 1 is 2^62, so doubling it gives 2^63, the first value that no longer fits.
    EXPECT_EQ(multiplicar(MAX / 2 + 1, 2), GRANDE);
    EXPECT_EQ(multiplicar(-4, 0), 0);
    const Dinheiro linhas[] = {MAX - 10, 5, 5};
    EXPECT_EQ(somar_todos(linhas), MAX);
    // The running total reaches MAX after three items and overflows on the 1. The -100 would bring
    // the true total back into range, but the result is still the error, so the order of the items
    // matters near the limits.
    const Dinheiro demais[] = {MAX - 10, 5, 5, 1, -100};
    EXPECT_EQ(somar_todos(demais), GRANDE);  // the first overflow stops the sum
    EXPECT_EQ(somar_todos({}), 0);
}

TEST(Dinheiro, PercentualArredondaMeioParaCima) {
    // The rate is in hundredths of a percent: 1000 is 10% and 10000 is the whole amount.
    struct Caso { Dinheiro valor; Taxa taxa; Dinheiro esperado; };
    // 10% of 1995 is 199,5 and rounds up to 200, while 1994 gives 199,4 and stays at 199. A half
    // always moves towards the larger number, so -199,5 becomes -199, not -200.
    const Caso casos[] = {
        {1999, 1000, 200}, {1995, 1000, 200}, {1994, 1000, 199}, {0, 1000, 0},
        {10000, 10000, 10000}, {12345, 0, 0}, {1, 5000, 1}, {1, 4999, 0},
        // Negative amounts: floor division, so -0,5 goes to 0 and -0,6 to -1.
        {-5, 1000, 0}, {-6, 1000, -1}, {-1995, 1000, -199},
        // The product passes 64 bits before the division and still gives the exact share.
        {MAX, 10000, MAX}, {MIN, 10000, MIN}, {MAX / 2, 20000, MAX - 1},
    };
    for (const auto& c : casos) EXPECT_EQ(percentual_de(c.valor, c.taxa), c.esperado) << c.valor << " " << c.taxa;
    // 100,01% of MAX is past the range even after the division, so here the error concerns the
    // result and not the intermediate product.
    EXPECT_EQ(percentual_de(MAX, 10001), GRANDE);
    EXPECT_EQ(percentual_de(MIN, std::numeric_limits<Taxa>::max()), GRANDE);
}

TEST(Dinheiro, DivisaoProporcional) {
    struct Caso { std::int64_t valor, total, parte, esperado; };
    // Computes valor × parte / total with the same rounding of halves: 1000 × 2 / 3 is 666,67 and
    // gives 667; -5 × 1 / 2 is -2,5 and gives -2. A total of zero or less yields 0 instead of an
    // error, so there is no division by zero.
    const Caso casos[] = {
        {1000, 3, 1, 333}, {1000, 3, 2, 667}, {5, 2, 1, 3}, {-5, 2, 1, -2}, {-7, 2, 1, -3},
        {1000, 0, 1, 0}, {1000, -3, 1, 0}, {MIN, 0, MIN, 0},
        {MAX, MAX, MAX, MAX}, {MIN, MAX, 1, -1},
        {MAX, 2, 1, MAX / 2 + 1},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(dividir_proporcional(c.valor, c.total, c.parte), c.esperado) << c.valor << " " << c.total << " " << c.parte;
    }
    EXPECT_EQ(dividir_proporcional(MAX, 1, 2), GRANDE);
    EXPECT_EQ(dividir_proporcional(MIN, 1, MIN), GRANDE);  // 2 × valor × parte passes even 128 bits
    // The quotient is exactly 2^63, one more than MAX, although the product itself fits easily in
    // 128 bits.
    EXPECT_EQ(dividir_proporcional(MIN, 1, -1), GRANDE);
}

TEST(Dinheiro, TextoPercentual) {
    // Trailing zeros of the fraction are dropped but inner ones stay: 1250 is 12,5% and 1205 is
    // 12,05%.
    const std::pair<Taxa, const char*> casos[] = {
        {0, "0%"}, {5, "0,05%"}, {33, "0,33%"}, {50, "0,5%"}, {100, "1%"}, {1000, "10%"},
        {1200, "12%"}, {1205, "12,05%"}, {1250, "12,5%"}, {10000, "100%"},
        {std::numeric_limits<Taxa>::max(), "42949672,95%"},
    };
    for (const auto& [taxa, texto] : casos) EXPECT_EQ(texto_percentual(taxa), texto) << taxa;
}

TEST(Dinheiro, TextoPromocao) {
    EXPECT_EQ(texto_promocao(PromocaoLevePague{3, 2}), "Leve 3 pague 2");
    EXPECT_EQ(texto_promocao(PromocaoPercentual{1500}), "15% de desconto");
    EXPECT_EQ(texto_promocao(PromocaoPercentual{1250}), "12,5% de desconto");
}

TEST(Dinheiro, LerFormaBrasileira) {
    // A single decimal digit means tenths, so 1.234,5 is 123450 centavos. A no-break space after
    // R$ is accepted, and leading zeros do not count towards overflow, however many there are.
    const std::pair<const char*, Dinheiro> aceitos[] = {
        {"27,90", 2790}, {"100,00", 10000}, {"R$ 1.234,5", 123450}, {"12", 1200}, {"0,05", 5},
        {"  R$\u00a027,9 ", 2790}, {"R$27", 2700}, {"1.234.567,89", 123456789}, {"-R$ 9.876,54", -987654},
        {"-0,01", -1}, {"R$ 92.233.720.368.547.758,07", MAX}, {"-R$ 92.233.720.368.547.758,08", MIN},
        {"000000000000000000000000000001", 100},
    };
    for (const auto& [texto, valor] : aceitos) EXPECT_EQ(ler_dinheiro(texto), valor) << texto;

    // A comma needs digits on both sides and at most two after it. The sign comes before R$, never
    // after, and digits of other scripts or broken UTF-8 are refused.
    const char* recusados[] = {
        "", "   ", "R$", "12,345", "1,2,3", ",50", "12,", "27.90,", "abc", "1 234,00", "+5", "--5",
        "R$ -5", "12,3a", "١٢", "27\xff", "R$ R$ 1",
        // A point that does not group thousands is a typing mistake, never a silent R$ 2.790,00.
        "27.90", "1.2.3", ".123", "1234.567", "1.23,45", "1.2345", "1..234", "1.234.",
    };
    for (const char* texto : recusados) EXPECT_EQ(ler_dinheiro(texto), INVALIDO) << texto;

    // Well-formed text one centavo beyond each limit: the answer must be the size error, not the
    // typing error, so the user gets the right sentence.
    EXPECT_EQ(ler_dinheiro("92.233.720.368.547.758,08"), GRANDE);
    EXPECT_EQ(ler_dinheiro("-92.233.720.368.547.758,09"), GRANDE);
    EXPECT_EQ(ler_dinheiro("99999999999999999999999999999999999999999999"), GRANDE);
}

TEST(Dinheiro, LerDesfazOTexto) {
    // MIN is the demanding value here, because its digits without the sign do not fit in a
    // Dinheiro.
    for (Dinheiro v : {Dinheiro{0}, Dinheiro{1}, Dinheiro{-1}, Dinheiro{123456789}, Dinheiro{-98765}, MAX, MIN}) {
        EXPECT_EQ(ler_dinheiro(texto_dinheiro(v)), v) << v;
    }
}

TEST(Caixa, SentencasELimites) {
    EXPECT_EQ(mensagem(ErroCaixa{ErroCaixa::Tipo::valor_nao_positivo}), "O valor precisa ser maior que zero.");
    EXPECT_EQ(mensagem(ErroCaixa{ErroCaixa::Tipo::acima_do_maximo}),
              "O valor passou do máximo aceito. Confira o que foi digitado.");
    EXPECT_EQ(mensagem(ErroCaixa{ErroCaixa::Tipo::fundo_negativo}), "O fundo de troco não pode ser negativo.");
    EXPECT_EQ(mensagem(ErroCaixa{ErroCaixa::Tipo::motivo_longo}), "O motivo pode ter no máximo 100 letras.");
    EXPECT_EQ(mensagem(ErroCaixa{ErroCaixa::Tipo::acima_da_gaveta}),
              "O valor é maior do que o disponível na gaveta. Confira o que foi digitado ou chame o gerente.");
    EXPECT_EQ(mensagem(ErroCaixa::de(ErroDinheiro::grande_demais)), "O valor ficou grande demais para ser calculado.");

    using T = ErroCaixa::Tipo;
    // The ceiling is inclusive: 10,000,000 centavos, or R$ 100.000,00, passes and one centavo more
    // is refused.
    EXPECT_TRUE(conferir_valor_caixa(10'000'000));
    EXPECT_TRUE(conferir_valor_caixa(1));
    EXPECT_EQ(conferir_valor_caixa(10'000'001).error().tipo, T::acima_do_maximo);
    EXPECT_EQ(conferir_valor_caixa(0).error().tipo, T::valor_nao_positivo);
    EXPECT_EQ(conferir_valor_caixa(MIN).error().tipo, T::valor_nao_positivo);
    // Zero is a valid opening float, unlike the movement amounts above, which must be positive.
    EXPECT_TRUE(conferir_fundo_caixa(0));
    EXPECT_TRUE(conferir_fundo_caixa(10'000'000));
    EXPECT_EQ(conferir_fundo_caixa(-1).error().tipo, T::fundo_negativo);
    EXPECT_EQ(conferir_fundo_caixa(10'000'001).error().tipo, T::acima_do_maximo);
    std::string cem_cedilhas;
    for (int i = 0; i < 100; ++i) cem_cedilhas += "ç";
    EXPECT_TRUE(conferir_motivo_caixa(cem_cedilhas));  // 200 bytes, 100 characters
    EXPECT_EQ(conferir_motivo_caixa(cem_cedilhas + "a").error().tipo, T::motivo_longo);
    // Taking out exactly what the drawer holds is allowed; the refusal starts one centavo above.
    EXPECT_TRUE(conferir_retirada(500, 500));
    EXPECT_EQ(conferir_retirada(501, 500).error().tipo, T::acima_da_gaveta);
}

}  // namespace
}  // namespace balcora::dominio
