#include "dominio/documento.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// Check digits computed separately from the standard weights.
constexpr const char* CPF = "52998224725";
constexpr const char* CNPJ = "11222333000181";
constexpr const char* CNPJ_ALFA = "12ABC34501DE35";

const auto TAMANHO = std::unexpected(ErroDocumento::tamanho);
const auto CPF_INVALIDO = std::unexpected(ErroDocumento::cpf_invalido);
const auto CNPJ_INVALIDO = std::unexpected(ErroDocumento::cnpj_invalido);

TEST(Documento, Sentencas) {
    EXPECT_EQ(mensagem(ErroDocumento::tamanho), "Digite um CPF (11 números) ou CNPJ (14 caracteres).");
    EXPECT_EQ(mensagem(ErroDocumento::cpf_invalido), "CPF inválido: confira os números digitados.");
    EXPECT_EQ(mensagem(ErroDocumento::cnpj_invalido), "CNPJ inválido: confira o que foi digitado.");
}

TEST(Documento, AceitaComOuSemPontuacao) {
    const std::pair<const char*, Documento> casos[] = {
        {"529.982.247-25", {TipoDocumento::cpf, CPF}},
        {" 529 982 247 25 ", {TipoDocumento::cpf, CPF}},
        {CPF, {TipoDocumento::cpf, CPF}},
        {"123.456.789-09", {TipoDocumento::cpf, "12345678909"}},
        {"11.222.333/0001-81", {TipoDocumento::cnpj, CNPJ}},
        {"12.ABC.345/01DE-35", {TipoDocumento::cnpj, CNPJ_ALFA}},
        {"12.abc.345/01de-35", {TipoDocumento::cnpj, CNPJ_ALFA}},  // stored in capitals
        {"AAAAAAAAAAAA45", {TipoDocumento::cnpj, "AAAAAAAAAAAA45"}},
    };
    for (const auto& [texto, doc] : casos) EXPECT_EQ(validar_documento(texto), doc) << texto;
}

TEST(Documento, Recusas) {
    using R = std::expected<Documento, ErroDocumento>;
    const std::pair<const char*, R> casos[] = {
        {"5299822472", TAMANHO}, {"529982247250", TAMANHO}, {"", TAMANHO}, {" .-/ ..", TAMANHO},
        {"5299822472\t5", TAMANHO},          // only the plain space is punctuation
        {"52998224726", CPF_INVALIDO},       // second check digit wrong
        {"52998224715", CPF_INVALIDO},       // first check digit wrong
        {"00000000000", CPF_INVALIDO}, {"11111111111", CPF_INVALIDO}, {"99999999999", CPF_INVALIDO},
        {"529.982.247-2O", CPF_INVALIDO},    // letter O for zero: still eleven characters
        {"529982247٥", CPF_INVALIDO},        // another script's digit is two bytes: eleven in all
        {"529982247\xc3\xa9", CPF_INVALIDO},// so is É
        {"112223330001٥", CNPJ_INVALIDO},
        {"11222333000182", CNPJ_INVALIDO},
        {"00000000000000", CNPJ_INVALIDO}, {"00.000.000/0000-00", CNPJ_INVALIDO},
        {"11111111111111", CNPJ_INVALIDO},
        {"12ABC34501DE3A", CNPJ_INVALIDO},   // a letter among the last two
        {"12ABC34501D#35", CNPJ_INVALIDO},
        {"12ÀBC34501DE35", TAMANHO},         // À stays two bytes after upper-casing
        {"1ÀBC34501DE35", CNPJ_INVALIDO},    // 14 bytes but 13 characters
        {"\xff\xff\xff\xff\xff", TAMANHO},
    };
    for (const auto& [texto, r] : casos) EXPECT_EQ(validar_documento(texto), r) << texto;
    // Full upper-case mapping can lengthen the text: ß becomes SS.
    EXPECT_EQ(validar_documento("5299822472ß"), TAMANHO);
}

TEST(Documento, TextosDeTelaERecibo) {
    const Documento cpf{TipoDocumento::cpf, CPF};
    const Documento cnpj{TipoDocumento::cnpj, CNPJ_ALFA};
    EXPECT_EQ(formatar_documento(cpf), "529.982.247-25");
    EXPECT_EQ(formatar_documento(cnpj), "12.ABC.345/01DE-35");
    EXPECT_EQ(documento_mascarado(cpf), "***.982.247-**");
    EXPECT_EQ(documento_mascarado(cnpj), "12.ABC.345/01DE-35");
    EXPECT_EQ(formatar_documento({TipoDocumento::cpf, "123"}), "123");
    EXPECT_EQ(documento_mascarado({TipoDocumento::cpf, "123"}), "123");
}

}  // namespace
}  // namespace balcora::dominio
