/*
 * Checks how a PIX key is recognized and normalized, how names are reduced to short plain ASCII,
 * and how both go into the payload text that ends with a CRC. The payload cases compare whole
 * strings, so the order of fields, their lengths, the cutting of names and the checksum are all
 * fixed at once. The CRC is then tested alone, against a known value and by altering the payload
 * one character at a time. Refusals are compared by error value, including which one wins when
 * several apply.
 */
#include "dominio/pix.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// Shared by the key tests; an std::unexpected compares directly with the std::expected that the
// functions return.
const auto INVALIDA = std::unexpected(ErroPix::chave_invalida);

TEST(Pix, Sentencas) {
    EXPECT_EQ(mensagem(ErroPix::chave_invalida),
              "Chave PIX inválida. Use CPF, CNPJ, e-mail, celular com DDD (ex.: +5511987654321) ou a chave aleatória.");
    EXPECT_EQ(mensagem(ErroPix::sem_nome), "Informe o nome de quem recebe o PIX.");
    EXPECT_EQ(mensagem(ErroPix::sem_cidade), "Informe a cidade de quem recebe o PIX.");
    EXPECT_EQ(mensagem(ErroPix::valor_invalido), "Valor do PIX inválido.");
}

TEST(Pix, ChavesAceitasNaFormaGuardada) {
    // 65 letters plus the 12 characters of "@exemplo.com" make 77, the longest key accepted. The
    // assertion guards that sum in case the domain is edited.
    const std::string email_77 = std::string(65, 'a') + "@exemplo.com";
    ASSERT_EQ(email_77.size(), 77u);
    // Each kind of key has one stored form: the random key and e-mail in lower case, the telephone
    // as a plus sign and digits, CPF and CNPJ without punctuation and with any letters in upper
    // case. After +55 both ten and eleven digits are accepted.
    const std::pair<std::string, std::string> casos[] = {
        {"123E4567-E89B-12D3-A456-426614174000", "123e4567-e89b-12d3-a456-426614174000"},
        {" 123e4567-e89b-12d3-a456-426614174000\t", "123e4567-e89b-12d3-a456-426614174000"},
        {"Loja.Exemplo@Email.com.BR", "loja.exemplo@email.com.br"},
        {email_77, email_77},
        {"+55 (11) 98765-4321", "+5511987654321"},
        {"+55 11 8765-4321", "+551187654321"},
        {"529.982.247-25", "52998224725"},
        {"11.222.333/0001-81", "11222333000181"},
        {"12.abc.345/01de-35", "12ABC34501DE35"},
    };
    for (const auto& [texto, chave] : casos) EXPECT_EQ(validar_chave_pix(texto), chave) << texto;
}

TEST(Pix, ChavesRecusadas) {
    const char* casos[] = {
        "",
        "   ",
        "123e456-e89b-12d3-a456-426614174000",    // a group of 7: tried as a document
        "123e4567-e89b-12d3-a456-42661417400g",
        "123e4567-e89b-12d3-a456-426614174000-",
        "loja exemplo@email.com",
        "@email.com",
        "loja@email",
        "loja@email@com.br",
        "joão@email.com",
        "+55 (11) 98765-4321 ramal",
        "+55 11 98765 4321 0",                    // 14 digits
        "+1 212 555 0100",
        "+55 11 9876-543",                         // 11 digits
        "+55\u00a011987654321",
        "5511987654321",                           // no plus: a document, and not a valid one
        "529.982.247-26",
        "00000000000",
    };
    for (const char* texto : casos) EXPECT_EQ(validar_chave_pix(texto), INVALIDA) << texto;
    EXPECT_EQ(validar_chave_pix(std::string(66, 'a') + "@exemplo.com"), INVALIDA);  // 78 bytes
}

TEST(Pix, TelefoneQuePassaComoCpf) {
    // Without the plus sign a number is read as a document; these eleven digits happen to be a CPF.
    EXPECT_EQ(validar_chave_pix("529 982 247 25"), "52998224725");
}

TEST(Pix, TextoLimpo) {
    // maximo is the longest result allowed, counted after the text has been reduced to ASCII.
    struct Caso { const char* texto; std::size_t maximo; const char* limpo; };
    // Characters that can't be kept are dropped, not replaced by a space: the tab in
    // "Camisa\tpolo" joins the words. In "José & Filhos" the & goes and the two spaces around it
    // become one. Trimming also follows the cut, so a result may be shorter than maximo:
    // "Ribeirao-Preto" has 14 characters because the 15th was a space.
    const Caso casos[] = {
        {"José & Filhos Ltda.", 25, "Jose Filhos Ltda."},
        {"SÃO PAULO", 15, "SAO PAULO"},
        {"Ñandú Çà", 25, "andu Ca"},
        {"Å æ ø ý", 25, ""},
        {"Camisa\tpolo", 25, "Camisapolo"},
        {"  Loja   da   Esquina  ", 25, "Loja da Esquina"},
        {"Comercio de Roupas Ltdaa ME Centro", 25, "Comercio de Roupas Ltdaa"},  // 24: the 25th was a space
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 25, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"日本語 ★ 😀", 25, ""},
        {"Ribeirão-Preto 2.0", 15, "Ribeirao-Preto"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_pix(c.texto, c.maximo), c.limpo) << c.texto;
}

