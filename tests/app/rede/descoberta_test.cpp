/*
 * Checks how mDNS answers turn into the list of shops a station can choose from: version parsing,
 * merging of repeated instances, order, and the split of a service type for Avahi. These parts run
 * on hand-built ServicoResolvido values. The command tests put a fake browser into the app state,
 * log in, call rede_procurar and compare its JSON or error sentence, so no real network is
 * browsed.
 */
#include "app/rede/descoberta.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/rede/mdns_avahi.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

ServicoResolvido servico(std::string pc, std::vector<std::string> enderecos, std::uint16_t porta = 47800,
                         std::map<std::string, std::string> txt = {}) {
    // An empty map stands for "use the usual record", so this helper cannot build a service
    // without any TXT entry. pc is copied here because the instance name below still needs it.
    if (txt.empty()) txt = {{"loja", "Loja"}, {"pc", pc}, {"v", "1"}};
    return {"Balcora " + pc + "._balcora._tcp.local.", porta, std::move(enderecos), std::move(txt)};
}

TEST(Descoberta, VersionIsAnUnsigned32BitDecimalWithOptionalPlus) {
    // 4294967295 is the largest 32-bit value; one more must give nullopt instead of wrapping to 0.
    // The {} entries are nullopt too.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> casos{
        {"1", 1},   {"+1", 1},  {"0", 0},        {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
        {"-1", {}}, {"1.0", {}}, {"", {}},       {"+", {}},                   {" 1", {}},
        {"v1", {}}, {"++1", {}}, {"1 ", {}}};
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_versao(texto), esperado) << texto;
}

TEST(Descoberta, EachInstanceOnceWithItsLowestIpv4AndTheLastPortAndTxt) {
    // For CAIXA-01 the lowest address comes from the second answer and the port, shop name and
    // version from the fourth, so addresses add up across answers while the rest is replaced.
    auto r = lojas_encontradas({
        servico("CAIXA-01", {"192.168.0.20"}, 47800, {{"loja", "Antiga"}, {"pc", "CAIXA-01"}, {"v", "1"}}),
        servico("CAIXA-01", {"fe80::1", "192.168.0.5"}),
        servico("CAIXA-01", {"fe80::2"}, 9, {{"loja", "Só IPv6"}}),  // no IPv4: dropped, replaces nothing
        servico("CAIXA-01", {"192.168.0.30"}, 47801, {{"loja", "Linha\nnova"}, {"pc", "CAIXA-01"}, {"v", "+1"}}),
        servico("SO-V6", {"fe80::3"}),
        servico("DEZ", {"192.168.0.5", "10.0.0.1"}, 1024, {{"pc", std::string(70, 'x')}, {"v", "2"}}),
    });
    // The newline is removed from the shop name, the 70-character pc is cut to 60, and a TXT
    // without "loja" gives an empty name. SO-V6 has no IPv4 address and is left out.
    const std::vector<LojaEncontrada> esperado{
        {"Linhanova", "CAIXA-01", "192.168.0.5:47801", 1},
        {"", std::string(60, 'x'), "10.0.0.1:1024", 2},
    };
    EXPECT_EQ(r, esperado);
}

TEST(Descoberta, SortedByFullNameBytes) {
    auto nomes = [](std::vector<std::string> pcs) {
        std::vector<ServicoResolvido> s;
        for (auto& pc : pcs) s.push_back(servico(pc, {"10.0.0.1"}));
        std::vector<std::string> r;
        for (auto& l : lojas_encontradas(s)) r.push_back(l.computador);
        return r;
    };
    EXPECT_EQ(nomes({"CAIXA-B", "CAIXA-A"}), (std::vector<std::string>{"CAIXA-A", "CAIXA-B"}));
    // "-" sorts before the "." that ends the instance label.
    EXPECT_EQ(nomes({"CAIXA", "CAIXA-1"}), (std::vector<std::string>{"CAIXA-1", "CAIXA"}));
}

TEST(Descoberta, AvahiTakesTheTypeAndTheDomainApart) {
    EXPECT_EQ(tipo_e_dominio("_balcora._tcp.local."), (std::pair<std::string, std::string>{"_balcora._tcp", "local"}));
}

// Answers what it was given, or fails, or throws (a job that aborts).
struct NavegadorFalso : Navegador {
    // The request is noted before the throw or the return, so pedidos also counts calls that fail.
    std::expected<std::vector<ServicoResolvido>, rede::ErroRede> navegar(std::string_view tipo,
                                                                         std::chrono::milliseconds duracao) override {
        pedidos.emplace_back(tipo, duracao);
        if (abortar) throw std::runtime_error("abortado");
        return resposta;
    }
    std::expected<std::vector<ServicoResolvido>, rede::ErroRede> resposta;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> pedidos;
    bool abortar = false;
};

struct ProcurarComando : ::testing::Test {
    void SetUp() override {
        // The fixture keeps its own pointer to the same fake, which lets a test change the answer
        // between two calls.
        app.estado->servicos_rede->navegador = navegador;
        app.entrar({Permissao::configurar_rede});
    }
    teste::AppTeste app;
    std::shared_ptr<NavegadorFalso> navegador = std::make_shared<NavegadorFalso>();
};

TEST_F(ProcurarComando, BrowsesTheServiceTypeForThreeSecondsAndAnswersTheList) {
    navegador->resposta = std::vector{servico("CAIXA-01", {"192.168.0.10"}, 47800,
                                              {{"loja", "Loja Centro"}, {"pc", "CAIXA-01"}, {"v", "1"}})};
    EXPECT_EQ(app.texto("rede_procurar"),
              R"([{"loja":"Loja Centro","computador":"CAIXA-01","endereco":"192.168.0.10:47800","versao":1}])");
    ASSERT_EQ(navegador->pedidos.size(), 1u);
    EXPECT_EQ(navegador->pedidos[0].first, "_balcora._tcp.local.");
    EXPECT_EQ(navegador->pedidos[0].second, std::chrono::seconds(3));

    // Finding no shop is a success with an empty list, not an error.
    navegador->resposta = std::vector<ServicoResolvido>{};
    EXPECT_EQ(app.texto("rede_procurar"), "[]");
}

TEST_F(ProcurarComando, FailuresAreTheUsersSentences) {
    navegador->resposta = std::unexpected(rede::erro_rede(rede::ErroRede::Tipo::SemResposta));
    auto r = app.chamar("rede_procurar");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "O servidor não respondeu. Confira se ele está ligado e na mesma rede.");

    // The throw comes before resposta is looked at, so the error set above no longer matters and
    // the exception itself must become a sentence.
    navegador->abortar = true;
    r = app.chamar("rede_procurar");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "A rede ficou indisponível. Feche e abra o programa.");

    app.entrar({Permissao::vender});
    // The two calls above were recorded; clearing them makes the last check prove that a user
    // without configurar_rede is refused before any browsing starts.
    navegador->pedidos.clear();
    EXPECT_FALSE(app.chamar("rede_procurar"));
    EXPECT_TRUE(navegador->pedidos.empty());
}

}  // namespace
