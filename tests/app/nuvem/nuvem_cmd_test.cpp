// The cloud backup through the headless command host and the cloud stand-in:
// a store signs in by code, switches the cloud copy on and makes a backup that
// goes up; a new computer lists the restore points and restores one into its
// fresh data folder, keeping its own device identifier.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/nuvem_ficticia.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::NuvemFicticia;
using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

struct Computador {
    PastaTemporaria dados, config;
    std::map<std::string, std::string> ambiente(const NuvemFicticia& n, const std::string& nome) const {
        return {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
                {"XDG_CONFIG_HOME", config.caminho().string()},
                {"COMPUTERNAME", nome},
                {"BALCORA_NUVEM_BASE", n.base()},
                {"BALCORA_NUVEM_CHAVE", n.apikey()}};
    }
    std::string dispositivo() const {
        std::ifstream in(config / "balcora/dispositivo");
        std::string id;
        std::getline(in, id);
        return id;
    }
};

ordered_json pedir(Processo& p, const std::string& comando, const ordered_json& args = ordered_json::object()) {
    return ordered_json::parse(p.pedir(ordered_json{{"comando", comando}, {"args", args}}.dump()));
}

}  // namespace

TEST(NuvemPeloHost, EnviaListaERestauraNumComputadorNovo) {
    NuvemFicticia nuvem;
    ASSERT_TRUE(nuvem.pronta());
    Computador loja, novo;
    {
        Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {}, loja.ambiente(nuvem, "CAIXA-1"));
        ASSERT_TRUE(pedir(p, "configurar_nome_loja", {{"nome", "Loja da Ana"}}).contains("ok"));
        ASSERT_TRUE(pedir(p, "instalacao_criar_dono",
                          {{"nome", "Ana"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}})
                        .contains("ok"));
        EXPECT_EQ(pedir(p, "backup_nuvem_pedir_codigo", {{"celular", "11987654321"}}).dump(), R"({"ok":"(11) 98765-4321"})");
        EXPECT_EQ(pedir(p, "backup_nuvem_confirmar", {{"celular", "(11) 98765-4321"}, {"codigo", "123456"}}).dump(),
                  R"({"ok":{"backups":[]}})");
        auto ativada = pedir(p, "backup_nuvem_ativar");
        ASSERT_EQ(ativada["ok"]["nuvem"]["ativa"], true) << ativada.dump();
        auto feito = pedir(p, "backup_fazer_agora");
        ASSERT_TRUE(feito.contains("ok")) << feito.dump();
        auto situacao = pedir(p, "backup_situacao");
        EXPECT_TRUE(situacao["ok"]["nuvem"]["ultimoEnvioEm"].is_string()) << situacao.dump();
        EXPECT_TRUE(situacao["ok"]["nuvem"]["ultimoErro"].is_null());
    }
    // The manual backup, then the closing one the program made as it ended
    // (the manual backup's audit record came after its snapshot): both sent.
    const auto contas = nuvem.contas();
    ASSERT_EQ(contas[0]["backups"].size(), 2u);
    EXPECT_EQ(contas[0]["backups"][0]["concluido"], true);
    EXPECT_EQ(contas[0]["backups"][1]["concluido"], true);
    EXPECT_EQ(contas[0]["dispositivos"][0], loja.dispositivo());

    {
        // A new computer, before any user: the code alone lists and restores.
        Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {}, novo.ambiente(nuvem, "CAIXA-NOVO"));
        EXPECT_TRUE(pedir(p, "backup_nuvem_pedir_codigo", {{"celular", "(11) 98765-4321"}}).contains("ok"));
        auto lista = pedir(p, "backup_nuvem_confirmar", {{"celular", "(11) 98765-4321"}, {"codigo", "123 456"}});
        ASSERT_EQ(lista["ok"]["backups"].size(), 2u) << lista.dump();
        const auto ponto = lista["ok"]["backups"][0];
        EXPECT_EQ(ponto["computador"], "CAIXA-1");
        EXPECT_EQ(ponto["motivo"], "fechamento");
        EXPECT_EQ(lista["ok"]["backups"][1]["motivo"], "manual");
        p.escrever_linha(ordered_json{{"comando", "backup_nuvem_restaurar"}, {"args", {{"backupId", ponto["id"]}}}}.dump());
        EXPECT_EQ(p.ler_linha(), std::nullopt);
        EXPECT_EQ(p.esperar(), 0);
    }
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {}, novo.ambiente(nuvem, "CAIXA-NOVO"));
    EXPECT_EQ(pedir(p, "obter_loja")["ok"]["nome"], "Loja da Ana");
    EXPECT_TRUE(pedir(p, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
    // The restored store keeps its cloud copy on, as this computer, with its own identifier.
    auto depois = pedir(p, "backup_fazer_agora");
    ASSERT_TRUE(depois.contains("ok")) << depois.dump();
    EXPECT_TRUE(depois["ok"]["nuvem"]["ultimoErro"].is_null()) << depois.dump();
    EXPECT_NE(novo.dispositivo(), loja.dispositivo());
    const auto ultimo = nuvem.pedidos_em("/functions/v1/backup-concluir").back();
    EXPECT_NE(ultimo["corpo"].get<std::string>().find(novo.dispositivo()), std::string::npos);
    for (const auto& e : fs::directory_iterator(novo.dados / "backups"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".nuvem-"));
}
