/*
 * Checks the firewall rule logic for firewalld and ufw without running either program. The first
 * tests compare the commands built and the ufw texts read. The next ones drive FirewallSistema
 * through a replaced runner that records each command and answers from a table, which they edit
 * between calls to play a refusal or a missing program, so the order of steps matters. The last
 * covers the file-backed variant, whose outcomes are set by key.
 */
#include "plataforma/firewall.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::plataforma;

namespace {

using Argv = std::vector<std::string>;

TEST(Firewall, EachFrontEndRunsItsProgramsThroughTheAdministratorPrompt) {
    // Queries run directly; only the commands that change something go through pkexec.
    EXPECT_EQ(comando_consultar_regra(FrenteFirewall::firewalld, 47800),
              (Argv{"/usr/bin/firewall-cmd", "--query-port=47800/tcp"}));
    EXPECT_EQ(comando_consultar_regra(FrenteFirewall::ufw, 47800), (Argv{"/usr/sbin/ufw", "status"}));
    // firewalld keeps saved and running settings apart: --permanent alone would not open the port
    // until a reload, and the plain addition alone would be lost at one.
    EXPECT_EQ(comandos_criar_regra(FrenteFirewall::firewalld, 1024),
              (std::vector<Argv>{{"pkexec", "/usr/bin/firewall-cmd", "--permanent", "--add-port=1024/tcp"},
                                 {"pkexec", "/usr/bin/firewall-cmd", "--add-port=1024/tcp"}}));
    EXPECT_EQ(comandos_criar_regra(FrenteFirewall::ufw, 47800),
              (std::vector<Argv>{
                  {"pkexec", "/usr/sbin/ufw", "allow", "47800/tcp", "comment", "Balcora - servidor da empresa"}}));
    // With no front end there is nothing to run, so the list is empty.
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
    // Surrounding spaces, a carriage return and quotes around the value are tolerated; a
    // commented-out line leaves ufw off.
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
    // The port must match as a whole word with its protocol, followed by ALLOW. A search for
    // "47800" alone would also accept 478001/tcp and 47800/udp.
    for (const auto& [texto, lista] : status) EXPECT_EQ(ufw_lista_porta(texto, 47800), lista) << texto;
}

// The programs a front end ran, answered from a table by their first two words.
struct Sistema {
    // The settings file is written and closed before the firewall that reads it is built. The
    // runner captures this, so a Sistema must stay where it was created.
    explicit Sistema(std::string ufw_conf, bool administrador = false) {
        std::ofstream(pasta / "ufw.conf") << ufw_conf;
        firewall.emplace(
            [this](const Argv& argv, bool) -> std::optional<SaidaProcesso> {
                // Recorded before the lookup, so attempts to run a program that is not there count
                // too.
                rodados.push_back(argv);
                // Both firewalld additions begin with the same two words and share one answer. A
                // command of fewer than two words would throw at at().
                auto it = respostas.find(argv.at(0) + " " + argv.at(1));
                if (it == respostas.end()) return std::nullopt;  // not installed
                return it->second;
            },
            pasta / "ufw.conf", administrador);
    }
    balcora::teste::PastaTemporaria pasta;
    std::map<std::string, SaidaProcesso> respostas;
    std::vector<Argv> rodados;
    // Optional so that the constructor's body can build it after writing the file.
    std::optional<FirewallSistema> firewall;
};

TEST(Firewall, WithoutAnActiveFrontEndTheRuleIsInPlace) {
    Sistema s("ENABLED=no\n");
    // The non-zero code means firewalld is not running, and ufw is off in its settings, so neither
    // is active.
    s.respostas["/usr/bin/firewall-cmd --state"] = {252, "not running"};
    EXPECT_EQ(s.firewall->frente_ativa(), FrenteFirewall::nenhuma);
    // With no active front end there is no rule to add, so the answer is yes and nobody is asked
    // for a password.
    EXPECT_TRUE(s.firewall->regra_existe(47800));
    EXPECT_EQ(s.firewall->perfil_rede(), std::nullopt);
}

TEST(Firewall, FirewalldIsAskedAndChangedThroughThePrompt) {
    // ufw is on here as well; firewalld is asked first and wins.
    Sistema s("ENABLED=yes\n");
    s.respostas["/usr/bin/firewall-cmd --state"] = {0, ""};
    // --query-port answers through its exit code: 1 means the port is not open.
    s.respostas["/usr/bin/firewall-cmd --query-port=47800/tcp"] = {1, ""};
    s.respostas["pkexec /usr/bin/firewall-cmd"] = {0, ""};
    EXPECT_EQ(s.firewall->frente_ativa(), FrenteFirewall::firewalld);
    EXPECT_FALSE(s.firewall->regra_existe(47800));
    // Drops the commands of the earlier checks so that the count below covers criar_regra alone.
    s.rodados.clear();
    EXPECT_TRUE(s.firewall->criar_regra("/opt/balcora", 47800));
    EXPECT_EQ(s.rodados.size(), 3u);  // the look for the front end, then both additions
    s.respostas["pkexec /usr/bin/firewall-cmd"] = {126, ""};  // the administrator said no
    EXPECT_FALSE(s.firewall->criar_regra("/opt/balcora", 47800));
    // Without an entry the runner returns no result at all, which must count as failure just like
    // a bad exit code.
    s.respostas.erase("pkexec /usr/bin/firewall-cmd");  // no prompt program at all
    EXPECT_FALSE(s.firewall->criar_regra("/opt/balcora", 47800));
}

TEST(Firewall, UfwListIsReadWhereAllowedAndAnAdditionSeenCountsWhereNot) {
    const std::string lista = "Status: active\n47800/tcp                  ALLOW       Anywhere\n";
    // As administrator the status can be read, so the answer comes from the list itself, port by
    // port.
    Sistema raiz("ENABLED=yes\n", true);
    raiz.respostas["/usr/sbin/ufw status"] = {0, lista};
    EXPECT_TRUE(raiz.firewall->regra_existe(47800));
    EXPECT_FALSE(raiz.firewall->regra_existe(47801));

    Sistema usuario("ENABLED=yes\n");
    // An ordinary user cannot read the status, so the only evidence left is an addition this
    // object has seen succeed.
    usuario.respostas["/usr/sbin/ufw status"] = {1, "ERROR: You need to be root to run this script"};
    usuario.respostas["pkexec /usr/sbin/ufw"] = {126, ""};
    EXPECT_FALSE(usuario.firewall->regra_existe(47800));
    EXPECT_FALSE(usuario.firewall->criar_regra("/opt/balcora", 47800));
    // The refused addition must leave no trace, or the rule would seem to be in place.
    EXPECT_FALSE(usuario.firewall->regra_existe(47800));
    usuario.respostas["pkexec /usr/sbin/ufw"] = {0, ""};
    EXPECT_TRUE(usuario.firewall->criar_regra("/opt/balcora", 47800));
    EXPECT_TRUE(usuario.firewall->regra_existe(47800));
    // What is remembered belongs to its port: adding 47800 says nothing about 47801.
    EXPECT_FALSE(usuario.firewall->regra_existe(47801));
}

TEST(Firewall, FileBackedFirewallAnswersEachOutcome) {
    balcora::teste::PastaTemporaria pasta;
    FirewallArquivo f(pasta / "firewall");
    // Nothing has been written yet, so there is no rule and no network profile.
    EXPECT_FALSE(f.regra_existe(47800));
    EXPECT_EQ(f.perfil_rede(), std::nullopt);

    f.definir("confirmacao", "recusada");
    EXPECT_FALSE(f.criar_regra("/opt/balcora", 47800));
    // Here the request is reported as done but no rule appears, so callers must check with
    // regra_existe instead of relying on the return value.
    f.definir("confirmacao", "sem_efeito");
    EXPECT_TRUE(f.criar_regra("/opt/balcora", 47800));
    EXPECT_FALSE(f.regra_existe(47800));
    f.definir("confirmacao", "aceita");
    f.definir("perfil", "pública");
    // The apostrophe in the path must come back unchanged from the file.
    EXPECT_TRUE(f.criar_regra("/opt/o'programa", 47801));
    // The request was for 47801, yet 47800 is reported as well: this variant's answer is not kept
    // per port.
    EXPECT_TRUE(f.regra_existe(47800));
    EXPECT_EQ(f.perfil_rede(), "pública");
    // The refused and the ineffective request count along with the accepted one, while the program
    // and port are those of the last.
    EXPECT_EQ(f.valor("pedidos"), "3");
    EXPECT_EQ(f.valor("programa"), "/opt/o'programa");
    EXPECT_EQ(f.valor("porta"), "47801");
}

}  // namespace
