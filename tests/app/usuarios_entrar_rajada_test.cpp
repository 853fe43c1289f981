// Guesses sent all at once through one command host: the block after five
// failures holds however many attempts arrive together.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;

TEST(EntrarEmRajada, DezSenhasErradasEACertaDeUmaVez) {
    PastaTemporaria dados, cofre;
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {},
               {{"BALCORA_PASTA_DADOS", dados.caminho().string()}, {"XDG_CONFIG_HOME", cofre.caminho().string()}});
    ASSERT_TRUE(p.pedir(R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})")
                    .starts_with(R"({"ok":)"));
    ASSERT_EQ(p.pedir(R"({"comando":"usuarios_criar","args":{"usuario":{"login":"caio","nome":"Caio","perfil":"operador","senha":"1234"}}})"),
              R"({"ok":2})");
    ASSERT_EQ(p.pedir(R"({"comando":"gestao_sair"})"), R"({"ok":null})");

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
