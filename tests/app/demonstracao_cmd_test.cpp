// Demonstration mode seen from outside: the fictitious store answers through
// the same commands the window uses, and its staff can log in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;

TEST(DemonstracaoCmd, LojaFicticiaEEquipeQueEntra) {
    PastaTemporaria pasta;
    // The program runs as a separate process, with its data folder pointed at a path that does not
    // exist yet, so the last check can tell whether anything was created there.
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {"--demo"},
               {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()}});
    ASSERT_TRUE(p.iniciou());

    auto loja = nlohmann::json::parse(p.pedir(R"({"comando":"obter_loja"})"));
    ASSERT_TRUE(loja.contains("ok")) << loja;
    EXPECT_EQ(loja["ok"]["nome"], "Arvoredo Variedades");
    EXPECT_FALSE(loja["ok"]["cnpj"].is_null());

    // False because the demonstration already has its staff, so no first owner has to be created.
    EXPECT_EQ(p.pedir(R"({"comando":"instalacao_precisa_dono"})"), R"({"ok":false})");
    EXPECT_EQ(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"helena","senha":"errada"}})"),
              R"({"erro":"Usuário ou senha incorretos."})");
    auto sessao = nlohmann::json::parse(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"helena","senha":"444444"}})"));
    ASSERT_TRUE(sessao.contains("ok")) << sessao;
    EXPECT_EQ(sessao["ok"]["perfil"], "dono");

    // Works only after the login above: the session stays open in the process between one request
    // and the next.
    auto lista = nlohmann::json::parse(p.pedir(R"({"comando":"usuarios_listar"})"));
    ASSERT_TRUE(lista.contains("ok")) << lista;
    std::vector<std::string> logins;
    for (const auto& u : lista["ok"]) logins.push_back(u["login"]);
    EXPECT_EQ(logins.size(), 4u);

    // Closing the input is what lets the process finish, so it must come before the wait.
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
    EXPECT_FALSE(std::filesystem::exists(pasta / "dados"));
}
