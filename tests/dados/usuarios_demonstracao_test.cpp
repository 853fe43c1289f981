/*
 * Opens the demonstration store and reads its usuarios table directly, in id order, to check the
 * four ready-made users and their passwords. A second test compares the count of password
 * computations before and after opening, then looks at the shape and salt of each stored text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dados/senha.hpp"
#include "dados/usuarios.hpp"

using namespace balcora::dados;

TEST(UsuariosDemonstracao, UmPorPerfilSemSeloEComSenhaQueConfere) {
    auto banco = abrir_demonstracao();
    ASSERT_TRUE(banco) << banco.error().depuracao();
    auto c = banco->pool->emprestar();
    auto st = (*c)->preparar("SELECT login, perfil, senha_hash, selo IS NULL, permissoes IS NULL, "
                             "vendedor_id IS NULL, ativo FROM usuarios ORDER BY id");
    struct Esperado {
        const char *login, *perfil, *senha;
    } esperados[] = {{"bruno", "operador", "1111"}, {"carla", "fiscal", "2222"}, {"diego", "gerente", "3333"},
                     {"helena", "dono", "444444"}};
    for (const auto& e : esperados) {
        ASSERT_TRUE(*st->passo());
        EXPECT_EQ(st->texto(0), e.login);
        EXPECT_EQ(st->texto(1), e.perfil);
        EXPECT_TRUE(conferir_senha(e.senha, st->texto(2)));
        // Columns 3 to 6 are the three IS NULL tests and ativo, so 1 in each means no seal, no
        // permissions of its own, no linked seller, and active.
        for (int col = 3; col <= 6; ++col) EXPECT_EQ(st->inteiro(col), 1);
    }
    // A fifth user would make this step succeed and fail the test.
    EXPECT_FALSE(*st->passo());
}

TEST(UsuariosDemonstracao, AberturaNaoCalculaSenhasEOsTextosSaoComoOsDeSempre) {
    // The demonstration starts as fast as a store on disk: its users' texts
    // were made when the program was built, not at each start.
    auto antes = calculos_de_senha();
    auto banco = abrir_demonstracao();
    ASSERT_TRUE(banco);
    EXPECT_EQ(calculos_de_senha(), antes);
    auto c = banco->pool->emprestar();
    auto st = (*c)->preparar("SELECT senha_hash FROM usuarios ORDER BY id");
    std::set<std::string> textos;
    while (*st->passo()) {
        auto texto = st->texto(0);
        // 31 characters of prefix, 22 of salt, a dollar sign and 43 of hash make 97.
        EXPECT_EQ(texto.size(), 97u);
        EXPECT_TRUE(texto.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << texto;
        // A 16-byte salt takes 22 Base64 characters without padding; the set drops duplicates, so
        // a shared salt would leave fewer than four.
        textos.insert(texto.substr(31, 22));  // each with a salt of its own
    }
    EXPECT_EQ(textos.size(), 4u);
}
