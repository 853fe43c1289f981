// Two copies of the program started at the same moment on one data folder (a
// double click, or the autostart racing the user): both must start, agree on
// one seal key, and the owner one of them creates must log in afterwards.
#include <gtest/gtest.h>

#include <csignal>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;

namespace {

std::map<std::string, std::string> ambiente(const PastaTemporaria& dados, const PastaTemporaria& cofre) {
    return {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
            {"XDG_CONFIG_HOME", cofre.caminho().string()},
            {"COMPUTERNAME", "CAIXA-1"}};
}

const std::string PROGRAMA = std::string(BALCORA_BIN) + "/balcora-cmd";

}  // namespace

TEST(DuasInstancias, PartemJuntasComUmaSoChaveDoSelo) {
    std::signal(SIGPIPE, SIG_IGN);  // a copy that ended early fails the test, not the test program
    // Half the tries start on a store already migrated but without its key
    // file, so that both copies reach the key at the same moment.
    PastaTemporaria modelo, cofre_modelo;
    {
        Processo p(PROGRAMA, {}, ambiente(modelo, cofre_modelo));
        ASSERT_TRUE(p.pedir(R"({"comando":"info_app"})").starts_with(R"({"ok":)"));
    }
    for (int vez = 0; vez < 16; ++vez) {
        PastaTemporaria dados, cofre;
        if (vez % 4 >= 2) std::filesystem::copy_file(modelo / "loja.db", dados / "loja.db");
        const auto env = ambiente(dados, cofre);
        {
            Processo a(PROGRAMA, {}, env);
            Processo b(PROGRAMA, {}, env);
            Processo* dois[] = {&a, &b};
            for (auto* p : dois) {
                auto r = p->pedir(R"({"comando":"info_app"})");
                ASSERT_TRUE(r.starts_with(R"({"ok":)")) << "vez " << vez << ": " << r << p->erro_inteiro();
            }
            // Each copy seals with the key it holds: the one that creates the
            // owner alternates, so a copy holding a key of its own is caught.
            auto r = dois[vez % 2]->pedir(
                R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})");
            ASSERT_TRUE(r.starts_with(R"({"ok":)")) << "vez " << vez << ": " << r;
            for (auto* p : dois) {
                p->fechar_entrada();
                EXPECT_EQ(p->esperar(), 0);
            }
        }
        Processo c(PROGRAMA, {}, env);
        auto r = c.pedir(R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})");
        ASSERT_TRUE(r.starts_with(R"({"ok":)")) << "vez " << vez << ": " << r;
    }
}
