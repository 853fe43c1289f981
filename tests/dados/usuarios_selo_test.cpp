/*
 * Checks the seals that tie each user's row to a key kept in a vault-protected file, so that
 * changes made directly in the database are noticed. conferir loads or creates the key, leaves it
 * in the store and reports which users' seals do not match. Users created after that are sealed as
 * they are inserted, while those created before it stay unsealed, so most tests call conferir
 * first. The tests then alter rows or the key file behind the program's back and call conferir
 * again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "apoio/pasta_temporaria.hpp"
#include "dados/auditoria.hpp"
#include "dados/selo.hpp"
#include "dados/usuarios_apoio.hpp"

using namespace balcora;
using namespace balcora::dados;
using teste::criar_usuario;
using teste::sql;

namespace {

// Member order matters: cofre is built from the path of pasta, so pasta must be declared first.
// The vault folder itself is only made in SetUp, after cofre has been constructed.
struct SeloTeste : ::testing::Test {
    teste::PastaTemporaria pasta;
    cofre::CofreLocal cofre{pasta.caminho() / "cofre", "maquina-a", "1000"};
    Banco banco = *abrir_memoria_sem_dados();

    void SetUp() override { std::filesystem::create_directories(pasta.caminho() / "cofre"); }
    SituacaoSelo conferir() { return conferir_selos(banco, pasta.caminho(), "CAIXA-1", cofre); }
    // Gives the first column of the first row, or an empty text when the query cannot be prepared
    // or has no row.
    std::string texto(const std::string& consulta) {
        auto c = banco.pool->emprestar();
        auto st = (*c)->preparar(consulta);
        return st && *st->passo() ? st->texto(0) : std::string{};
    }
};

SituacaoSelo violados(std::vector<std::int64_t> ids) { return {SituacaoSelo::Tipo::Violados, std::move(ids)}; }

}  // namespace

TEST(Selo, MensagemDoSeloSegueAsColunasNaOrdem) {
    ChaveSelo chave{};
    // The seller link starts at 3 so that resetting it below is a real change.
    LinhaUsuario a{7, "Ana", "gerente", "$h", true, {}, {}, 3};
    LinhaUsuario b = a;
    b.login = "ana";
    b.selo = "qualquer";
    EXPECT_EQ(selo_do_usuario(chave, a), selo_do_usuario(chave, b));  // login case and stored seal do not count
    EXPECT_EQ(selo_do_usuario(chave, a).size(), 64u);
    // Each change is applied alone to a fresh copy, so a column dropped from the seal fails its
    // own case and is not hidden by another.
    for (auto mudar : std::vector<std::function<void(LinhaUsuario&)>>{
             [](auto& l) { l.id = 8; }, [](auto& l) { l.perfil = "dono"; }, [](auto& l) { l.senha_hash = "$i"; },
             [](auto& l) { l.ativo = false; }, [](auto& l) { l.permissoes = "[]"; },
             [](auto& l) { l.vendedor_id.reset(); }}) {
        LinhaUsuario c = a;
        mudar(c);
        EXPECT_NE(selo_do_usuario(chave, a), selo_do_usuario(chave, c));
    }
    EXPECT_EQ(id_da_chave_do_selo(chave).size(), 32u);
}

TEST_F(SeloTeste, PrimeiraConferenciaSemUsuariosGuardaAChaveEFicaIntacta) {
    EXPECT_EQ(conferir(), SituacaoSelo::intacto());
    // The check leaves the key in the store object, where later inserts find it.
    auto chave = banco.chave_selo->ler();
    ASSERT_TRUE(chave);
    EXPECT_EQ(texto("SELECT chave_id FROM selo_usuarios WHERE id = 1"), id_da_chave_do_selo(*chave));
    EXPECT_TRUE(std::filesystem::exists(pasta.caminho() / "usuarios.selo"));
    // The next start opens the same key.
    EXPECT_EQ(chave_do_selo(pasta.caminho(), cofre), *chave);
}

TEST_F(SeloTeste, AlteracaoPorForaDasColunasSeladasAcusaSoAqueleUsuario) {
    // This first check puts the key in place; without it the three users below would be stored
    // with a null seal.
    ASSERT_EQ(conferir(), SituacaoSelo::intacto());
    auto dono = criar_usuario(banco, "dona", "dono", "123456");
    auto caixa = criar_usuario(banco, "caixa", "operador", "1234");
    auto outro = criar_usuario(banco, "outro", "operador", "1234", "[\"vender\"]");
    EXPECT_EQ(texto("SELECT count(*) FROM usuarios WHERE selo IS NULL"), "0");
    EXPECT_EQ(conferir(), SituacaoSelo::intacto());

    // Columns outside the seal change freely, and so does the letter case of the login.
    sql(banco, "UPDATE usuarios SET nome = 'Outro nome', tentativas_falhas = 3, login = 'DONA' WHERE login = 'dona'");
    EXPECT_EQ(conferir(), SituacaoSelo::intacto());
    // A lost key-id row is written again; the same key still opens every seal.
    sql(banco, "DELETE FROM selo_usuarios");
    EXPECT_EQ(conferir(), SituacaoSelo::intacto());
    EXPECT_EQ(texto("SELECT count(*) FROM selo_usuarios"), "1");

    sql(banco, "UPDATE usuarios SET perfil = 'gerente' WHERE login = 'caixa'");
    // The same JSON list with one extra space: the seal covers the stored text, not its meaning.
    sql(banco, "UPDATE usuarios SET permissoes = '[ \"vender\"]' WHERE login = 'outro'");
    // The owner's seal still matches, so only the two altered users are listed.
    EXPECT_EQ(conferir(), violados({caixa, outro}));
    // With ids 2 and 3, for example, the detail reads {"selos":"violados","usuarios":[2,3]}.
    EXPECT_EQ(texto("SELECT detalhe FROM auditoria ORDER BY id DESC LIMIT 1"),
              "{\"selos\":\"violados\",\"usuarios\":[" + std::to_string(caixa) + "," + std::to_string(outro) + "]}");
    EXPECT_EQ(texto("SELECT usuario || '/' || acao FROM auditoria ORDER BY id DESC LIMIT 1"), "sistema/selo_usuarios");

    // Once a key exists, a missing seal counts as a violated one, so erasing the seal does not
    // hide a change.
    sql(banco, "UPDATE usuarios SET selo = NULL WHERE login = 'dona'");
    EXPECT_EQ(conferir(), violados({dono, caixa, outro}));
}

TEST_F(SeloTeste, ChavePerdidaEhRefeitaEOsUsuariosFalhamAteSeremSeladosDeNovo) {
    ASSERT_EQ(conferir(), SituacaoSelo::intacto());
    auto dono = criar_usuario(banco, "dona", "dono", "123456");
    auto antiga = *banco.chave_selo->ler();

    // The key file sealed for another account, then missing, then empty: each time a new key.
    for (auto estragar : std::vector<std::function<void()>>{
             [&] { cofre::CofreLocal outro(pasta.caminho() / "cofre", "maquina-b", "1000");
                   // This protects the very key in use, so the machine name alone is what keeps
                   // this fixture's vault from opening the file.
                   auto b = outro.proteger_no_cofre(antiga, true);
                   std::ofstream(pasta.caminho() / "usuarios.selo", std::ios::binary | std::ios::trunc)
                       .write(reinterpret_cast<const char*>(b->data()), b->size()); },
             [&] { std::filesystem::remove(pasta.caminho() / "usuarios.selo"); },
             [&] { std::ofstream(pasta.caminho() / "usuarios.selo", std::ios::trunc); }}) {
        estragar();
        // The row itself is untouched; its seal was made with the old key and cannot match under
        // the new one.
        EXPECT_EQ(conferir(), violados({dono}));
        auto nova = *banco.chave_selo->ler();
        EXPECT_NE(nova, antiga);
        EXPECT_EQ(texto("SELECT chave_id FROM selo_usuarios"), id_da_chave_do_selo(nova));
        // With no id given, the existing owner is sealed again under the new key, which makes the
        // next check pass.
        ASSERT_TRUE(selar_usuarios(banco, std::nullopt));
        EXPECT_EQ(conferir(), SituacaoSelo::intacto());
        // The next round must differ from the key just made, not merely from the first one.
        antiga = nova;
    }
}

TEST_F(SeloTeste, LinhaESeloNaMesmaTransacao) {
    ASSERT_EQ(conferir(), SituacaoSelo::intacto());
    // A seal write that fails must take the row with it, or the new user
    // would be refused at every login.
    sql(banco, "CREATE TRIGGER falha_selo BEFORE UPDATE OF selo ON usuarios BEGIN SELECT RAISE(ABORT, 'x'); END");
    // The trigger fires on the update that writes the seal, after the row went in; -1 is the
    // helper's sign that the insert was refused.
    EXPECT_EQ(criar_usuario(banco, "caixa", "operador", "1234"), -1);
    EXPECT_EQ(texto("SELECT count(*) FROM usuarios"), "0");
}

// conferir is never called here, so the store has no key: inserting works, the seal stays null,
// and asking for a seal succeeds without writing one.
TEST_F(SeloTeste, SemChaveNadaEhSelado) {
    auto id = criar_usuario(banco, "caixa", "operador", "1234");
    EXPECT_GT(id, 0);
    EXPECT_EQ(texto("SELECT count(*) FROM usuarios WHERE selo IS NULL"), "1");
    EXPECT_TRUE(selar_usuarios(banco, id));
}
