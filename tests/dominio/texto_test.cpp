/*
 * These tests pin down the text helpers: white space, trimming, character counts and classes,
 * letter case, category keys and check digits. Each calls plain functions on literal input and
 * shares no state, so they can run in any order. The helpers work on UTF-8 characters rather than
 * bytes, and they differ in how they treat malformed bytes: joining spaces replaces them, while
 * removing spaces and trimming keep them.
 */
#include "dominio/texto.hpp"

#include <gtest/gtest.h>

#include <array>

namespace balcora::dominio {
namespace {

TEST(Texto, JuntarEspacos) {
    const std::pair<const char*, const char*> casos[] = {
        {"  Camisa\tpolo\u00a0azul ", "Camisa polo azul"},
        {" \t\n\r\v\f\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", ""},
        {"", ""},
        {"uma", "uma"},
        {"Ação\u3000\u3000de  graças", "Ação de graças"},
        {"a\u200bb", "a\u200bb"},  // zero-width space is not white space
        {"日本\u3000語", "日本 語"},
    };
    for (const auto& [entrada, saida] : casos) EXPECT_EQ(juntar_espacos(entrada), saida) << entrada;
    EXPECT_EQ(juntar_espacos("a\xff  b"), "a\uFFFD b");  // malformed bytes never pass through
}

// This helper removes white space anywhere in the text, wide and non-breaking spaces included, and
// passes every other byte on as it came.
TEST(Texto, SemEspacosGuardaOsBytes) {
    EXPECT_EQ(sem_espacos(" 3524\u00a00511\t2\u3000"), "352405112");
    // The expected literal is split in two because b is a hexadecimal digit: written together, the
    // escape would go on and take it in. In the input the space already ends the escape.
    EXPECT_EQ(sem_espacos("a\xff b"), "a\xff" "b");
    EXPECT_EQ(sem_espacos(" \n"), "");
}

// The two spaces inside the name stay, since only the ends are trimmed. The control character 0x1f
// is not white space here, so it stays and also protects the spaces behind it.
TEST(Texto, AparaSoAsPontas) {
    EXPECT_EQ(aparar("\u00a0 Maria  da Silva\t\n"), "Maria  da Silva");
    EXPECT_EQ(aparar(" \u3000 "), "");
    EXPECT_EQ(aparar_inicio("  a b "), "a b ");
    // ASCII and other spaces mixed at either end, malformed bytes kept.
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"", ""},
        {" \t\v\f\r\n", ""},
        {" C0150000 ", "C0150000"},
        {"\x1f a \x1f", "\x1f a \x1f"},
        {" \u2003 é\u00a0 \t", "é"},
        {"\u3000x", "x"},
        {"x\u3000", "x"},
        {" \xff ", "\xff"},
        {"\u00a0\u00a0", ""},
    };
    for (const auto& [texto, aparado] : casos) EXPECT_EQ(aparar(texto), aparado) << texto;
}

// A malformed byte counts as one character, so 0xff 0xfe gives 2. The emoji takes four bytes and
// still counts once.
TEST(Texto, ContarCaracteresNaoBytes) {
    EXPECT_EQ(contar_caracteres(""), 0u);
    EXPECT_EQ(contar_caracteres("ação"), 4u);
    EXPECT_EQ(contar_caracteres("日本語"), 3u);
    EXPECT_EQ(contar_caracteres("😀a"), 2u);
    EXPECT_EQ(contar_caracteres("\xff\xfe"), 2u);
}

// The control samples are the edges of the ranges: 0x00 to 0x1f, then 0x7f to 0x9f. The
// non-breaking space at 0xa0 is the first one past them.
TEST(Texto, ClassesDeCaracteres) {
    // The cast makes a failure print the code number, because a char32_t cannot be streamed as it
    // is.
    for (char32_t c : {U'\0', U'\x1f', U'\x7f', U'\x80', U'\x9f'}) EXPECT_TRUE(eh_controle(c)) << unsigned(c);
    for (char32_t c : {U' ', U'~', U'\xa0', U'é'}) EXPECT_FALSE(eh_controle(c)) << unsigned(c);
    EXPECT_TRUE(tem_controle("a\tb"));
    EXPECT_TRUE(tem_controle("a\u0085b"));
    EXPECT_FALSE(tem_controle("ação"));
    // Letter or number is meant in the Unicode sense: superscript two, an Arabic digit and a Roman
    // numeral count, while currency signs, emoji and the middle dot do not.
    for (char32_t c : {U'a', U'Z', U'7', U'ª', U'é', U'Ж', U'日', U'²', U'٣', U'Ⅻ'}) EXPECT_TRUE(eh_letra_ou_numero(c)) << unsigned(c);
    for (char32_t c : {U' ', U'-', U'@', U'€', U'😀', U'·'}) EXPECT_FALSE(eh_letra_ou_numero(c)) << unsigned(c);
}

