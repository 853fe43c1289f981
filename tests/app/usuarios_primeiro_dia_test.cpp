// A whole first day of a new store through the headless command host, as the
// interface would live it, then a second start that finds the seal and the
// audit chain broken by a direct change to the database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "apoio/programa_cmd.hpp"

using balcora::teste::erro;
using balcora::teste::ok;
using balcora::teste::PastaTemporaria;
using balcora::teste::Programa;
using nlohmann::ordered_json;

namespace {

const std::string TODOS =
    "[\"vender\",\"desconto_alto\",\"cancelar_venda\",\"autorizar_troca\",\"gerenciar_crediario\","
    "\"cadastrar_produtos\",\"criar_categoria\",\"movimentar_estoque\",\"gerenciar_vendedores\",\"ver_relatorios\","
    "\"contas_pagar\",\"configurar_loja\",\"gerenciar_usuarios\",\"configurar_rede\",\"acessar_gerencia\"]";
const std::string SEM_PERMISSAO = "Seu usuário não tem permissão para esta ação.";
const std::string INCORRETOS = "Usuário ou senha incorretos.";

void executar_sql(const PastaTemporaria& dados, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dados.caminho() / "loja.db").c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}

}  // namespace

TEST(PrimeiroDia, DaLojaNovaAoFimDoExpediente) {
    PastaTemporaria dados, cofre;
    {
        Programa cmd(dados, cofre);
        ASSERT_TRUE(cmd.p.iniciou());
        EXPECT_EQ(cmd("instalacao_precisa_dono"), ok("true"));
        EXPECT_EQ(cmd("gestao_situacao"), ok("null"));
        EXPECT_EQ(cmd("usuarios_listar"), erro("Entre com seu usuário e senha."));
        ASSERT_EQ(cmd("configurar_nome_loja", {{"nome", "Loja da Esquina"}}).substr(0, 6), "{\"ok\":");

        // The owner is created and logged in at once.
        EXPECT_EQ(cmd("instalacao_criar_dono", {{"nome", "Ana Souza"}, {"login", " Ana "}, {"senha", "segredo1"},
                                                {"eula", "1.5"}}),
                  ok("{\"nome\":\"Ana Souza\",\"perfil\":\"dono\",\"acessos\":" + TODOS + ",\"vendedorId\":null}"));
        EXPECT_EQ(cmd("instalacao_precisa_dono"), ok("false"));
        EXPECT_EQ(cmd("usuarios_criar", {{"usuario", {{"login", "gil"}, {"nome", "Gil Prado"}, {"perfil", "gerente"},
                                                      {"senha", "gerente1"}}}}),
                  ok("2"));
        EXPECT_EQ(cmd("usuarios_criar", {{"usuario", {{"login", "caio"}, {"nome", "Caio Lima"}, {"perfil", "operador"},
                                                      {"senha", "1234"}}}}),
                  ok("3"));

        // The manager: may create cashiers, not managers; the time-out is the owner's.
        EXPECT_EQ(cmd.entrar("GIL", "gerente1").substr(0, 40), "{\"ok\":{\"nome\":\"Gil Prado\",\"perfil\":\"gere");
        EXPECT_EQ(cmd("usuarios_criar", {{"usuario", {{"login", "gil2"}, {"nome", "Outro"}, {"perfil", "gerente"},
                                                      {"senha", "gerente2"}}}}),
                  erro("Seu perfil não pode cadastrar nem alterar usuários gerentes."));
        EXPECT_EQ(cmd("sessao_definir_tempo", {{"minutos", 5}}), erro("Só o dono muda o tempo de sessão."));
        EXPECT_EQ(cmd("auditoria_conferir"), ok("null"));

        // The cashier: sells, manages nobody.
        EXPECT_EQ(cmd.entrar("caio", "1234"),
                  ok("{\"nome\":\"Caio Lima\",\"perfil\":\"operador\",\"acessos\":[\"vender\",\"acessar_gerencia\"],"
                     "\"vendedorId\":null}"));
        EXPECT_EQ(cmd("usuarios_listar"), erro(SEM_PERMISSAO));
        EXPECT_EQ(cmd("sessao_tempo"), erro(SEM_PERMISSAO));
        EXPECT_EQ(cmd("selo_situacao"), ok("null"));

        // Five wrong passwords lock the cashier out, even from the right one.
        EXPECT_EQ(cmd("gestao_sair"), ok("null"));
        for (int i = 0; i < 5; ++i) EXPECT_EQ(cmd.entrar("caio", "9999"), erro(INCORRETOS));
        EXPECT_EQ(cmd.entrar("caio", "1234"), erro("Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos."));

        // The owner sees the block and lifts it with a new password.
        ASSERT_EQ(cmd.entrar("ana", "segredo1").substr(0, 6), "{\"ok\":");
        auto lista = ordered_json::parse(cmd("usuarios_listar"))["ok"];
        ASSERT_EQ(lista.size(), 3u);
        EXPECT_EQ(lista[2]["login"], "caio");
        EXPECT_EQ(lista[2]["bloqueado"], true);
        EXPECT_EQ(cmd("usuarios_redefinir_senha", {{"id", 3}, {"senha", "4321"}}), ok("null"));
        EXPECT_EQ(cmd.entrar("caio", "4321").substr(0, 6), "{\"ok\":");

        // Back as the owner: an idle time-out of 30 minutes, and an intact audit chain.
        ASSERT_EQ(cmd.entrar("ana", "segredo1").substr(0, 6), "{\"ok\":");
        EXPECT_EQ(cmd("sessao_definir_tempo", {{"minutos", 30}}), ok("null"));
        EXPECT_EQ(cmd("sessao_tempo"), ok("30"));
        EXPECT_EQ(cmd("auditoria_conferir"), ok("null"));
        EXPECT_EQ(cmd("selo_situacao"), ok("null"));
        cmd.p.fechar_entrada();
        EXPECT_EQ(cmd.p.esperar(), 0) << cmd.p.erro_inteiro();
    }

    // Someone edits the file: makes the cashier a manager and rewrites an audit record.
    executar_sql(dados,
                 "UPDATE usuarios SET perfil = 'gerente' WHERE login = 'caio';"
                 "DROP TRIGGER auditoria_sem_update;"
                 "UPDATE auditoria SET detalhe = '{}' WHERE id = 4;");
    {
        Programa cmd(dados, cofre);
        EXPECT_EQ(cmd.entrar("caio", "4321"),
                  erro("Este usuário foi alterado por fora do programa e não pode entrar. Peça ao dono para falar com a "
                       "Pellmar: (11) 94000-1234."));
        ASSERT_EQ(cmd.entrar("ana", "segredo1").substr(0, 6), "{\"ok\":");
        EXPECT_EQ(cmd("selo_situacao"), ok("{\"violados\":1,\"refeito\":false}"));
        EXPECT_EQ(cmd("auditoria_conferir"), ok("4"));
    }
}
