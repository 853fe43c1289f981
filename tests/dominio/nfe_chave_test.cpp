/*
 * Checks how a 44-character access key is cleaned, validated and read. Validation strips white
 * space and "NFe" prefixes, then tests length, characters and check digit, and returns the bare
 * key or the reason for refusal. Series and number are read by position, separately from
 * validation, and come back as 0 when their digits can't be read. The cases derive from three
 * well-formed keys, so altering one of those changes the expected results of several tests.
 */
#include "dominio/nfe_chave.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// Check digits computed separately: an NFC-e of série 1, number 12345; an NF-e with an
// alphanumeric CNPJ; one whose CNPJ starts with a letter at position 7.
const std::string NFCE = "35240511222333000181650010000123451876543212";
// Series 123 and number 987654321 fill their fields with no leading zeros, so a slice shifted by
// one position would show.
const std::string NFE_ALFA = "35240512ABC34501DE35551239876543211123456787";
const std::string LETRA_7 = "352405A1222333000181550010000000011000000015";

// Kept as unexpected values so they convert straight into the result type used by the table of
// refusals.
const auto TAMANHO = std::unexpected(MotivoChaveNfe::tamanho);
const auto CARACTERE = std::unexpected(MotivoChaveNfe::caractere_invalido);
const auto DIGITO = std::unexpected(MotivoChaveNfe::digito_nao_confere);

// Puts a space before each group of four except the first: 44 characters become 11 groups.
std::string em_grupos(const std::string& chave) {
    std::string s;
    for (std::size_t i = 0; i < chave.size(); i += 4) s += (i ? " " : "") + chave.substr(i, 4);
    return s;
}

TEST(ChaveNfe, Motivos) {
    // These are fragments, not full sentences, since they serve as the detail after "Chave de
    // acesso inválida: ".
    EXPECT_EQ(mensagem(MotivoChaveNfe::tamanho), "precisa ter 44 posições");
    EXPECT_EQ(mensagem(MotivoChaveNfe::caractere_invalido), "caractere inválido");
    EXPECT_EQ(mensagem(MotivoChaveNfe::digito_nao_confere), "dígito verificador não confere");
}

TEST(ChaveNfe, FormasAceitas) {
    // The prefix may be repeated, and white space includes the no-break space and the ideographic
    // space, even in the middle of the key. The result is the same bare key each time.
    for (const std::string& texto : {NFCE, "NFe" + NFCE, "NFeNFe" + NFCE, em_grupos(NFCE), " \t" + NFCE + "\u00a0\n",
                                     "NFe" + em_grupos(NFCE), NFCE.substr(0, 20) + "\u3000" + NFCE.substr(20)}) {
        EXPECT_EQ(validar_chave_nfe(texto), NFCE) << texto;
    }
    EXPECT_EQ(validar_chave_nfe(NFE_ALFA), NFE_ALFA);
    EXPECT_EQ(validar_chave_nfe(LETRA_7), LETRA_7);
}

TEST(ChaveNfe, Recusas) {
    using R = std::expected<std::string, MotivoChaveNfe>;
    // Letters are accepted only within the CNPJ, at indexes 6 to 19. Index 4 lies before it and
    // index 20 just after it; index 10 is inside, but lower case is not converted.
    std::string letra_5 = NFCE, letra_21 = NFCE, minuscula = NFE_ALFA;
    letra_5[4] = 'A';
    letra_21[20] = 'A';
    minuscula[10] = 'b';
    // Length is counted in bytes and checked before characters. "é" takes two, so 43 digits plus
    // "é" make 45 and fail on length, while 42 plus "é" make 44 and fail on the character.
    const std::pair<std::string, R> casos[] = {
        {"", TAMANHO}, {"   ", TAMANHO}, {"NFe", TAMANHO}, {"NFeNFe  ", TAMANHO},
        {NFCE.substr(0, 43), TAMANHO}, {NFCE + "0", TAMANHO},
        {"nfe" + NFCE, TAMANHO},  // lower-case prefix is not removed
        {NFCE.substr(0, 43) + "é", TAMANHO},
        {NFCE.substr(0, 42) + "é", CARACTERE},
        {NFCE.substr(0, 43) + "\xff", CARACTERE},  // one malformed byte: 44 bytes all the same
        {letra_5, CARACTERE}, {letra_21, CARACTERE}, {minuscula, CARACTERE},
        {NFCE.substr(0, 10) + "-" + NFCE.substr(11), CARACTERE},
    };
    for (const auto& [texto, r] : casos) EXPECT_EQ(validar_chave_nfe(texto), r) << texto;
}

// Each altered key still has 44 digits, so only the check digit can refuse it. The last position
// is covered too, where the check digit itself is the one changed.
TEST(ChaveNfe, QualquerDigitoTrocadoEhPercebido) {
    for (std::size_t i = 0; i < NFCE.size(); ++i) {
        for (char c = '0'; c <= '9'; ++c) {
            if (c == NFCE[i]) continue;
            std::string errada = NFCE;
            errada[i] = c;
            EXPECT_EQ(validar_chave_nfe(errada), DIGITO) << errada;
        }
    }
}

TEST(ChaveNfe, SerieENumero) {
    EXPECT_EQ(serie_da_chave(NFCE), 1u);
    EXPECT_EQ(numero_da_chave(NFCE), 12345u);
    EXPECT_EQ(serie_da_chave(NFE_ALFA), 123u);
    EXPECT_EQ(numero_da_chave(NFE_ALFA), 987654321u);
    // The series is at indexes 22 to 24 and the number at 25 to 33. A key cut inside a field gives
    // 0, not a partial value, yet 34 characters are enough for the number.
    EXPECT_EQ(serie_da_chave(NFCE.substr(0, 24)), 0u);
    EXPECT_EQ(numero_da_chave(NFCE.substr(0, 33)), 0u);
    EXPECT_EQ(numero_da_chave(NFCE.substr(0, 34)), 12345u);
    std::string letra = NFCE;
    letra[23] = 'X';
    EXPECT_EQ(serie_da_chave(letra), 0u);
    EXPECT_EQ(serie_da_chave(""), 0u);
}

}  // namespace
}  // namespace balcora::dominio
