/*
 * Checks how a store gets its first owner and what each profile is told about broken seals. Each
 * test builds its own state, calls the functions on it and compares the answers, mostly as one
 * text: "ok:" plus JSON, or the bare error message. Where the answer is not enough, the test reads
 * the audit table or runs the seal check again on the same state.
 */
#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "app/selo_app.hpp"
#include "app/usuarios.hpp"
#include "app/usuarios_apoio.hpp"

using namespace balcora;
using namespace balcora::app;
using teste::resultado;

namespace {
const std::string LOGIN = "Usuário: use de 1 a 40 letras ou números, sem espaços.";
const std::string SENHA = "Os dados gravados estão inválidos: a senha do dono precisa ter pelo menos 6 caracteres";
}  // namespace

// Each row breaks one rule and keeps the other fields valid, so the message tells which rule
// refused it. The contract version is compared as exact text, which is why "1.50" and " 1.5" both
// fail.
TEST(Instalacao, RecusasAntesDeQualquerGravacao) {
    teste::EstadoDeTeste t;
    struct Caso {
        std::string nome, login, senha, eula, esperado;
    } casos[] = {
        {"Dona", "dona", "123456", "1.50", "Para continuar, leia e aceite o contrato de licença."},
        {"Dona", "dona", "123456", " 1.5", "Para continuar, leia e aceite o contrato de licença."},
        {"Dona", "loja centro", "123456", "1.5", LOGIN},
        {"Dona", "joão", "123456", "1.5", LOGIN},
        {"Dona", "loja-centro", "123456", "1.5", LOGIN},
        {"Dona", std::string(41, 'a'), "123456", "1.5", LOGIN},
        {"   ", "dona", "123456", "1.5", "Digite o nome do dono."},
        {std::string(81, 'n'), "dona", "123456", "1.5", "Digite o nome do dono."},
        {"Dona", "dona", "12345", "1.5", SENHA},
        {"Dona", "dona", std::string(65, 'x'), "1.5", SENHA},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(resultado(instalacao_criar_dono(t.estado, c.nome, c.login, c.senha, c.eula)), c.esperado);
    }
    // The rows share one state, so a refusal that had written something would show here.
    EXPECT_EQ(resultado(instalacao_precisa_dono(t.estado)), "ok:true");
    EXPECT_EQ(t.texto("SELECT count(*) FROM auditoria"), "0");
}

TEST(Instalacao, PrimeiroDonoEntraNaHoraESaiSelado) {
    teste::EstadoDeTeste t;
    teste::PastaTemporaria pasta;
    cofre::CofreLocal cofre(pasta.caminho(), "maquina-a", "1000");
    ASSERT_EQ(conferir_selos_na_partida(t.estado, pasta.caminho(), cofre).tipo, SituacaoSelo::Tipo::intacto);

    // Name and login lose their outer spaces and the login goes to lower case: "Dona Maria" and
    // "loja.centro". The password is taken as typed, so six spaces pass as six characters.
    auto r = instalacao_criar_dono(t.estado, " Dona Maria ", "  Loja.Centro ", "      ", "1.5");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["nome"], "Dona Maria");
    EXPECT_EQ((*r)["perfil"], "dono");
    EXPECT_EQ((*r)["acessos"].size(), 15u);
    EXPECT_EQ((*r)["vendedorId"], nullptr);
    // Joining the rows into one string checks their number, order and content at once: the
    // creation first, then the login that comes with it.
    EXPECT_EQ(t.texto("SELECT group_concat(usuario || ' ' || acao || ' ' || detalhe, ';') FROM auditoria"),
              "loja.centro criar_dono {\"eula_aceita\":\"1.5\"};loja.centro entrar_gerencia {}");
    EXPECT_EQ(resultado(instalacao_precisa_dono(t.estado)), "ok:false");
    EXPECT_EQ(resultado(instalacao_criar_dono(t.estado, "Outra", "outra", "123456", "1.5")),
              "A loja já tem usuários. Entre com o usuário do dono ou do gerente.");
    // The table now holds a user, so an intact result means that the creation also sealed the new
    // row.
    EXPECT_EQ(conferir_selos_na_partida(t.estado, pasta.caminho(), cofre).tipo, SituacaoSelo::Tipo::intacto);
}

TEST(Instalacao, BancoComProdutosSemUsuarios) {
    teste::EstadoDeTeste t;
    teste::sql(t.estado.banco, "INSERT INTO produtos (descricao, categoria_id, preco) VALUES ('Camiseta', 1, 100)");
    EXPECT_EQ(resultado(instalacao_criar_dono(t.estado, "Dona", "dona", "123456", "1.5")),
              "Este banco já tem produtos e vendas, mas os usuários sumiram. Restaure o backup da nuvem (o código "
              "vai para o WhatsApp do dono) ou chame o suporte.");
    EXPECT_EQ(resultado(instalacao_precisa_dono(t.estado)), "ok:true");
}

TEST(SeloSituacao, RespostaPorPerfilESituacao) {
    teste::EstadoDeTeste t;
    // A failed or violated seal is reported to owner and manager, with the number of entries as
    // the count: {2, 5} gives 2. An operator gets null even then.
    struct Caso {
        Perfil perfil;
        std::optional<SituacaoSelo> situacao;
        std::string esperado;
    } casos[] = {
        {Perfil::gerente, std::nullopt, "ok:null"},
        {Perfil::gerente, SituacaoSelo{SituacaoSelo::Tipo::intacto, {}}, "ok:null"},
        {Perfil::dono, SituacaoSelo{SituacaoSelo::Tipo::falhou, {}}, "ok:{\"violados\":0,\"refeito\":true}"},
        {Perfil::gerente, SituacaoSelo{SituacaoSelo::Tipo::violados, {2, 5}}, "ok:{\"violados\":2,\"refeito\":false}"},
        {Perfil::operador, SituacaoSelo{SituacaoSelo::Tipo::violados, {2, 5}}, "ok:null"},
    };
    for (const auto& c : casos) {
        t.sessao("alguem", c.perfil);
        (void)t.estado.situacao_selo.trocar(c.situacao);
        EXPECT_EQ(resultado(selo_situacao(t.estado)), c.esperado);
    }
    t.sessao("alguem", Perfil::dono);
    // With the stored value out of use, even an owner gets an error instead of null.
    t.estado.situacao_selo.inutilizar();
    EXPECT_EQ(resultado(selo_situacao(t.estado)), "Selo indisponível.");
}
