/*
 * Exercises the pairing key exchange from both sides. Each side starts from the code, hands its
 * message to the other, and ends with a key; a proof computed over that key, a role and two
 * fingerprints then shows that both hold the same one. The tests cover agreement, a wrong code,
 * malformed messages, and fixed inputs whose results must stay the same.
 */
#include "rede/spake2.hpp"

#include <gtest/gtest.h>

#include "backup/formato.hpp"

using namespace balcora::rede;

namespace {
// Stands in for the random bytes, so that the messages and the key come out the same at each run.
std::array<std::uint8_t, 64> fixo(std::uint8_t b) {
    std::array<std::uint8_t, 64> r;
    r.fill(b);
    return r;
}
std::string hex(std::span<const std::uint8_t> d) { return balcora::backup::hex(d); }
const std::string X(64, 'a'), Y(64, 'b');
}  // namespace

TEST(Spake2, CodigoCertoDaAMesmaChaveEProvasQueConferem) {
    auto a = iniciar_spake2_caixa("123456");
    auto b = iniciar_spake2(Lado::B, "123456");
    EXPECT_EQ(a.mensagem[0], 'A');
    EXPECT_EQ(b.mensagem[0], 'B');
    auto ka = terminar_spake2(a, b.mensagem);
    auto kb = terminar_spake2(b, a.mensagem);
    ASSERT_TRUE(ka && kb);
    EXPECT_EQ(*ka, *kb);
    auto prova = calcular_prova(*ka, PapelProva::caixa, X, Y);
    EXPECT_TRUE(conferir_prova(*kb, PapelProva::caixa, X, Y, prova));
    // Another label, another fingerprint or another length never passes.
    EXPECT_FALSE(conferir_prova(*kb, PapelProva::servidor, X, Y, prova));
    EXPECT_FALSE(conferir_prova(*kb, PapelProva::caixa, X, std::string(64, 'c'), prova));
    EXPECT_FALSE(conferir_prova(*kb, PapelProva::caixa, X, Y, std::span(prova).first(31)));
}

// A wrong code is not an error in terminar_spake2: both sides finish normally with different keys.
// Callers must compare proofs before relying on the key.
TEST(Spake2, CodigoErradoDaChavesDiferentes) {
    auto a = iniciar_spake2_caixa("123456");
    auto b = iniciar_spake2(Lado::B, "654321");
    auto ka = terminar_spake2(a, b.mensagem);
    auto kb = terminar_spake2(b, a.mensagem);
    ASSERT_TRUE(ka && kb);
    EXPECT_NE(*ka, *kb);
}

TEST(Spake2, MensagensRecusadas) {
    auto a = iniciar_spake2_caixa("123456");
    auto b = iniciar_spake2(Lado::B, "123456");
    auto propria = a.mensagem;  // letter A sent to side A
    EXPECT_FALSE(terminar_spake2(a, propria));
    // One byte short of the 33 a message has.
    EXPECT_FALSE(terminar_spake2(b, std::span(a.mensagem).first(32)));
    Mensagem33 ruim = a.mensagem;
    // The letter in byte 0 stays valid, so the refusal comes from the point and not from the side
    // check.
    std::fill(ruim.begin() + 1, ruim.end(), 0xFF);  // not a point
    EXPECT_FALSE(terminar_spake2(b, ruim));
}

// Pinned values: any change of the constants, the mapping or the key
// schedule breaks pairing with computers of other versions.
TEST(Spake2, ValoresConhecidos) {
    auto a = iniciar_spake2_com(Lado::A, "000000", fixo(1));
    auto b = iniciar_spake2_com(Lado::B, "000000", fixo(2));
    auto k = terminar_spake2(a, b.mensagem);
    ASSERT_TRUE(k);
    // Both directions must agree before the key is compared with its pinned value.
    EXPECT_EQ(terminar_spake2(b, a.mensagem), k);
    EXPECT_EQ(hex(a.mensagem), "4112af851fc5101db7a3683def06fca83db161d5931d56e553eab9b984c5ffc697");
    EXPECT_EQ(hex(b.mensagem), "42fb0be43e5989a8a98777efefed76555d88f82d6f8790677c7373e1b6c71d9d9a");
    EXPECT_EQ(hex(*k), "7254abe2b1348533753a05c3b0cfe6abcd707d9d432fc01830dc6777206beab2");
    // The same key and fingerprints give a different proof for each role, so one side's proof
    // cannot be sent back as the other's.
    EXPECT_EQ(hex(calcular_prova(*k, PapelProva::caixa, X, Y)), "7c8c8c4fb28906db6057faca30203cfdf1a2ef7a255b7f3fd5b1d0c26076bb88");
    EXPECT_EQ(hex(calcular_prova(*k, PapelProva::servidor, X, Y)), "c50a5f6004efe2ec51fd9979ebb4538fb55e9fa8100b9533b6c467a2856931d2");
}
