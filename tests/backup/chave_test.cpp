// The key id and the recovery key text in both directions.
#include <gtest/gtest.h>

#include <regex>

#include "backup/chave.hpp"

using namespace balcora::backup;

namespace {
// Gives each seed its own key with no two neighbouring bytes alike: seed 1 starts 17, 20, 23.
Chave chave_de(std::uint8_t semente) {
    Chave c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(semente * 17 + i * 3);
    return c;
}
std::string sem_separadores(std::string s) {
    std::erase(s, '-');
    return s;
}
}  // namespace

TEST(ChaveBackup, IdETextoDeRecuperacao) {
    const auto c = chave_de(1);
    const auto id = id_da_chave(c);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}")));
    const auto texto = texto_chave_recuperacao(c);
    // The key has 256 bits and 51 characters of five bits carry 255 of them. The 52nd is left with
    // one key bit and four zeros, so it can only be A (00000) or Q (10000).
    EXPECT_TRUE(std::regex_match(texto, std::regex("([A-Z2-7]{4}-){12}[A-Z2-7]{3}[AQ]-[0-9A-F]{4}")))
        << texto;
    std::string quatro = id.substr(0, 4);
    for (auto& ch : quatro) ch = static_cast<char>(std::toupper(ch));
    // Thirteen groups of four, each with its dash, take 65 characters. What follows must be the
    // first four digits of the id in upper case.
    EXPECT_EQ(texto.substr(65), quatro);
    // All-zero key: 51 "A" and a last "A", then the check characters.
    EXPECT_EQ(sem_separadores(texto_chave_recuperacao(Chave{})).substr(0, 52), std::string(52, 'A'));
}

TEST(ChaveBackup, LeituraTolerante) {
    const auto c = chave_de(2);
    const auto texto = texto_chave_recuperacao(c);
    std::string minusculo = texto;
    for (auto& ch : minusculo) ch = static_cast<char>(std::tolower(ch));
    std::string espacos = texto;
    std::replace(espacos.begin(), espacos.end(), '-', ' ');
    std::string linhas = texto;
    // Position 34 is the dash after the seventh group, so the line break falls between groups.
    linhas.replace(34, 1, "\r\n");
    for (const auto& t : {texto, minusculo, espacos, sem_separadores(texto), linhas, "  " + texto + ".\n"})
        EXPECT_EQ(ler_chave_recuperacao(t).value(), c) << t;
}

TEST(ChaveBackup, TextosRecusados) {
    const auto c = chave_de(3);
    const auto s = sem_separadores(texto_chave_recuperacao(c));
    // A text without dashes has 56 characters; these have 55, 57 and none.
    std::vector<std::string> ruins = {s.substr(1), s + "A", ""};
    for (char d : {'0', '1', '8', '9'}) {
        auto t = s;
        t[10] = d;
        ruins.push_back(t);
    }
    auto errada = s;
    // Puts a different but valid hex digit in the last place, so only the comparison with the key
    // can refuse the text.
    errada[55] = errada[55] == 'F' ? 'E' : 'F';
    ruins.push_back(errada);
    for (const auto& t : ruins)
        EXPECT_EQ(ler_chave_recuperacao(t).error(), ErroBackup::ChaveDeRecuperacaoInvalida) << t;
}

TEST(ChaveBackup, BitsDeSobraIgnorados) {
    // The 52nd character holds one key bit and four spare bits: A (00000) and
    // P (01111) differ only in the spare bits.
    Chave c{};
    auto s = sem_separadores(texto_chave_recuperacao(c));
    ASSERT_EQ(s[51], 'A');
    // The check characters depend on the key bytes and not on the text, so they still match after
    // this change.
    s[51] = 'P';
    EXPECT_EQ(ler_chave_recuperacao(s).value(), c);
}

TEST(ChaveBackup, ArquivoDaChaveRestaurada) {
    ChaveRestaurada c{"0123456789abcdef", {0x00, 0xAB, 0xff}};
    const auto texto = escrever_chave_restaurada(c);
    EXPECT_EQ(texto, R"({"id":"0123456789abcdef","protegida":"00abff"})");
    auto lida = ler_chave_restaurada(" {\"protegida\":\"00ABFF\",\"id\":\"0123456789abcdef\"}\n");
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->protegida, c.protegida);
    // In turn: an odd number of hex digits, letters that are not hex, a number as id, a missing
    // member with text after the object, and an array.
    for (auto ruim : {R"({"id":"x","protegida":"abc"})", R"({"id":"x","protegida":"zz"})",
                      R"({"id":1,"protegida":""})", R"({"id":"x"} x)", "[]"})
        EXPECT_FALSE(ler_chave_restaurada(ruim)) << ruim;
}
