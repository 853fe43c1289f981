// Two computers of one shop, each its own balcora-cmd with its own data
// folder, vault and computer name, talking over HTTPS on 127.0.0.1.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "apoio/ouvinte_tcp.hpp"
#include "apoio/programa_cmd.hpp"

using balcora::teste::erro;
using balcora::teste::porta_livre;
using balcora::teste::PastaTemporaria;
using balcora::teste::Programa;
using nlohmann::json;

namespace {

json ok(Programa& p, const std::string& comando, const nlohmann::ordered_json& args = nlohmann::ordered_json::object()) {
    auto r = json::parse(p(comando, args));
    EXPECT_TRUE(r.contains("ok")) << comando << ": " << r;
    return r.contains("ok") ? r["ok"] : json();
}

void criar_dono(Programa& p, const std::string& login, const std::string& senha) {
    ok(p, "instalacao_criar_dono", {{"nome", "Dona " + login}, {"login", login}, {"senha", senha}, {"eula", "1.5"}});
}

// One text column of the first row, read straight from a computer's database file.
std::string ler(const PastaTemporaria& dados, const char* sql) {
    sqlite3* db = nullptr;
    std::string r;
    if (sqlite3_open_v2((dados.caminho() / "loja.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return r;
}

const std::string ESTACAO = "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";

}  // namespace

TEST(RedeCmd, ServidorEEstacaoPareiamESeguemJuntos) {
    PastaTemporaria dados_s, cofre_s, dados_e, cofre_e, dados_x, cofre_x;
    Programa servidor(dados_s, cofre_s, "SERVIDOR");
    Programa estacao(dados_e, cofre_e, "CAIXA-2");
    ASSERT_TRUE(servidor.p.iniciou() && estacao.p.iniciou());

    // The server: its store, its owner, then the server role with the start at logon.
    ok(servidor, "configurar_nome_loja", {{"nome", "Loja Centro"}});
    criar_dono(servidor, "ana", "segredo1");
    const auto porta = porta_livre();
    auto s = ok(servidor, "rede_virar_servidor", {{"porta", porta}});
    EXPECT_EQ(s["papel"], "servidor");
    EXPECT_EQ(s["porta"], porta);
    EXPECT_EQ(s["minhaImpressao"].get<std::string>().size(), 19u);
    EXPECT_TRUE(std::filesystem::exists(cofre_s / "autostart/balcora.desktop"));
    const std::string endereco = "127.0.0.1:" + std::to_string(porta);

    // A wrong code never pairs, and with attempts left the station is told to type it again, not to
    // ask for a new one; the right one pairs, and the station forgets its session.
    auto codigo = ok(servidor, "rede_gerar_codigo")["codigo"]["codigo"].get<std::string>();
    EXPECT_EQ(codigo.size(), 6u);
    {
        Programa intruso(dados_x, cofre_x, "CAIXA-9");
        criar_dono(intruso, "eva", "segredo3");
        const std::string errado = codigo == "000000" ? "111111" : "000000";
        EXPECT_EQ(intruso("rede_parear", {{"endereco", endereco}, {"codigo", errado}}),
                  erro("Código de pareamento errado. Confira os 6 números que aparecem no servidor e digite de "
                       "novo."));
        EXPECT_EQ(ok(intruso, "rede_situacao")["papel"], "sozinho");
    }
    EXPECT_EQ(ok(servidor, "rede_situacao")["codigo"]["tentativas"], 4);

    criar_dono(estacao, "local", "segredo2");
    auto e = ok(estacao, "rede_parear", {{"endereco", " 127.0.0.1:" + std::to_string(porta) + " "}, {"codigo", codigo}});
    EXPECT_EQ(e["papel"], "caixa");
    EXPECT_EQ(e["servidor"]["endereco"], endereco);
    EXPECT_EQ(e["servidor"]["nome"], "Loja Centro");
    EXPECT_EQ(e["servidor"]["impressao"], s["minhaImpressao"]);
    EXPECT_EQ(estacao("rede_situacao"), erro("Entre com seu usuário e senha."));

    // The server's register shows the station; a user made there logs in on the station.
    auto lista = ok(servidor, "rede_situacao");
    ASSERT_EQ(lista["estacoes"].size(), 1u);
    EXPECT_EQ(lista["estacoes"][0]["nome"], "CAIXA-2");
    EXPECT_TRUE(lista["codigo"].is_null());
    ok(servidor, "usuarios_criar",
       {{"usuario", {{"login", "gil"}, {"nome", "Gil Prado"}, {"perfil", "gerente"}, {"senha", "gerente1"}}}});
    ok(estacao, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}});
    auto sinc = ok(estacao, "rede_sincronizar");
    EXPECT_EQ(sinc["servidor"]["conectado"], true);
    EXPECT_TRUE(sinc["servidor"]["aviso"].is_null());
    EXPECT_EQ(ok(estacao, "gestao_entrar", {{"login", "gil"}, {"senha", "gerente1"}})["nome"], "Gil Prado");
    // The station's own owner was not on the server: gone with the catalogue.
    EXPECT_EQ(estacao("gestao_entrar", {{"login", "local"}, {"senha", "segredo2"}}).substr(0, 9), "{\"erro\":\"");

    // Both started again: the server listens on its port, the station's loop runs at once.
    servidor.p.fechar_entrada();
    ASSERT_EQ(servidor.p.esperar(), 0);
    estacao.p.fechar_entrada();
    ASSERT_EQ(estacao.p.esperar(), 0);
    Programa servidor_de_novo(dados_s, cofre_s, "SERVIDOR");
    Programa estacao_de_novo(dados_e, cofre_e, "CAIXA-2");
    ok(servidor_de_novo, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}});
    ok(estacao_de_novo, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}});
    EXPECT_EQ(ok(servidor_de_novo, "rede_situacao")["papel"], "servidor");
    EXPECT_EQ(ok(estacao_de_novo, "rede_sincronizar")["servidor"]["conectado"], true);

    // Writes belong to the server.
    EXPECT_EQ(estacao_de_novo("usuarios_criar", {{"usuario", {{"login", "rui"}, {"nome", "Rui"}, {"perfil", "operador"},
                                                      {"senha", "1234"}}}}),
              erro(ESTACAO));

    // Removed on the server, the station hears it at its next cycle.
    ok(servidor_de_novo, "rede_remover_estacao", {{"id", lista["estacoes"][0]["id"]}});
    auto removida = ok(estacao_de_novo, "rede_sincronizar");
    EXPECT_EQ(removida["servidor"]["conectado"], false);
    EXPECT_EQ(removida["servidor"]["aviso"],
              "Esta estação não está pareada com o servidor (ou foi removida). Faça o pareamento de novo.");

    // Leaving the network: the server turns its start at logon off.
    ok(servidor_de_novo, "rede_sozinho");
    EXPECT_FALSE(std::filesystem::exists(cofre_s / "autostart/balcora.desktop"));

    // Each side recorded the pairing in its own log.
    EXPECT_EQ(ler(dados_e, "SELECT usuario || ' ' || detalhe FROM auditoria WHERE acao = 'rede_caixa_pareado'"),
              "local {\"impressao_servidor\":" + s["minhaImpressao"].dump() + ",\"servidor\":\"" + endereco + "\"}");
    EXPECT_EQ(ler(dados_s, "SELECT count(*) FROM auditoria WHERE acao = 'caixa_pareado'"), "1");
}