// One character may become several: ß turns into SS, and İ into i plus a combining dot. Each
// character is mapped without looking at its neighbours, so the sigma at the end of the word
// becomes σ and not the final form ς.
TEST(Texto, CaixaCompletaPorCaractere) {
    EXPECT_EQ(maiusculas("straße ﬁm ação"), "STRASSE FIM AÇÃO");
    EXPECT_EQ(minusculas("İSTANBUL ÇÃO ΣΟΦΟΣ"), "i\u0307stanbul ção σοφοσ");
    EXPECT_EQ(maiusculas("p"), "P");
}

// The key joins spaces, lowers case and then drops accents, so "ÓCULOS" and "oculos" meet in one
// key. Letters such as å, ø and ý keep their form, and so does the combining dot that lowering İ
// leaves behind.
TEST(Texto, ChaveDeCategoria) {
    const std::pair<const char*, const char*> casos[] = {
        {"Acessórios  de Celular", "acessorios de celular"},
        {"ÓCULOS", "oculos"},
        {"Óculos", "oculos"},
        {"oculos", "oculos"},
        {"Bonés", "bones"},
        {"Relógios", "relogios"},
        {"Ñandú", "nandu"},
        {"Ærø", "ærø"},
        {"Åsa ÿ ý ð", "åsa ÿ ý ð"},
        {"İpek", "i\u0307pek"},
        {" \tMÜSLI\u00a0Ça ", "musli ca"},
        {"Пальто", "пальто"},
        {"", ""},
    };
    for (const auto& [nome, chave] : casos) EXPECT_EQ(chave_de(nome), chave) << nome;
    EXPECT_EQ(chave_de_busca("Óculos"), "oculos");
}

// Capitals come back unchanged, so a caller that wants Á to become a has to lower the case first.
// Letters beyond Latin-1, such as ā, are left alone too.
TEST(Texto, SemAcentoSoMinusculasLatin1) {
    EXPECT_EQ(sem_acento(U'ã'), U'a');
    EXPECT_EQ(sem_acento(U'ç'), U'c');
    EXPECT_EQ(sem_acento(U'ü'), U'u');
    EXPECT_EQ(sem_acento(U'Á'), U'Á');
    EXPECT_EQ(sem_acento(U'ø'), U'ø');
    EXPECT_EQ(sem_acento(U'ā'), U'ā');
}

// Only ASCII digits count: the two Arabic digits are dropped and the 3 stays.
TEST(Texto, SomenteDigitos) {
    EXPECT_EQ(somente_digitos("+55 (11) 98765-4321"), "5511987654321");
    EXPECT_EQ(somente_digitos("sem número"), "");
    EXPECT_EQ(somente_digitos("١٢3"), "3");
}

// Weights alternate 3 and 1 from the right, leaving out the check digit. For 96385074 that is 7*3
// + 0 + 5*3 + 8 + 3*3 + 6 + 9*3 = 86, and 4 more reach 90, which matches the last digit.
TEST(Texto, DigitoGtin) {
    EXPECT_TRUE(gtin_confere("7896543210982"));
    EXPECT_FALSE(gtin_confere("7896543210983"));
    EXPECT_TRUE(gtin_confere("96385074"));       // GTIN-8
    EXPECT_TRUE(gtin_confere("036000291452"));   // GTIN-12
    EXPECT_TRUE(gtin_confere("10012345678902")); // GTIN-14
    EXPECT_FALSE(gtin_confere("036000291453"));  // 12 digits whose last does not match
    EXPECT_FALSE(gtin_confere("789654321098A"));
    EXPECT_FALSE(gtin_confere("1234567"));
    const std::array<std::uint8_t, 3> d{1, 2, 3};
    // The last digit has weight 3. An odd count cannot show a sum weighted from the wrong end, as
    // the first digit has weight 3 as well.
    EXPECT_EQ(soma_digito_gtin(d), 1u * 3 + 2 * 1 + 3 * 3);
    EXPECT_EQ(soma_digito_gtin({}), 0u);
}

// The digit is 11 minus the remainder of the weighted sum by 11, and remainders 0 and 1 both give
// 0. So 23 leaves 1 and gives 0, 24 leaves 2 and gives 9, and 10 gives 1. An empty list sums to 0
// and gives 0.
TEST(Texto, DigitoMod11) {
    struct Caso { std::vector<std::uint32_t> valores, pesos; std::uint8_t digito; };
    const Caso casos[] = {
        {{11}, {1}, 0}, {{22}, {1}, 0}, {{23}, {1}, 0}, {{24}, {1}, 9}, {{2}, {1}, 9}, {{10}, {1}, 1},
        {{1, 2, 3}, {1, 1}, 8},  // only the shorter length counts: 1 + 2 = 3
        {{}, {5}, 0},
    };
    for (const auto& c : casos) EXPECT_EQ(digito_mod11(c.valores, c.pesos), c.digito);
}

}  // namespace
}  // namespace balcora::dominio
