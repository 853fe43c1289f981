/*
 * Pins the text rules of the protocol: which version headers, hex strings and ports are accepted,
 * and how errors become JSON bodies and messages.
 */
#include "rede/protocolo.hpp"

#include <gtest/gtest.h>

using namespace balcora::rede;

TEST(Protocolo, CabecalhoDeVersao) {
    for (auto v : {"1", "+1", "01", "0001"}) EXPECT_TRUE(protocolo_aceito(std::string_view(v))) << v;
    // 4294967297 is 2^32 + 1, which would pass as 1 if the number wrapped at 32 bits.
    for (auto v : {"2", "0", "1.0", "-1", "+", "", " 1", "1 ", "4294967297", "1\xc3\xa1"})
        EXPECT_FALSE(protocolo_aceito(std::string_view(v))) << v;
    EXPECT_FALSE(protocolo_aceito(std::nullopt));
}

TEST(Protocolo, LerHex) {
    EXPECT_EQ(ler_hex(""), Bytes{});
    EXPECT_EQ(ler_hex("0A1b"), (Bytes{0x0A, 0x1B}));
    // 256 digits give 128 bytes and pass; 258, also an even count, are refused for their length.
    EXPECT_EQ(ler_hex(std::string(256, 'f'))->size(), 128u);
    for (auto t : {std::string("0g"), std::string("abc"), std::string(258, 'a')})
        EXPECT_EQ(ler_hex(t).error(), (Recusa{400, "pedido inválido"})) << t;
}

TEST(Protocolo, LerPorta) {
    struct Caso {
        const char* texto;
        std::optional<std::uint16_t> porta;
    };
    // Leading zeros do not disqualify a port: 01024 is 1024, while 080 is 80 and falls below the
    // minimum.
    for (auto [t, p] : {Caso{"1023", {}}, Caso{"1024", 1024}, Caso{"+8080", 8080}, Caso{"01024", 1024},
                        Caso{"65535", 65535}, Caso{"65536", {}}, Caso{"-1", {}}, Caso{"080", {}}, Caso{" 8080", {}},
                        Caso{"", {}}, Caso{"+", {}}, Caso{"-", {}}})
        EXPECT_EQ(ler_porta(t), p) << t;
}

TEST(Protocolo, CorpoDeErroEscapado) {
    EXPECT_EQ(corpo_de_erro("a \"b\" \\ c\nd"), R"({"erro":"a \"b\" \\ c\nd"})");
    EXPECT_EQ(resposta_proibida().status, 403u);
    EXPECT_EQ(mensagem(ErroRede{ErroRede::Tipo::Recusado, "x"}), "O servidor recusou: x");
}
