#include <gtest/gtest.h>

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
        for (int col = 3; col <= 6; ++col) EXPECT_EQ(st->inteiro(col), 1);
    }
    EXPECT_FALSE(*st->passo());
}
