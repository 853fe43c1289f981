/*
 * Checks the commands that read and open the firewall, with a file-backed fake in place of the
 * system's. Tests write keys such as "regra", "perfil" and "confirmacao" to set the scene, call
 * the command, then read back "pedidos", "porta" and "programa" to see what was asked for. The
 * audit table is the second witness: a row may appear only after a successful release.
 */
#include "app/rede/firewall.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "apoio/pasta_temporaria.hpp"
#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "plataforma/ambiente.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

struct FirewallComandos : ::testing::Test {
    // The default argument keeps the fixture default-constructible for TEST_F, while a derived
    // fixture can still ask for demonstration mode.
    explicit FirewallComandos(bool demonstracao = false) : app(demonstracao) {}
    void SetUp() override {
        app.estado->servicos_rede->firewall = firewall;
        app.entrar({Permissao::configurar_rede});
    }
    // Joins action, user and detail into one string per row, oldest first, so a test can compare
    // the whole trail at once. The statement is declared after the borrowed connection and is
    // therefore destroyed before it.
    std::vector<std::string> auditoria() {
        auto c = app.estado->banco.pool->emprestar();
        auto st = (*c)->preparar("SELECT acao || ' ' || usuario || ' ' || detalhe FROM auditoria ORDER BY id");
        std::vector<std::string> v;
        while (*st->passo()) v.push_back(st->texto(0));
        return v;
    }
    // Must stay above firewall: members are initialised in the order of declaration, and the
    // fake's path is built from this folder.
    teste::PastaTemporaria pasta;
    std::shared_ptr<plataforma::FirewallArquivo> firewall =
        std::make_shared<plataforma::FirewallArquivo>(pasta / "firewall");
    teste::AppTeste app;
};

TEST_F(FirewallComandos, SituationReadsRuleAndKnownProfilesOnly) {
    // The profile is passed on only when it is one of the known words; "Public" is not, so it
    // becomes null while the rule is still reported.
    const std::vector<std::tuple<std::string, std::string, std::string>> casos{
        {"sim", "privada", R"({"regra":true,"perfilRede":"privada"})"},
        {"nao", "pública", R"({"regra":false,"perfilRede":"pública"})"},
        {"nao", "domínio", R"({"regra":false,"perfilRede":"domínio"})"},
        {"nao", "Public", R"({"regra":false,"perfilRede":null})"},
    };
    for (const auto& [regra, perfil, esperado] : casos) {
        firewall->definir("regra", regra);
        firewall->definir("perfil", perfil);
        EXPECT_EQ(app.texto("rede_firewall"), esperado) << perfil;
    }
    // Reading the situation leaves no audit row.
    EXPECT_TRUE(auditoria().empty());
}

TEST_F(FirewallComandos, FreeingAddsTheRuleOnceAndAuditsEverySuccess) {
    const std::string auditado = R"(rede_firewall_liberado ana {"regra":"Balcora - servidor da empresa"})";
    // No profile was defined in this test, hence the null.
    EXPECT_EQ(app.texto("rede_liberar_firewall"), R"({"regra":true,"perfilRede":null})");
    EXPECT_EQ(firewall->valor("pedidos"), "1");
    EXPECT_EQ(firewall->valor("porta"), "47800");
    EXPECT_EQ(firewall->valor("programa"), plataforma::programa_em_execucao()->string());

    // Already there: no prompt, the same answer, audited again.
    EXPECT_EQ(app.texto("rede_liberar_firewall"), R"({"regra":true,"perfilRede":null})");
    // Still 1 after two calls: the existing rule is found first, so the administrator is not asked
    // again, yet both successes are audited.
    EXPECT_EQ(firewall->valor("pedidos"), "1");
    EXPECT_EQ(auditoria(), (std::vector<std::string>{auditado, auditado}));
}

TEST_F(FirewallComandos, RefusedOrIneffectivePromptIsTheUsersSentenceWithoutAudit) {
    const std::vector<std::pair<std::string, std::string>> casos{
        {"recusada", "O firewall não foi liberado: a senha de administrador foi recusada ou a confirmação falhou."},
        {"sem_efeito", "A regra não apareceu no firewall. Tente de novo com a senha de administrador."},
    };
    for (const auto& [confirmacao, frase] : casos) {
        // Neither case leaves a rule behind, so the second pass has to prompt again. That is why
        // "pedidos" ends at 2.
        firewall->definir("confirmacao", confirmacao);
        auto r = app.chamar("rede_liberar_firewall");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), frase);
    }
    EXPECT_EQ(firewall->valor("pedidos"), "2");
    EXPECT_TRUE(auditoria().empty());
}

TEST(Firewall, ProgramNotFoundIsRefusedBeforeAnyPrompt) {
    teste::PastaTemporaria pasta;
    plataforma::FirewallArquivo f(pasta / "firewall");
    auto r = adicionar_regra_firewall(f, 47800, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Não foi possível localizar o programa.");
    // The key is absent, not "0": the missing program path stops the call before the fake is asked
    // to create anything.
    EXPECT_EQ(f.valor("pedidos"), std::nullopt);
}

// A job that aborts inside the blocking pool.
struct FirewallQueAborta : plataforma::Firewall {
    // Throws at the lookup of the rule, a step both commands go through.
    bool regra_existe(std::uint16_t) override { throw std::runtime_error("abortado"); }
    std::optional<std::string> perfil_rede() override { return std::nullopt; }
    bool criar_regra(const std::filesystem::path&, std::uint16_t) override { return false; }
};

TEST_F(FirewallComandos, AbortedJobIsTheUnavailableNetworkSentence) {
    // Replaces the fake installed by SetUp; the command picks up whichever firewall is in the
    // state when it is called.
    app.estado->servicos_rede->firewall = std::make_shared<FirewallQueAborta>();
    for (const char* comando : {"rede_firewall", "rede_liberar_firewall"}) {
        auto r = app.chamar(comando);
        ASSERT_FALSE(r) << comando;
        EXPECT_EQ(r.error(), "A rede ficou indisponível. Feche e abra o programa.");
    }
    EXPECT_TRUE(auditoria().empty());
}

// TEST_F needs a fixture without constructor arguments, so the demonstration flag is fixed here.
struct FirewallDemonstracao : FirewallComandos {
    FirewallDemonstracao() : FirewallComandos(true) {}
};

// Reading works as usual in demonstration mode, while the release is refused before any prompt,
// which leaves "pedidos" unset.
TEST_F(FirewallDemonstracao, ReadsButNeverChanges) {
    firewall->definir("perfil", "privada");
    EXPECT_EQ(app.texto("rede_firewall"), R"({"regra":false,"perfilRede":"privada"})");
    auto r = app.chamar("rede_liberar_firewall");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No modo demonstração o firewall não é alterado.");
    EXPECT_EQ(firewall->valor("pedidos"), std::nullopt);
}

}  // namespace