TEST(Pix, PayloadComCrcCalculadoAParte) {
    // Expected payloads and CRCs computed independently (Python's binascii.crc_hqx with 0xFFFF).
    EXPECT_EQ(payload_pix("52998224725", "Loja Exemplo", "São Paulo", 2790),
              "00020126330014br.gov.bcb.pix011152998224725520400005303986540527.905802BR5912Loja Exemplo"
              "6009Sao Paulo62070503***6304175A");
    // Each field is a two-digit id, a two-digit length and the value. Here 26 has length 36: 4 +
    // 14 for the br.gov.bcb.pix part and 4 + 14 for the key. One cent is written "0.01", hence
    // 5404.
    EXPECT_EQ(payload_pix("+5511987654321", "Maria", "Campinas", 1),
              "00020126360014br.gov.bcb.pix0114+551198765432152040000530398654040.015802BR5905Maria"
              "6008Campinas62070503***6304C3D7");
    // The largest amount accepted, 13 characters once written. The name is cut at 25 characters;
    // the city is cut at 15 and then loses its final space, leaving 14.
    EXPECT_EQ(payload_pix("123e4567-e89b-12d3-a456-426614174000", "João da Silva Comércio de Roupas", "Ribeirão Preto - SP",
                          999'999'999'999),
              "00020126580014br.gov.bcb.pix0136123e4567-e89b-12d3-a456-42661417400052040000530398654139999999999.99"
              "5802BR5925Joao da Silva Comercio de6014Ribeirao Preto62070503***6304CF67");
    EXPECT_EQ(crc16_pix("123456789"), 0x29B1);  // the published check value of CRC-16/CCITT-FALSE
}

TEST(Pix, CrcMudaComQualquerCaractere) {
    const std::string base = payload_pix("52998224725", "Loja Exemplo", "Sao Paulo", 2790).value();
    // Removes the four hex digits of the CRC but keeps the "6304" before them, because the
    // checksum covers that id and length too.
    const std::string corpo = base.substr(0, base.size() - 4);
    // Stops before the closing "6304", so the characters altered are those of the fields ahead of
    // it.
    for (std::size_t i = 0; i < corpo.size() - 4; ++i) {
        std::string outro = corpo;
        // Uses 'y' where the character is already 'x', as in "pix"; otherwise nothing would change
        // and the CRCs would be equal.
        outro[i] = outro[i] == 'x' ? 'y' : 'x';
        EXPECT_NE(crc16_pix(outro), crc16_pix(corpo)) << i;
    }
    EXPECT_EQ(fmt::format("{:04X}", crc16_pix(corpo)), base.substr(base.size() - 4));
}

TEST(Pix, PayloadRecusas) {
    EXPECT_EQ(payload_pix("52998224725", "★★★", "Sao Paulo", 100), std::unexpected(ErroPix::sem_nome));
    // Name, city and amount are all wrong here; the name is reported, so it is checked first.
    EXPECT_EQ(payload_pix("52998224725", "", "", 0), std::unexpected(ErroPix::sem_nome));
    EXPECT_EQ(payload_pix("52998224725", "Loja", " \t", 100), std::unexpected(ErroPix::sem_cidade));
    EXPECT_EQ(payload_pix("52998224725", "Loja", "Sao Paulo", 0), std::unexpected(ErroPix::valor_invalido));
    EXPECT_EQ(payload_pix("52998224725", "Loja", "Sao Paulo", -1), std::unexpected(ErroPix::valor_invalido));
    EXPECT_EQ(payload_pix("52998224725", "Loja", "Sao Paulo", 1'000'000'000'000), std::unexpected(ErroPix::valor_invalido));
    // A key that would not fit its two-digit length, or that is not plain ASCII, is never written.
    EXPECT_EQ(payload_pix(std::string(78, 'a'), "Loja", "Sao Paulo", 100), INVALIDA);
    EXPECT_EQ(payload_pix("", "Loja", "Sao Paulo", 100), INVALIDA);
    EXPECT_EQ(payload_pix("joão@x.com", "Loja", "Sao Paulo", 100), INVALIDA);
    // The form of the key isn't checked here, just its length and that it is ASCII. The limit of
    // 77 comes from the enclosing field: 18 + 4 + 77 = 99 still fits a two-digit length, and 78
    // would make 100.
    EXPECT_TRUE(payload_pix(std::string(77, 'a'), "Loja", "Sao Paulo", 100));
}

}  // namespace
}  // namespace balcora::dominio
