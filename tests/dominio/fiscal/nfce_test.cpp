/*
 * Checks the pieces that go into an NFC-e before it is issued: the 44-character access key, its
 * random code, the values read from the emission date, the split of a discount over the lines, and
 * the barcode filter. The key tests use a minimal issuer and recompute the check digit locally, so
 * an error in the tested code cannot confirm itself. The date helpers feed one another: the year
 * read from the text decides whether tax rates exist.
 */
#include "dominio/fiscal/nfce.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// Fills just the fields these key tests need: the CNPJ, the UF and the municipality code.
Emitente emitente(std::string cnpj = "11222333000181") {
    Emitente e;
    e.cnpj = std::move(cnpj);
    e.endereco.uf = "SP";
    e.endereco.codigo_municipio = "3550308";
    return e;
}

// The modulo-11 digit of the first 43 characters, written out here apart from the code under test.
char digito_esperado(const std::string& chave) {
    int soma = 0;
    int peso = 2;
    // Weights run from the right: 2 to 9, then 2 again. For the first key tested below the sum is
    // 362, the remainder by 11 is 10 and the digit is 11 - 10 = 1. Remainders 0 and 1 would give
    // 11 and 10, which are not single digits, so both become 0.
    for (int i = 42; i >= 0; --i) {
        soma += (chave[static_cast<std::size_t>(i)] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

TEST(ChaveNfce, CamposNasPosicoesEDigitoConferido) {
    auto chave = chave_nfce(emitente(), "2603", 1, 42, 123);
    ASSERT_TRUE(chave) << chave.error();
    ASSERT_EQ(chave->size(), 44u);
    // The literals follow the key's fields in order: UF code, year and month, CNPJ, model, series
    // in 3 digits, number in 9, a 1, and the code in 8. Together they make 43 characters, and the
    // check digit completes the 44.
    EXPECT_EQ(chave->substr(0, 43), "35" "2603" "11222333000181" "65" "001" "000000042" "1" "00000123");
    EXPECT_EQ((*chave)[43], digito_esperado(*chave));

    // A handful more, against the independent digit.
    for (std::int64_t numero : {1, 7, 999, 123456789, 999999999}) {
        // Series 0 and 999 are both valid ends of the range, as are numbers 1 and 999999999.
        for (std::uint32_t serie : {0u, 1u, 889u, 999u}) {
            auto c = chave_nfce(emitente(), "2512", serie, numero, static_cast<std::uint32_t>(numero % 97));
            ASSERT_TRUE(c);
            EXPECT_EQ((*c)[43], digito_esperado(*c)) << *c;
            EXPECT_EQ(c->substr(20, 2), "65");
        }
    }
}

TEST(ChaveNfce, CnpjComPontuacaoDaAMesmaChave) {
    // Punctuation must not reach the key, where it would shift the fields after the CNPJ.
    const auto limpa = chave_nfce(emitente("11222333000181"), "2603", 2, 10, 55);
    const auto pontuada = chave_nfce(emitente("11.222.333/0001-81"), "2603", 2, 10, 55);
    ASSERT_TRUE(limpa && pontuada) << (pontuada ? "" : pontuada.error());
    EXPECT_EQ(*limpa, *pontuada);
    // The alphanumeric CNPJ keeps its capitals, typed in either case.
    const auto letras = chave_nfce(emitente("12.abc.345/01de-35"), "2603", 2, 10, 55);
    ASSERT_TRUE(letras);
    EXPECT_EQ(letras->substr(6, 14), "12ABC34501DE35");
    EXPECT_EQ(cnpj_normalizado(" 12.abc.345/01de-35 "), "12ABC34501DE35");
}

TEST(ChaveNfce, Recusas) {
    // Number 0, a tenth digit in the number and a fourth digit in the series would each break the
    // fixed widths, so they are refused instead of cut.
    EXPECT_EQ(chave_nfce(emitente(), "2603", 1, 0, 1).error(), "Série ou número fora do limite.");
    EXPECT_EQ(chave_nfce(emitente(), "2603", 1, 1'000'000'000, 1).error(), "Série ou número fora do limite.");
    EXPECT_EQ(chave_nfce(emitente(), "2603", 1000, 1, 1).error(), "Série ou número fora do limite.");
    EXPECT_EQ(chave_nfce(emitente("1122233300018"), "2603", 1, 1, 1).error(),
              "Não foi possível calcular a chave de acesso.");
    Emitente sem_uf = emitente();
    sem_uf.endereco.uf = "XX";
    EXPECT_EQ(chave_nfce(sem_uf, "2603", 1, 1, 1).error(), "UF inválida.");
}

TEST(CodigoNumerico, NuncaIgualAoFinalDoNumero) {
    // The code is the random value modulo 100,000,000, to fit in eight digits. When it equals the
    // last eight digits of the number it moves up by one.
    EXPECT_EQ(codigo_numerico_nfce(123, 42), 123u);
    EXPECT_EQ(codigo_numerico_nfce(100'000'042, 42), 43u);  // remainder 42 equals the number
    // The last eight digits of the number are 99999999, equal to the code; adding one would need a
    // ninth digit, so it wraps to 0.
    EXPECT_EQ(codigo_numerico_nfce(99'999'999, 199'999'999), 0u);
    EXPECT_EQ(codigo_numerico_nfce(4'294'967'295u, 1), 94'967'295u);
}

TEST(EmissaoNfce, AnoAamm) {
    EXPECT_EQ(aamm_da_emissao("2026-03-15T10:20:30-03:00"), "2603");
    // Missing digits are filled with zeros, so short text still yields four characters and no
    // error.
    EXPECT_EQ(aamm_da_emissao("2026"), "2600");
    EXPECT_EQ(aamm_da_emissao(""), "0000");
    EXPECT_EQ(ano_da_emissao("2026-03-15T10:20:30-03:00"), 2026);
    // A year with a non-digit gives 0, which the rate lookup then refuses as an unknown year.
    EXPECT_EQ(ano_da_emissao("20x6-01-01"), 0);
}

TEST(EmissaoNfce, AnosDoIbsCbs) {
    const AliquotasIbsCbs esperadas{.uf = 1000, .municipio = 0, .cbs = 9000};
    // A 2025 date gets the same rates as 2026, while 2027 is refused instead of reusing old rates.
    EXPECT_EQ(aliquotas_da_emissao("2025-12-31T23:59:59-03:00"), esperadas);
    EXPECT_EQ(aliquotas_da_emissao("2026-01-01T00:00:00-03:00"), esperadas);
    EXPECT_EQ(aliquotas_da_emissao("2027-01-01T00:00:00-03:00").error(),
              "Alíquotas de IBS/CBS de 2027 ainda não estão no sistema: atualize o Balcora.");
    EXPECT_EQ(aliquotas_da_emissao("agora").error(),
              "Alíquotas de IBS/CBS de 0 ainda não estão no sistema: atualize o Balcora.");
}

TEST(DividirDescontos, Casos) {
    struct Caso {
        Dinheiro desconto;
        std::vector<Dinheiro> totais;
        std::vector<Dinheiro> partes;
    };
    // Each line first gets its share rounded down, then the leftover goes out one centavo at a
    // time from the last line, never above a line's total. For 7 over 5000, 2500 and 2500 the
    // shares 3,5, 1,75 and 1,75 become 3, 1 and 1, and the two centavos left go to the last two
    // lines: 3, 2, 2. For 20 over 20, 1, 1, 1 the first gets 17 and the other three one each.
    const std::vector<Caso> casos = {
        {0, {1000, 2000}, {0, 0}},
        {100, {1000, 1000, 1000}, {33, 33, 34}},
        {100, {0, 0}, {0, 0}},
        {5, {1, 1, 1000}, {0, 0, 5}},
        {2, {1, 1, 1}, {0, 1, 1}},              // the centavos left over go to the last lines first
        {20, {20, 1, 1, 1}, {17, 1, 1, 1}},
        {3, {1, 1, 1}, {1, 1, 1}},
        {10, {3, 3, 3}, {3, 3, 3}},             // more than the lines hold: stops when nothing changes
        {7, {5000, 2500, 2500}, {3, 2, 2}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(dividir_descontos(c.desconto, c.totais), c.partes) << c.desconto;
    }
}

TEST(GtinDoCodigo, SoCodigosDeBarrasDeFora) {
    // Codes of 8, 13 and 14 digits pass; eleven digits or any letter give no GTIN.
    EXPECT_EQ(gtin_do_codigo("7891234567895"), "7891234567895");
    EXPECT_EQ(gtin_do_codigo("78912345"), "78912345");
    EXPECT_EQ(gtin_do_codigo("17891234567892"), "17891234567892");
    EXPECT_EQ(gtin_do_codigo("2000000000015"), std::nullopt);  // the store's internal codes
    EXPECT_EQ(gtin_do_codigo("789123456789A"), std::nullopt);
    EXPECT_EQ(gtin_do_codigo("78912345678"), std::nullopt);
    EXPECT_EQ(gtin_do_codigo("AVULSO"), std::nullopt);
}

}  // namespace
}  // namespace balcora::dominio
