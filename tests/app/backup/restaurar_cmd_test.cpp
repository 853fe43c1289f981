// A restore through the headless command host: the call that prepares it
// gets no answer, the host ends with status 0, and the next start runs on the
// restored database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// Takes one store through a whole restore over two runs of the host on the same data folder. The
// store is backed up as "Loja Antes" and renamed "Loja Depois" before the restore is asked for, so
// the name read by the second run tells which database is in use. The vault folder is shared by
// both runs too, since the key must still open after the restart.
TEST(RestaurarPeloHost, ReiniciaSemResponderEAProximaPartidaAplica) {
    PastaTemporaria dados, cofre;
    const std::map<std::string, std::string> ambiente = {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
                                                         {"XDG_CONFIG_HOME", cofre.caminho().string()},
                                                         {"COMPUTERNAME", "CAIXA-1"}};
    // Text that is not JSON makes parse throw, which fails the test at that call.
    auto pedir = [](Processo& p, const std::string& comando,
                    const ordered_json& args = ordered_json::object()) {
        return ordered_json::parse(p.pedir(ordered_json{{"comando", comando}, {"args", args}}.dump()));
    };
    {
        Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {}, ambiente);
        ASSERT_TRUE(pedir(p, "configurar_nome_loja", {{"nome", "Loja Antes"}}).contains("ok"));
        ASSERT_TRUE(pedir(p, "instalacao_criar_dono",
                          {{"nome", "Ana"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}})
                        .contains("ok"));
        auto feito = pedir(p, "backup_fazer_agora");
        ASSERT_TRUE(feito.contains("ok")) << feito.dump();
        const auto arquivo = feito["ok"]["backups"][0]["arquivo"].get<std::string>();
        ASSERT_TRUE(pedir(p, "alterar_nome_empresa", {{"nome", "Loja Depois"}}).contains("ok"));

        // Written without waiting for a reply, because the host ends instead of answering. A null
        // recovery key leaves the restore to the store's own key.
        p.escrever_linha(ordered_json{
            {"comando", "backup_restaurar"},
            {"args", {{"arquivo", arquivo}, {"chaveRecuperacao", nullptr}, {"senha", "segredo1"}}}}
                             .dump());
        EXPECT_EQ(p.ler_linha(), std::nullopt);
        EXPECT_EQ(p.esperar(), 0);
        // At this point the restore is only staged. The second start applies it.
        EXPECT_TRUE(fs::exists(dados / "loja.db.restaurar"));
    }
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {}, ambiente);
    EXPECT_EQ(pedir(p, "obter_loja")["ok"]["nome"], "Loja Antes");
    EXPECT_FALSE(fs::exists(dados / "loja.db.restaurar"));
    EXPECT_FALSE(fs::exists(dados / "loja.db.restaurar.chave"));
    // The replaced database is kept under another name, found by its prefix because the ending
    // varies.
    bool guardado = false;
    for (const auto& e : fs::directory_iterator(dados.caminho()))
        guardado = guardado || e.path().filename().string().starts_with("loja.db.antes-da-restauracao-");
    EXPECT_TRUE(guardado);
    // The same store key goes on: the status names it and a new backup works.
    EXPECT_TRUE(pedir(p, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
    auto depois = pedir(p, "backup_fazer_agora");
    EXPECT_TRUE(depois.contains("ok")) << depois.dump();
}
