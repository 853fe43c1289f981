#include <gtest/gtest.h>

#include "dados/senha.hpp"
#include "dados/usuarios_apoio.hpp"

using namespace balcora::dados;

TEST(Senha, TextoPhcComParametrosFixosESalDiferente) {
    auto a = proteger_senha("segredo1");
    auto b = proteger_senha("segredo1");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_EQ(a->size(), 97u);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(conferir_senha("segredo1", *a));
    EXPECT_TRUE(conferir_senha("segredo1", *b));
    EXPECT_FALSE(conferir_senha("segredo1 ", *a));
    EXPECT_FALSE(conferir_senha("Segredo1", *a));
}

TEST(Senha, TextoComOutrosParametrosConfereComOsSeus) {
    auto t = balcora::teste::hash_barato("caixa");
    ASSERT_TRUE(t.starts_with("$argon2id$v=19$m=8,t=1,p=1$"));
    EXPECT_TRUE(conferir_senha("caixa", t));
    EXPECT_FALSE(conferir_senha("caixb", t));
    // Texts made elsewhere with the password "caixa": four lanes, Argon2i
    // with two passes, an 8-byte salt with a 16-byte hash, Argon2d, Argon2i
    // of version 1.0 (written v=16, and without a version field, which means
    // the same), associated data, and a key id (naming a key that takes no
    // part) beside associated data with a 24-byte hash.
    for (std::string outro : {
             "$argon2id$v=19$m=64,t=1,p=4$c2FsdHNhbHRzYWx0c2FsdA$+xWJRkJrkoGymS+PrkzeMsCwtazTRf0ypIt9jsYRFGA",
             "$argon2i$v=19$m=64,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$yvarF/XHwZ+pO5vSX4b6ySCfEQMsBZkUOGbTxWfs4nQ",
             "$argon2id$v=19$m=64,t=1,p=1$c29tZXNhbHQ$GLGpbO/Dq2mBy+GuPpRAOg",
             "$argon2d$v=19$m=64,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$QWJ8WkEmzJk04CswYPdwjme9lSCPh17//gEsrN2in4Q",
             "$argon2i$v=16$m=64,t=2,p=2$c2FsdHNhbHRzYWx0c2FsdA$Gw+EglBabjj98OY87Apyz43AHdsx3httfnDHyqJN3/Q",
             "$argon2i$m=64,t=2,p=2$c2FsdHNhbHRzYWx0c2FsdA$Gw+EglBabjj98OY87Apyz43AHdsx3httfnDHyqJN3/Q",
             "$argon2id$v=19$m=64,t=1,p=1,data=ZGFkb3M$c2FsdHNhbHRzYWx0c2FsdA$qhSvkLy4JReXcLUfPhlfMJfcWYLfulbDGHDz5e8JGN0",
             "$argon2id$v=19$m=32,t=1,p=2,keyid=Y2hhdmUtNw,data=eDE$c29tZXNhbHQ$4mZpHsCFvILdYaHyMOxWq8u4vnzzF/mG"}) {
        SCOPED_TRACE(outro);
        EXPECT_TRUE(conferir_senha("caixa", outro));
        EXPECT_FALSE(conferir_senha("caixb", outro));
    }
    // The associated data is part of the hash: changed or left out, the text no longer verifies.
    const std::string com_dados =
        "$argon2id$v=19$m=64,t=1,p=1,data=ZGFkb3M$c2FsdHNhbHRzYWx0c2FsdA$qhSvkLy4JReXcLUfPhlfMJfcWYLfulbDGHDz5e8JGN0";
    auto trocado = [&](std::string_view de, std::string_view para) {
        auto t = com_dados;
        return t.replace(t.find(de), de.size(), para);
    };
    EXPECT_TRUE(ler_texto_phc(trocado("ZGFkb3M", "ZGFkbw")));  // "dado" instead of "dados"
    EXPECT_FALSE(conferir_senha("caixa", trocado("ZGFkb3M", "ZGFkbw")));
    EXPECT_FALSE(conferir_senha("caixa", trocado(",data=ZGFkb3M", "")));
    // The version takes part too: the v=16 text read as version 1.3 fails.
    EXPECT_FALSE(conferir_senha(
        "caixa", "$argon2i$v=19$m=64,t=2,p=2$c2FsdHNhbHRzYWx0c2FsdA$Gw+EglBabjj98OY87Apyz43AHdsx3httfnDHyqJN3/Q"));
}

TEST(Senha, TextoMalFormadoOuCaroDemaisNuncaConfere) {
    const std::string sal = "c2FsdHNhbHRzYWx0c2FsdA";               // 16 bytes
    const std::string hash = "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";  // 32 bytes
    auto com = [&](std::string params, std::string alg = "argon2id", std::string v = "v=19") {
        return "$" + alg + "$" + v + "$" + params + "$" + sal + "$" + hash;
    };
    struct Caso {
        std::string texto;
        bool analisavel;  // the parser accepts it; the refusal comes from the bounds
    } casos[] = {
        {"", false},
        {com("m=19456,t=2,p=1", "scrypt"), false},
        {com("m=19456,t=2,p=1").replace(32, 1, "*"), false},  // salt not Base64
        {com("m=19456,t=2,p=1") + "$", false},
        {com("m=19456,t=2"), false},
        {com("m=019456,t=2,p=1"), false},
        {com("m=-1,t=2,p=1"), false},
        {com("m=99999999999,t=2,p=1"), false},
        {com("t=2,m=19456,p=1"), false},
        {com("m=4294967295,t=2,p=1"), true},  // would ask for 4 TiB
        {com("m=65537,t=2,p=1"), true},       // just over the 64 MiB bound
        {com("m=19456,t=11,p=1"), true},
        {com("m=19456,t=4294967295,p=1"), true},
        {com("m=19456,t=2,p=1", "argon2id", "v=16"), true},
        {com("m=19456,t=2,p=4"), true},
        {com("m=19456,t=2,p=17"), true},  // more lanes than any stored text needs
        {com("m=19456,t=2,p=1,keyid=AAAA"), true},
        {com("m=19456,t=2,p=1", "argon2d"), true},
        {com("m=19456,t=2,p=1", "argon2id", "v=18"), true},  // no such Argon2 version
        {com("m=19456,t=2,p=1,data=AAAA,keyid=AAAA"), false},
        {com("m=19456,t=2,p=1,data=AAAA,data=AAAA"), false},
        {com("m=19456,t=2,p=1,data="), false},
        {com("m=19456,t=2,p=1,data=A*AA"), false},
        {com("m=19456,t=2,p=1", "argon2id", "x=19"), false},
        // The version field left out: version 1.0, bounds still apply.
        {"$argon2d$m=65537,t=2,p=1$" + sal + "$" + hash, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ler_texto_phc(c.texto).has_value(), c.analisavel);
        EXPECT_FALSE(conferir_senha("qualquer", c.texto));
    }
}
