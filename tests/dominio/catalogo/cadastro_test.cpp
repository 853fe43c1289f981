/*
 * Checks three separate rules for registered data: the clean-up and length limit of the exchange
 * policy text, the size and marker bytes of a JPEG photo, and the names of the record kinds.
 */
#include "dominio/catalogo/cadastro.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace balcora::dominio;

TEST(PoliticaTroca, NormalizaQuebrasControlesEPontas) {
    const std::string amostra =
        "Trocas em até 30 dias com a etiqueta e este comprovante. Peças em promoção e roupas íntimas não têm troca.";
    struct Caso {
        std::string entrada;
        std::string saida;
    };
    // CRLF becomes a line feed, while tabs, lone carriage returns and other controls disappear
    // without leaving a space. Unicode white space is trimmed at the ends only, so inner
    // indentation stays. The literal is split before "d" because the hex escape would otherwise
    // take that letter as a digit.
    const Caso casos[] = {
        {"  " + amostra + "\r\n", amostra},
        {"a\r\nb", "a\nb"},
        {"a\tb\rc\x07" "d", "abcd"},
        {"\u00A0 \n linha 1\n\n  linha 2 \u2003", "linha 1\n\n  linha 2"},
        {" \t\r\n\x01 ", ""},
        {"   " + std::string(300, 'a') + "  ", std::string(300, 'a')},
    };
    for (const auto& c : casos) {
        auto r = normalizar_politica_troca(c.entrada);
        ASSERT_TRUE(r) << c.entrada;
        EXPECT_EQ(*r, c.saida);
    }
    std::string acentos;
    // These 300 letters take 600 bytes in UTF-8, so the limit has to count characters.
    for (int i = 0; i < 300; ++i) acentos += "é";
    EXPECT_TRUE(normalizar_politica_troca(acentos));
    EXPECT_EQ(normalizar_politica_troca(acentos + "x").error(), "A política de troca vai até 300 letras.");
}

TEST(FotoJpeg, TamanhoEMarcadores) {
    auto jpeg = [](std::size_t n) {
        std::vector<std::uint8_t> b(n, 0x20);
        // The checked markers are FF D8 FF at the start and FF D9 at the end; sizes from 100 to
        // 204800 bytes pass, both ends included.
        b[0] = 0xFF, b[1] = 0xD8, b[2] = 0xFF, b[n - 2] = 0xFF, b[n - 1] = 0xD9;
        return b;
    };
    EXPECT_TRUE(foto_jpeg_valida(jpeg(100)));
    EXPECT_TRUE(foto_jpeg_valida(jpeg(204'800)));
    EXPECT_FALSE(foto_jpeg_valida(jpeg(99)));
    EXPECT_FALSE(foto_jpeg_valida(jpeg(204'801)));
    auto png = jpeg(500);
    png[1] = 0x50;
    EXPECT_FALSE(foto_jpeg_valida(png));
    auto sem_fim = jpeg(500);
    sem_fim.back() = 0xD8;
    EXPECT_FALSE(foto_jpeg_valida(sem_fim));
    // An empty photo has to be refused by size before its first or last bytes are read.
    EXPECT_FALSE(foto_jpeg_valida({}));
}

TEST(TipoCadastro, Nomes) {
    EXPECT_EQ(nome(TipoCadastro::produto), "produto");
    EXPECT_EQ(nome(TipoCadastro::categoria), "categoria");
    EXPECT_EQ(nome(TipoCadastro::cliente), "cliente");
    EXPECT_EQ(nome(TipoCadastro::vendedor), "vendedor");
}
