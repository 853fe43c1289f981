// Guesses sent all at once through one command host: the block after five
// failures holds however many attempts arrive together.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;

namespace {

// A store with its owner and the operator "caio" (password 1234), nobody logged in.
struct EntrarEmRajada : ::testing::Test {
    PastaTemporaria dados, cofre;
    Processo p{std::string(BALCORA_BIN) + "/balcora-cmd", {},
               {{"BALCORA_PASTA_DADOS", dados.caminho().string()}, {"XDG_CONFIG_HOME", cofre.caminho().string()}}};
    void SetUp() override {
        ASSERT_TRUE(p.pedir(R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})")
                        .starts_with(R"({"ok":)"));
        ASSERT_EQ(p.pedir(R"({"comando":"usuarios_criar","args":{"usuario":{"login":"caio","nome":"Caio","perfil":"operador","senha":"1234"}}})"),
                  R"({"ok":2})");
        ASSERT_EQ(p.pedir(R"({"comando":"gestao_sair"})"), R"({"ok":null})");
    }
};

}  // namespace

TEST_F(EntrarEmRajada, DezSenhasErradasEACertaDeUmaVez) {
    for (int i = 1; i <= 10; ++i)
        p.escrever_linha(R"({"id":)" + std::to_string(i) +
                         R"(,"comando":"gestao_entrar","args":{"login":"caio","senha":"errada"}})");
    p.escrever_linha(R"({"id":11,"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
    std::map<int, std::string> respostas;
    for (int i = 0; i < 11; ++i) {
        auto linha = nlohmann::json::parse(p.ler_linha().value_or("{}"));
        ASSERT_TRUE(linha.contains("id") && linha.contains("erro")) << linha.dump();
        respostas[linha["id"].get<int>()] = linha["erro"].get<std::string>();
    }
    const std::string bloqueado = "Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos.";
    EXPECT_EQ(respostas[11], bloqueado);
    int incorretas = 0;
    for (const auto& [id, erro] : respostas) incorretas += erro == "Usuário ou senha incorretos.";
    EXPECT_EQ(incorretas, 5);
}

// Right passwords sent all at once: none is refused for the attempts still
// being checked beside it, and none leaves a failure counted behind.
TEST_F(EntrarEmRajada, DezesseisSenhasCertasDeUmaVez) {
    for (int i = 1; i <= 16; ++i)
        p.escrever_linha(R"({"id":)" + std::to_string(i) +
                         R"(,"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
    std::set<int> certas;
    for (int i = 0; i < 16; ++i) {
        auto linha = nlohmann::json::parse(p.ler_linha().value_or("{}"));
        ASSERT_TRUE(linha.contains("id") && linha.contains("ok")) << linha.dump();
        certas.insert(linha["id"].get<int>());
    }
    EXPECT_EQ(certas.size(), 16u);
    // Nothing stayed counted: four failures and the right password still enter.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"errada"}})"),
                  R"({"erro":"Usuário ou senha incorretos."})");
    EXPECT_TRUE(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})").starts_with(R"({"ok":)"));
}
