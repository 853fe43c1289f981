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
    // with two passes, an 8-byte salt with a 16-byte hash.
    for (std::string outro : {
             "$argon2id$v=19$m=64,t=1,p=4$c2FsdHNhbHRzYWx0c2FsdA$+xWJRkJrkoGymS+PrkzeMsCwtazTRf0ypIt9jsYRFGA",
             "$argon2i$v=19$m=64,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$yvarF/XHwZ+pO5vSX4b6ySCfEQMsBZkUOGbTxWfs4nQ",
             "$argon2id$v=19$m=64,t=1,p=1$c29tZXNhbHQ$GLGpbO/Dq2mBy+GuPpRAOg"}) {
        SCOPED_TRACE(outro);
        EXPECT_TRUE(conferir_senha("caixa", outro));
        EXPECT_FALSE(conferir_senha("caixb", outro));
    }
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
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ler_texto_phc(c.texto).has_value(), c.analisavel);
        EXPECT_FALSE(conferir_senha("qualquer", c.texto));
    }
}
