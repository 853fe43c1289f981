#include "plataforma/firewall.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::plataforma;

namespace {

using Argv = std::vector<std::string>;

TEST(Firewall, EachFrontEndRunsItsProgramsThroughTheAdministratorPrompt) {
    EXPECT_EQ(comando_consultar_regra(FrenteFirewall::firewalld, 47800),
              (Argv{"/usr/bin/firewall-cmd", "--query-port=47800/tcp"}));
    EXPECT_EQ(comando_consultar_regra(FrenteFirewall::ufw, 47800), (Argv{"/usr/sbin/ufw", "status"}));
    EXPECT_EQ(comandos_criar_regra(FrenteFirewall::firewalld, 1024),
              (std::vector<Argv>{{"pkexec", "/usr/bin/firewall-cmd", "--permanent", "--add-port=1024/tcp"},
                                 {"pkexec", "/usr/bin/firewall-cmd", "--add-port=1024/tcp"}}));
    EXPECT_EQ(comandos_criar_regra(FrenteFirewall::ufw, 47800),
              (std::vector<Argv>{
                  {"pkexec", "/usr/sbin/ufw", "allow", "47800/tcp", "comment", "Balcora - servidor da empresa"}}));
    EXPECT_TRUE(comandos_criar_regra(FrenteFirewall::nenhuma, 47800).empty());
}

TEST(Firewall, UfwSettingsAndStatusAreRead) {
    const std::vector<std::pair<std::string, bool>> conf{
        {"# comment\nENABLED=yes\nLOGLEVEL=low\n", true},
        {"ENABLED=\"yes\"", true},
        {"  ENABLED=yes  \r\n", true},
        {"ENABLED=no\n", false},
        {"#ENABLED=yes\n", false},
        {"", false},
    };
    for (const auto& [texto, ligado] : conf) EXPECT_EQ(ufw_ligado(texto), ligado) << texto;

    const std::vector<std::pair<std::string, bool>> status{
        {"Status: active\n\nTo Action From\n47800/tcp                  ALLOW       Anywhere                   # "
         "Balcora - servidor da empresa\n",
         true},
        {"47800/tcp (v6)             ALLOW       Anywhere (v6)\n", true},
        {"47800/tcp                  DENY        Anywhere\n", false},
        {"478001/tcp                 ALLOW       Anywhere\n", false},
        {"47800/udp                  ALLOW       Anywhere\n", false},
        {"Status: inactive\n", false},
    };
    for (const auto& [texto, lista] : status) EXPECT_EQ(ufw_lista_porta(texto, 47800), lista) << texto;
}

TEST(Firewall, FileBackedFirewallAnswersEachOutcome) {
    balcora::teste::PastaTemporaria pasta;
    FirewallArquivo f(pasta / "firewall");
    EXPECT_FALSE(f.regra_existe(47800));
    EXPECT_EQ(f.perfil_rede(), std::nullopt);

    f.definir("confirmacao", "recusada");
    EXPECT_FALSE(f.criar_regra("/opt/balcora", 47800));
    f.definir("confirmacao", "sem_efeito");
    EXPECT_TRUE(f.criar_regra("/opt/balcora", 47800));
    EXPECT_FALSE(f.regra_existe(47800));
    f.definir("confirmacao", "aceita");
    f.definir("perfil", "pública");
    EXPECT_TRUE(f.criar_regra("/opt/o'programa", 47801));
    EXPECT_TRUE(f.regra_existe(47800));
    EXPECT_EQ(f.perfil_rede(), "pública");
    EXPECT_EQ(f.valor("pedidos"), "3");
    EXPECT_EQ(f.valor("programa"), "/opt/o'programa");
    EXPECT_EQ(f.valor("porta"), "47801");
}

}  // namespace
