/*
 * Checks the receipt builder by comparing the exact ESC/POS bytes it produces, along with the
 * character, wrapping and money text functions next to it. A builder goes through a fixed order:
 * Cupom::novo writes the start, calls append to it, and finalizar, called on an rvalue, hands over
 * the finished bytes. Most builder tests go through depois_do_inicio, which cuts off that fixed
 * start and end so that the expectations hold just what the tested calls added. Expected bytes are
 * written as numbers or as raw text, without passing through the encoder under test.
 */
#include "impressora/cupom.hpp"

#include <gtest/gtest.h>

#include <string>

namespace balcora::impressora {
namespace {

// Takes ints so that the expected lists can mix hex, decimal and character literals without a cast
// on each; values must fit in a byte, because the cast keeps the low eight bits.
Bytes b(std::initializer_list<int> v) {
    Bytes r;
    for (int x : v) r.push_back(static_cast<std::uint8_t>(x));
    return r;
}
// Copies the bytes unconverted, so it suits expectations that are plain ASCII.
Bytes de_texto(std::string_view t) { return Bytes(t.begin(), t.end()); }

// The bytes one call appends after the builder's initialisation.
template <class F>
Bytes depois_do_inicio(PaginaDeCodigo p, unsigned colunas, F&& f) {
    auto c = Cupom::novo(p, static_cast<std::uint8_t>(colunas));
    f(c);
    auto todos = std::move(c).finalizar(false);
    // The 5 leading bytes are ESC @ and ESC t with its table number; the 3 trailing ones are ESC d
    // 4, the feed written when finalizar gets false. With true there would be four more bytes for
    // the cut, and this slice would leave part of the ending in the result.
    return Bytes(todos.begin() + 5, todos.end() - 3);
}

Bytes linha(PaginaDeCodigo p, std::string_view texto, unsigned colunas = 48) {
    return depois_do_inicio(p, colunas, [&](Cupom& c) { c.linha(texto); });
}

TEST(Cupom, InicioPorTabela) {
    // The byte after ESC t is the printer's own table number, which differs per code page: 3 for
    // cp860, 2 for cp850 and 0 for unaccented text.
    EXPECT_EQ(std::move(Cupom::novo(PaginaDeCodigo::cp860, 48)).finalizar(false), b({0x1B, 0x40, 0x1B, 0x74, 3, 0x1B, 0x64, 4}));
    EXPECT_EQ(std::move(Cupom::novo(PaginaDeCodigo::cp850, 42)).finalizar(true),
              b({0x1B, 0x40, 0x1B, 0x74, 2, 0x1B, 0x64, 4, 0x1D, 0x56, 0x42, 3}));
    EXPECT_EQ(std::move(Cupom::novo(PaginaDeCodigo::sem_acento, 32)).finalizar(false),
              b({0x1B, 0x40, 0x1B, 0x74, 0, 0x1B, 0x64, 4}));
}

TEST(Cupom, ComandosDeFormato) {
    auto bytes = depois_do_inicio(PaginaDeCodigo::cp860, 48, [](Cupom& c) {
        c.abrir_gaveta();
        c.negrito(true);
        c.negrito(false);
        c.alinhar(Alinhamento::esquerda);
        c.alinhar(Alinhamento::centro);
        c.avancar(2);
        c.letra_dupla(true);
        c.letra_dupla(false);
    });
    // Double size is 0x11 because GS ! packs width and height into the two halves of one byte; 0
    // brings back the normal size.
    EXPECT_EQ(bytes, b({0x1B, 0x70, 0, 0x19, 0xFA, 0x1B, 0x45, 1, 0x1B, 0x45, 0, 0x1B, 0x61, 0, 0x1B, 0x61, 1, 0x1B,
                        0x64, 2, 0x1D, 0x21, 0x11, 0x1D, 0x21, 0}));
}

TEST(Cupom, AcentosPorTabela) {
    // The two code pages agree on most Portuguese letters, so the difference here is à alone: 0x8E
    // in cp860 and 0xC7 in cp850. Picking the wrong table would print most of the text correctly.
    EXPECT_EQ(linha(PaginaDeCodigo::cp860, "AÇÃO é ótima"),
              b({0x41, 0x80, 0x8E, 0x4F, 0x20, 0x82, 0x20, 0xA2, 0x74, 0x69, 0x6D, 0x61, 0x0A}));
    EXPECT_EQ(linha(PaginaDeCodigo::cp850, "AÇÃO é ótima"),
              b({0x41, 0x80, 0xC7, 0x4F, 0x20, 0x82, 0x20, 0xA2, 0x74, 0x69, 0x6D, 0x61, 0x0A}));
    EXPECT_EQ(linha(PaginaDeCodigo::sem_acento, "AÇÃO é ótima"), de_texto("ACAO e otima\n"));

    struct Caso {
        const char* texto;
        Bytes cp860, cp850, sem_acento;
    };
    // Each row gives the result for cp860, cp850 and unaccented output, with the line feed that
    // linha adds. The degree sign shows a fallback per table: cp850 has it at 0xF8, while the
    // other two print a plain "o".
    const Caso casos[] = {
        {"°C", b({0x6F, 0x43, 0x0A}), b({0xF8, 0x43, 0x0A}), b({0x6F, 0x43, 0x0A})},
        {"½€", de_texto("??\n"), de_texto("??\n"), de_texto("??\n")},
        {"Ñ", de_texto("N\n"), de_texto("N\n"), de_texto("N\n")},
        {"ÀÕõª", b({0x91, 0x99, 0x94, 0xA6, 0x0A}), b({0xB7, 0xE5, 0xE4, 0xA6, 0x0A}), de_texto("AOoa\n")},
        // Folded even where the code page has the letter.
        {"Äñ", de_texto("An\n"), de_texto("An\n"), de_texto("An\n")},
        // The program's own labels: the middle dot is the code pages' own, the long dash a hyphen.
        {"M · Azul — x", b({'M', ' ', 0xFA, ' ', 'A', 'z', 'u', 'l', ' ', '-', ' ', 'x', 0x0A}),
         b({'M', ' ', 0xFA, ' ', 'A', 'z', 'u', 'l', ' ', '-', ' ', 'x', 0x0A}), de_texto("M - Azul - x\n")},
        // Controls are dropped; other characters outside the tables and malformed bytes are "?".
        {"Peças\tR$ 5\r", b({'P', 'e', 0x87, 'a', 's', 'R', '$', ' ', '5', 0x0A}),
         b({'P', 'e', 0x87, 'a', 's', 'R', '$', ' ', '5', 0x0A}), de_texto("PecasR$ 5\n")},
        {"–😀\xff", de_texto("???\n"), de_texto("???\n"), de_texto("???\n")},
    };
    for (const auto& k : casos) {
        // Streaming the text names the failing row, since all rows share these three lines.
        EXPECT_EQ(linha(PaginaDeCodigo::cp860, k.texto), k.cp860) << k.texto;
        EXPECT_EQ(linha(PaginaDeCodigo::cp850, k.texto), k.cp850) << k.texto;
        EXPECT_EQ(linha(PaginaDeCodigo::sem_acento, k.texto), k.sem_acento) << k.texto;
    }
}

TEST(Cupom, TabelaDeDobraCobreOIntervalo) {
    // 51 letters fold to their plain form, the other 32 characters of U+00AA..U+00FC to "?".
    int interrogacoes = 0;
    // The range has 83 code points, which is 51 letters plus 32 others.
    for (char32_t c = 0xAA; c <= 0xFC; ++c) interrogacoes += byte_do_caractere(c, PaginaDeCodigo::sem_acento) == '?';
    EXPECT_EQ(interrogacoes, 31);  // the middle dot prints as "-"
    EXPECT_EQ(byte_do_caractere(U'·', PaginaDeCodigo::sem_acento), '-');
    // These two code points lie outside the fold range, one below and one above, and must give "?"
    // with a code page selected too.
    EXPECT_EQ(byte_do_caractere(0xA0, PaginaDeCodigo::cp860), '?');
    EXPECT_EQ(byte_do_caractere(0xFD, PaginaDeCodigo::cp850), '?');
}

TEST(Cupom, DuasColunas) {
    auto duas = [](std::string_view e, std::string_view d, unsigned colunas = 32) {
        auto r = depois_do_inicio(PaginaDeCodigo::cp860, colunas, [&](Cupom& c) { c.duas_colunas(e, d); });
        return std::string(r.begin(), r.end());
    };
    // 8 characters on the left, 16 spaces and 8 on the right fill the 32 columns.
    EXPECT_EQ(duas("Subtotal", "1.234,56"), "Subtotal" + std::string(16, ' ') + "1.234,56\n");
    std::string quarenta(40, 'a');
    // The right side has priority: 32 columns less 8 for the value and 1 for the space leave 23
    // for the left text, which is cut there.
    EXPECT_EQ(duas(quarenta, "12345678"), std::string(23, 'a') + " 12345678\n");
    std::string direita = std::string(30, 'd') + "XYZ";
    // A right side of 33 characters is itself cut to 32, and the left text and the space
    // disappear.
    EXPECT_EQ(duas("some", direita), std::string(30, 'd') + "XY\n");
    // With 31 characters on the right, the one remaining column goes to the space, so nothing of
    // the left text is printed.
    EXPECT_EQ(duas("x", std::string(31, 'd')), " " + std::string(31, 'd') + "\n");
    // Counted in characters: an accented letter is one column and one byte.
    EXPECT_EQ(duas("Peças", "3", 10), "Pe\x87" "as    3\n");
    EXPECT_EQ(std::string(48, '-') + "\n", [] {
        auto r = depois_do_inicio(PaginaDeCodigo::cp850, 48, [](Cupom& c) { c.separador(); });
        return std::string(r.begin(), r.end());
    }());
}

TEST(Cupom, QuebraDeLinhas) {
    using V = std::vector<std::string>;
    // CR LF counts as one break, and the empty line between the paragraphs is dropped instead of
    // being printed.
    EXPECT_EQ(quebrar_linhas("Trocas em até 30 dias\r\n\r\ncom etiqueta", 32), (V{"Trocas em até 30 dias", "com etiqueta"}));
    auto longa = quebrar_linhas(std::string(70, 'x'), 32);
    ASSERT_EQ(longa.size(), 3u);
    EXPECT_EQ(longa[0].size(), 32u);
    EXPECT_EQ(longa[1].size(), 32u);
    EXPECT_EQ(longa[2].size(), 6u);
    // A word that fills the width exactly must not leave an empty line behind it.
    EXPECT_EQ(quebrar_linhas(std::string(32, 'y'), 32), V{std::string(32, 'y')});
    // A width of 5 is not taken literally: the expected lines hold nine characters, and adding a
    // third word would make fourteen.
    EXPECT_EQ(quebrar_linhas("aaaa bbbb cccc dddd", 5), (V{"aaaa bbbb", "cccc dddd"}));
    // Runs of spaces, tabs and no-break spaces shrink to one space, and lines holding nothing else
    // vanish. Accents stay in UTF-8, since encoding for the printer is a separate step.
    EXPECT_EQ(quebrar_linhas("  um\u00A0 dois\t\ttrês  \n \n", 32), V{"um dois três"});
    // An overlong word starts on a line of its own, not in the room left after "abc". It is cut at
    // 10, and its last two letters share a line with the next word.
    EXPECT_EQ(quebrar_linhas("abc " + std::string(12, 'z') + " d", 10), (V{"abc", "zzzzzzzzzz", "zz d"}));
    EXPECT_EQ(quebrar_linhas("ééééé ééééé", 10), (V{"ééééé", "ééééé"}));
    EXPECT_TRUE(quebrar_linhas("", 32).empty());
}

TEST(Cupom, QrCode) {
    std::string cem(100, 'q');
    auto r48 = depois_do_inicio(PaginaDeCodigo::cp860, 48, [&](Cupom& c) { c.qrcode(cem); });
    // Order of the commands: model, module size, error correction, store the data, print. The
    // stored length 0x67 is 103, the 100 data bytes plus the 3 bytes that precede them in the same
    // command.
    Bytes esperado = b({0x1D, 0x28, 0x6B, 4, 0, 0x31, 0x41, 0x32, 0, 0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x43, 4,
                        0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x45, 0x31, 0x1D, 0x28, 0x6B, 0x67, 0, 0x31, 0x50, 0x30});
    esperado.insert(esperado.end(), cem.begin(), cem.end());
    for (int x : {0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x51, 0x30, 0x0A}) esperado.push_back(static_cast<std::uint8_t>(x));
    EXPECT_EQ(r48, esperado);
    auto r32 = depois_do_inicio(PaginaDeCodigo::cp860, 32, [&](Cupom& c) { c.qrcode(cem); });
    // Index 16 is the last byte of the module size command: 4 at 48 columns, reduced to 3 on the
    // 32-column paper.
    EXPECT_EQ(r32[16], 3);
    // Data bytes are copied as they are, not encoded; the length is little-endian.
    std::string grande(7089, '\xC3');
    auto r = depois_do_inicio(PaginaDeCodigo::cp860, 48, [&](Cupom& c) { c.qrcode(grande); });
    // 7089 data bytes plus 3 give 7092, or 0x1BB4, so 0xB4 comes first and 0x1B second. The data
    // itself starts at index 33.
    EXPECT_EQ(r[28], (7092 & 0xFF));
    EXPECT_EQ(r[29], (7092 >> 8));
    EXPECT_EQ(r[33], 0xC3);
    // Empty text and text one byte over the 7089 limit append nothing, not even the commands that
    // set up the code.
    for (std::size_t n : {std::size_t{0}, std::size_t{7090}})
        EXPECT_TRUE(depois_do_inicio(PaginaDeCodigo::cp860, 48, [&](Cupom& c) { c.qrcode(std::string(n, 'q')); }).empty());
}

TEST(Cupom, TextosDeValorEContagem) {
    // Amounts are whole cents, so -150 is minus one real and fifty; the sign comes before the
    // digits, and thousands are separated by dots.
    EXPECT_EQ(texto_valor(-150), "-1,50");
    EXPECT_EQ(texto_valor(0), "0,00");
    EXPECT_EQ(texto_valor(123456), "1.234,56");
    EXPECT_EQ(texto_inteiro(-3), "-3");
    EXPECT_EQ(texto_inteiro(42), "42");
}

}  // namespace
}  // namespace balcora::impressora
