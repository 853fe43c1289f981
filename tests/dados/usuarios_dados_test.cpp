/*
 * Runs the user and audit functions against a fresh, migrated in-memory store for each test,
 * checking both the wording of refusals and what ends up stored. Users come from criar_usuario,
 * which inserts them with a cheap hash and gives -1 on failure, while sql changes rows without
 * passing through the functions under test. The audit test depends on its order, since each step
 * damages the same four-row chain a little more.
 */
#include <gtest/gtest.h>

#include "dados/auditoria.hpp"
#include "dados/auditoria_cadeia.hpp"
#include "dados/usuarios_apoio.hpp"

using namespace balcora;
using namespace balcora::dados;
using teste::criar_usuario;
using teste::sql;

namespace {
struct UsuariosDados : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    // Gives an empty text for success, so a comparison with "" asserts that the call went through.
    std::string mensagem_de(const Resultado<void>& r) { return r ? "" : r.error().mensagem(); }
};
}  // namespace

TEST_F(UsuariosDados, RecusasDoBancoViramFrasesDoUsuario) {
    auto dono = criar_usuario(banco, "dona", "dono", "123456");
    ASSERT_GT(dono, 0);
    // The login differs from the stored one only in letter case and still counts as a duplicate.
    auto repetido = inserir_usuario(banco, {"DONA", "Outra", "operador", "$h", {}, {}});
    ASSERT_FALSE(repetido);
    EXPECT_EQ(repetido.error().mensagem(), "Os dados gravados estão inválidos: já existe um usuário com este login");

    // The profile stays dono; turning the active flag off is enough to leave the store without an
    // active owner.
    EXPECT_EQ(mensagem_de(alterar_usuario(banco, dono, {"Dona", "dono", false, {}, {}})),
              "Os dados gravados estão inválidos: a loja precisa de pelo menos um dono ativo");
    EXPECT_EQ(mensagem_de(alterar_usuario(banco, 999, {"X", "operador", true, {}, {}})),
              "Os dados gravados estão inválidos: usuário não encontrado");
    EXPECT_EQ(ler_login_e_perfil(*banco.pool, 999).error().mensagem(), "Usuário não encontrado.");
    EXPECT_EQ(mensagem_de(conferir_vendedor_ligado(*banco.pool, std::nullopt)), "");
}

TEST_F(UsuariosDados, NovaSenhaZeraFalhasETiraOBloqueio) {
    auto id = criar_usuario(banco, "caixa", "operador", "1234");
    for (int i = 0; i < LIMITE_FALHAS; ++i) ASSERT_TRUE(contar_falha(*banco.pool, id));
    EXPECT_TRUE((*ler_usuario_para_entrar(*banco.pool, "caixa"))->bloqueado);
    ASSERT_TRUE(gravar_nova_senha(banco, id, "4321"));
    auto u = *ler_usuario_para_entrar(*banco.pool, "caixa");
    EXPECT_FALSE(u->bloqueado);
    // These are the full cost parameters, so the cheap hash from criar_usuario (m=8, t=1) has
    // really been replaced.
    EXPECT_TRUE(u->senha_hash.starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_EQ(mensagem_de(gravar_nova_senha(banco, 999, "4321")),
              "Os dados gravados estão inválidos: usuário não encontrado");
}

TEST_F(UsuariosDados, CadeiaDaAuditoriaAcusaOPrimeiroRegistroAlterado) {
    // The outer star unwraps the result; the inner nullopt means no broken record, which also
    // holds for an empty log.
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), std::nullopt);
    for (auto acao : {"a", "b", "c", "d"})
        ASSERT_TRUE(registrar_auditoria(*banco.pool, {"dona", "CAIXA-1", acao, "{}"}));
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), std::nullopt);
    // While these triggers exist the log refuses updates and deletes, so the tampering below needs
    // them gone first.
    sql(banco, "DROP TRIGGER auditoria_sem_update; DROP TRIGGER auditoria_sem_delete;");
    sql(banco, "DELETE FROM auditoria WHERE id = 4");  // the newest: cannot be told
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), std::nullopt);
    // Record 3 is now the last one, so its alteration is noticed without any later record to
    // contradict it.
    sql(banco, "UPDATE auditoria SET detalhe = '{\"x\":1}' WHERE id = 3");
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), 3);
    sql(banco, "DELETE FROM auditoria WHERE id = 2");
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), 3);
    // Record 3 is still broken, but the answer moves to 1 because the lowest broken id is
    // reported.
    sql(banco, "UPDATE auditoria SET hash_anterior = 'x' WHERE id = 1");
    EXPECT_EQ(*primeiro_registro_quebrado(*banco.pool), 1);
}
