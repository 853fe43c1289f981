// The network commands on one computer, through the dispatcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/rede/meios_rede.hpp"
#include "app/rede/pareamento_rede.hpp"
#include "app/rede/papel_partida.hpp"
#include "apoio/ouvinte_tcp.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "dados/acesso.hpp"

using namespace balcora;
using namespace balcora::app;
using balcora::teste::porta_livre;

namespace {

// Keeps the automatic-start setting in memory, so turning a server on or off in a test leaves the
// machine's own configuration alone.
class InicioGravado : public plataforma::InicioAutomatico {
public:
    std::expected<void, std::string> ativar() override {
        ligado = true;
        return {};
    }
    std::expected<void, std::string> desativar() override {
        ligado = false;
        return {};
    }
    bool ativo() const override { return ligado; }
    std::atomic<bool> ligado{false};
};

// Each test gets a new application, folder and key vault. SetUp installs the network means before
// any command runs, and the tests go through ok and falha, which send a command to the dispatcher
// and expect success or refusal.
struct RedeComandos : ::testing::Test {
    void SetUp() override {
        MeiosRede m;
        m.executor = app.runtime.executor();
        m.anunciante = std::make_shared<AnuncianteAusente>();
        m.inicio_automatico = inicio;
        // A network key opens here only if it was sealed with matching values.
        // PapelGuardadoVoltaNaPartida repeats these three to seal a key the application can open;
        // ChaveQueNaoAbreAquiNaoLigaNada uses others to get one it cannot.
        m.cofre = std::make_shared<cofre::CofreLocal>(pasta.caminho(), "maquina", "1000");
        m.temporizador = temporizador_real();
        m.espera_ciclo = std::chrono::milliseconds(20);
        instalar_meios_rede(*app.estado->estado_rede, m);
        app.entrar({Permissao::configurar_rede, Permissao::acessar_gerencia});
    }
    // Stops a server or station loop before the members go away. It also runs after tests that
    // started nothing or already stopped, so stopping twice has to be harmless.
    void TearDown() override { parar_servidor(*app.estado->estado_rede); }

    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = app.chamar(comando, std::move(args));
        // The error is read just when the expectation fails, because the streamed part is not
        // evaluated otherwise; reading it from a success would be undefined.
        EXPECT_TRUE(r) << comando << ": " << r.error();
        return r ? *r : Json();
    }
    std::string falha(const std::string& comando, Json args = Json::object()) {
        auto r = app.chamar(comando, std::move(args));
        EXPECT_FALSE(r) << comando;
        // An unexpected success gives an empty string, so the comparison with the phrase fails as
        // well and the test carries on.
        return r ? "" : r.error();
    }
    void sql(const std::string& texto) {
        auto r = dados::com_conexao(*app.estado->banco.pool,
                                    [&](const dados::Conexao& c) { return c.executar_script(texto); });
        // ASSERT leaves just this helper: the failure is recorded, but the calling test continues.
        ASSERT_TRUE(r) << r.error().depuracao();
    }
    // Joins action and detail of each entry in id order, so one comparison covers content, number
    // and sequence. The sorting sits in the inner query because group_concat takes the rows as
    // they come.
    std::string auditoria() {
        auto r = dados::com_conexao(*app.estado->banco.pool, [](const dados::Conexao& c) {
            return dados::um<std::string>(
                c, "SELECT group_concat(acao || detalhe, ' ') FROM (SELECT * FROM auditoria ORDER BY id)");
        });
        return r && *r ? **r : "";
    }
    // A station row as pairing leaves it, without running anything.
    void como_estacao() {
        // One byte each for certificate and key is enough for commands that just read the row;
        // this key could not be opened. The role held in memory is not touched.
        sql("UPDATE rede_config SET papel = 'caixa', cert_der = x'01', chave_protegida = x'02', "
            "servidor_endereco = '10.0.0.1:47800', servidor_impressao = '" + std::string(64, 'a') +
            "', servidor_nome = NULL, estacao_id = 'e1'");
    }

    // Declared before app, so the folder is removed after the application that uses it is gone.
    teste::PastaTemporaria pasta;
    teste::AppTeste app;
    std::shared_ptr<InicioGravado> inicio = std::make_shared<InicioGravado>();
};

const std::string PORTA = "Use uma porta de 1024 a 65535 (o padrão é 47800).";

}  // namespace

TEST_F(RedeComandos, ComputadorNovoSozinho) {
    // Comparing the whole text fixes the order of the fields too, and that absent values appear as
    // null instead of being left out.
    EXPECT_EQ(ok("rede_situacao").dump(),
              R"({"papel":"sozinho","porta":47800,"computador":"CAIXA-1","minhaImpressao":null,"enderecoLocal":null,)"
              R"("servidor":null,"estacoes":[],"codigo":null})");
    // A code belongs to a running server, so asking for one while alone is refused.
    EXPECT_EQ(falha("rede_gerar_codigo"), "Ligue o servidor da loja antes de gerar o código.");
    // Asked on a computer that is no station: the wake-up waits, the status comes back.
    EXPECT_EQ(ok("rede_sincronizar")["papel"], "sozinho");
}

// One server is followed from switching on to leaving the network. The audit check at the end
// covers the whole path, so a step added in between can change the expected text there.
TEST_F(RedeComandos, ServidorLigaMostraCodigoERemoveEstacoes) {
    // 1023 is the first port below the range, refused before a server starts.
    EXPECT_EQ(falha("rede_virar_servidor", {{"porta", 1023}}), PORTA);
    const auto porta = porta_livre();
    auto s = ok("rede_virar_servidor", {{"porta", porta}});
    EXPECT_EQ(s["papel"], "servidor");
    EXPECT_EQ(s["porta"], porta);
    EXPECT_TRUE(inicio->ligado);
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::servidor));
    // This machine's address on its route out, when it has one.
    if (!s["enderecoLocal"].is_null())
        EXPECT_TRUE(s["enderecoLocal"].get<std::string>().ends_with(":" + std::to_string(porta)));

    // Two codes in a row: only the second is shown, with its full time and attempts.
    ok("rede_gerar_codigo");
    auto c = ok("rede_gerar_codigo")["codigo"];
    EXPECT_EQ(c["codigo"].get<std::string>().find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(c["codigo"].get<std::string>().size(), 6u);
    // The code lasts 600 seconds and a moment has already passed; whole seconds are cut, so 599.9
    // shows as 599.
    EXPECT_EQ(c["segundos"], 599);
    EXPECT_EQ(c["tentativas"], 5);
    // Past its ten minutes the code is only hidden, not cleared.
    auto servidor = estado_do_servidor(*app.estado->estado_rede);
    const auto depois = servidor->agora() + std::chrono::seconds(600);
    // The clock is read once and frozen 600 seconds ahead, which puts it past the code's end
    // without any waiting.
    servidor->agora = [depois] { return depois; };
    EXPECT_TRUE(ok("rede_situacao")["codigo"].is_null());
    EXPECT_TRUE(servidor->codigo.ler().value());

    // Restarted on another port, the certificate stays the one stations pinned.
    const auto outra = porta_livre();
    auto de_novo = ok("rede_virar_servidor", {{"porta", outra}});
    EXPECT_EQ(de_novo["porta"], outra);
    EXPECT_EQ(de_novo["minhaImpressao"], s["minhaImpressao"]);
    // The restarted server shows no code, so the user has to generate another.
    EXPECT_TRUE(de_novo["codigo"].is_null());

    // Three stations with two already removed: the refusals below must count 1, the active one,
    // and not 3.
    sql("INSERT INTO estacoes (id, nome, impressao) VALUES ('e1', 'Caixa 2', '" + std::string(64, 'b') +
        "'), ('e2', 'Caixa 1', '" + std::string(64, 'c') + "'), ('e3', 'Caixa 3', '" + std::string(64, 'd') +
        "'); UPDATE estacoes SET removida_em = 'x', removida_por = 'rui' WHERE id IN ('e2', 'e3')");
    const std::string UMA =
        "Este computador é o servidor de 1 estação(ões). Remova as estações da lista antes de mudar o papel dele.";
    EXPECT_EQ(falha("rede_sozinho"), UMA);
    // The same refusal as for leaving, with an address and code that are well formed: the role is
    // checked before anyone is contacted.
    EXPECT_EQ(falha("rede_parear", {{"endereco", "10.0.0.1"}, {"codigo", "123456"}}), UMA);
    auto lista = ok("rede_remover_estacao", {{"id", "e1"}})["estacoes"];
    // Removed stations stay in the list. "Caixa 1" comes first although it was inserted second,
    // and its 64-character fingerprint is shown as the first 16 in groups of four.
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0]["nome"], "Caixa 1");
    EXPECT_EQ(lista[0]["impressao"], "cccc-cccc-cccc-cccc");
    // A station already removed and an id that never existed get the same phrase, and neither
    // attempt adds an audit entry.
    EXPECT_EQ(falha("rede_remover_estacao", {{"id", "e1"}}), "Caixa não encontrado ou já removido.");
    EXPECT_EQ(falha("rede_remover_estacao", {{"id", "nada"}}), "Caixa não encontrado ou já removido.");

    // Out of the network the identity stays, and so does the session.
    auto fora = ok("rede_sozinho");
    EXPECT_EQ(fora["papel"], "sozinho");
    EXPECT_EQ(fora["minhaImpressao"], s["minhaImpressao"]);
    EXPECT_FALSE(inicio->ligado);
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::sozinho));
    EXPECT_FALSE(estado_do_servidor(*app.estado->estado_rede));
    // Just the commands that succeeded appear: the refused port, the refused changes of role and
    // the two failed removals leave no trace.
    EXPECT_EQ(auditoria(), "rede_servidor_ligado{\"porta\":" + std::to_string(porta) +
                               "} rede_codigo_gerado{} rede_codigo_gerado{} rede_servidor_ligado{\"porta\":" +
                               std::to_string(outra) +
                               "} rede_caixa_removido{\"estacao\":\"e1\",\"nome\":\"Caixa 2\"} "
                               "rede_desligada{\"papel_antes\":\"servidor\"}");
}

TEST_F(RedeComandos, EstacaoNaoViraServidorENaoSaiComFilaPendente) {
    como_estacao();
    // The port is checked before the role: on a station 1023 gets the port phrase, and a valid
    // port is needed to reach the refusal about being paired.
    EXPECT_EQ(falha("rede_virar_servidor", {{"porta", 1023}}), PORTA);
    EXPECT_EQ(falha("rede_virar_servidor", {{"porta", 47800}}),
              "Este computador é uma estação pareada. Desligue-o da rede antes de torná-lo servidor.");
    auto s = ok("rede_situacao")["servidor"];
    // The NULL name is shown as an empty string. No loop was started, so there is no contact or
    // synchronisation to report.
    EXPECT_EQ(s.dump(), R"({"endereco":"10.0.0.1:47800","nome":"","impressao":"aaaa-aaaa-aaaa-aaaa",)"
                        R"("conectado":false,"segundosDesdeContato":null,"aviso":null,"pendentes":0,"ultimaSinc":null})");

    sql("INSERT INTO sinc_fila (tipo, chave) VALUES ('t', '1'), ('t', '2')");
    // Leaving with queued rows would lose them, so the command is refused and states how many
    // there are; emptying the queue below stands for the synchronisation.
    EXPECT_EQ(falha("rede_sozinho"),
              "Ainda há 2 registro(s) desta estação que não chegaram ao servidor. Ligue o servidor e espere a "
              "sincronização antes de tirar a estação da rede.");
    sql("DELETE FROM sinc_fila");
    auto fora = ok("rede_sozinho");
    // A station leaving the network loses its certificate, while a server that leaves keeps its
    // own, as ServidorLigaMostraCodigoERemoveEstacoes checks.
    EXPECT_TRUE(fora["minhaImpressao"].is_null());
    EXPECT_TRUE(fora["servidor"].is_null());
    EXPECT_EQ(auditoria(), "rede_desligada{\"papel_antes\":\"caixa\"}");
}

TEST_F(RedeComandos, ChaveQueNaoAbreAquiNaoLigaNada) {
    // Another folder and another machine name, so a key sealed here is well formed but does not
    // open with the application's vault.
    auto outra = cofre::CofreLocal(pasta.caminho() / "outro", "outra-maquina", "1000");
    auto id = *rede::gerar_identidade_rede("X");
    auto selada = *outra.proteger_no_cofre(id.chave_pkcs8, true);
    auto r = dados::com_conexao(*app.estado->banco.pool, [&](const dados::Conexao& c) {
        return c.executar("UPDATE rede_config SET papel = 'servidor', cert_der = ?1, chave_protegida = ?2",
                          id.cert_der, selada);
    });
    ASSERT_TRUE(r);
    // The port is valid, so the refusal comes from the key. No new identity is made in its place,
    // since stations would no longer recognise the server.
    EXPECT_EQ(falha("rede_virar_servidor", {{"porta", porta_livre()}}),
              "A chave de rede deste computador não abre aqui (o banco veio de outro computador?). Faça o "
              "pareamento de novo.");
    EXPECT_FALSE(estado_do_servidor(*app.estado->estado_rede));
    // At start the same key leaves the role stored and nothing running.
    EXPECT_FALSE(restaurar_papel_na_rede(*app.estado));
    // The role stays servidor although nothing runs: the computer does not quietly turn into one
    // that is alone.
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::servidor));
    auto s = ok("rede_situacao");
    EXPECT_EQ(s["papel"], "servidor");
    // The status has to work in this state as well, with a server role and no server object to ask
    // for a code.
    EXPECT_TRUE(s["codigo"].is_null());
}

TEST_F(RedeComandos, PareamentoConfereOQueFoiDigitadoNaOrdem) {
    const std::string FORMATO = "O código de pareamento tem 6 números.";
    const std::string ENDERECO = "Endereço do servidor inválido. Use o IP do servidor, por exemplo 192.168.0.10.";
    // The code is read before the address. The next line gives a good code, so that the address is
    // what fails.
    EXPECT_EQ(falha("rede_parear", {{"endereco", "10.0.0.1"}, {"codigo", "12"}}), FORMATO);
    EXPECT_EQ(falha("rede_parear", {{"endereco", "fe80::1"}, {"codigo", "123456"}}), ENDERECO);
    // Nothing answers at that port: the code and address were read, the exchange failed.
    std::uint16_t fechada = porta_livre();
    // "123 456" gets past the format check with its space, and a closed port on this machine fails
    // at once instead of waiting for a timeout.
    EXPECT_EQ(falha("rede_parear", {{"endereco", "127.0.0.1:" + std::to_string(fechada)}, {"codigo", "123 456"}}),
              "O servidor não respondeu. Confira se ele está ligado e na mesma rede.");
    EXPECT_EQ(ok("rede_situacao")["papel"], "sozinho");
    // A computer with products cannot become a station, whatever was typed.
    sql("INSERT INTO produtos (descricao, categoria_id, preco) VALUES ('P', (SELECT min(id) FROM categorias), 100)");
    // "x" alone would bring the format phrase; getting this one shows that existing data is
    // checked before anything typed.
    EXPECT_EQ(falha("rede_parear", {{"endereco", "10.0.0.1"}, {"codigo", "x"}}),
              "Os dados gravados estão inválidos: este computador já tem dados cadastrados. Só um computador novo "
              "(sem dados) pode virar estação da rede, para nada se perder.");
}

TEST(DigitadoNoPareamento, CodigoEEndereco) {
    struct {
        std::string digitado;
        std::optional<std::string> lido;
    } codigos[] = {{"123456", "123456"}, {" 123-456 ", "123456"}, {"123\u00a0456", "123456"},
                   {"12345", {}},        {"1234567", {}},          {"12345a", {}},
                   {"12345\uff16", {}},  {"", {}}};
    for (const auto& c : codigos) EXPECT_EQ(ler_codigo_pareamento(c.digitado), c.lido) << c.digitado;

    // Accepted addresses come out trimmed, in lower case and with a port, 47800 if none was typed.
    // A typed port is read as a whole number from 1024 to 65535: "+01024" gives 1024, "80a" and an
    // empty one are refused. A name label may have 63 characters, not 64, and no underscore.
    struct {
        std::string digitado;
        std::optional<std::string> lido;
    } enderecos[] = {
        {" CAIXA-SERVIDOR ", "caixa-servidor:47800"},
        {"192.168.0.10", "192.168.0.10:47800"},
        {"192.168.0.10:8080", "192.168.0.10:8080"},
        {"192.168.0.10:+01024", "192.168.0.10:1024"},
        {"192.168.0.10:1023", {}},
        {"192.168.0.10:65536", {}},
        {"192.168.0.10:", {}},
        {"192.168.0.10:80a", {}},
        {"fe80::1", {}},
        // The server listens on IPv4 only: an IPv6 address never reaches it.
        {"[fe80::1]:47801", {}},
        {"[::1]", {}},
        {std::string(63, 'a'), std::string(63, 'a') + ":47800"},
        {std::string(64, 'a'), {}},
        {"-caixa", {}},
        {"caixa.", {}},
        {"caixa_1", {}},
        {std::string(101, '1'), {}},
        {"", {}},
    };
    for (const auto& e : enderecos) EXPECT_EQ(normalizar_endereco(e.digitado), e.lido) << e.digitado;
}

TEST_F(RedeComandos, PapelGuardadoVoltaNaPartida) {
    // The stop function is set while a server or a station loop runs, so one test serves for both
    // roles.
    auto rodando = [&] { return *app.estado->estado_rede->com([](EstadoRede& r) { return r.parar != nullptr; }); };
    ASSERT_TRUE(restaurar_papel_na_rede(*app.estado));
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::sozinho));
    EXPECT_FALSE(rodando());

    // A paired station whose key opens here: its loop runs again.
    auto id = *rede::gerar_identidade_rede("CAIXA-1");
    // The same folder and values as in SetUp, so the application's own vault can open this key.
    cofre::CofreLocal cofre(pasta.caminho(), "maquina", "1000");
    auto selada = *cofre.proteger_no_cofre(id.chave_pkcs8, true);
    auto r = dados::com_conexao(*app.estado->banco.pool, [&](const dados::Conexao& c) {
        return c.executar("UPDATE rede_config SET papel = 'caixa', cert_der = ?1, chave_protegida = ?2, "
                          "servidor_endereco = '127.0.0.1:1', servidor_impressao = ?3, estacao_id = 'e1'",
                          id.cert_der, selada, std::string(64, 'a'));
    });
    ASSERT_TRUE(r);
    ASSERT_TRUE(restaurar_papel_na_rede(*app.estado));
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::caixa));
    // Running means that the loop exists, not that it is connected: the stored address need not
    // answer for the role to come back.
    EXPECT_TRUE(rodando());
    // Besides tidying up, this clears the stop function, so the last check can show that the
    // failed restore started nothing.
    parar_servidor(*app.estado->estado_rede);

    // A row that cannot be read: treated as a station, so nothing is written here.
    sql("PRAGMA ignore_check_constraints = ON; UPDATE rede_config SET papel = 'outro'; "
        "PRAGMA ignore_check_constraints = OFF");
    // Puts the role in memory back to alone; otherwise the caixa expected below could be left over
    // from the first restore.
    definir_papel(*app.estado->estado_rede, Papel::sozinho);
    EXPECT_EQ(restaurar_papel_na_rede(*app.estado).error(), "Os dados gravados estão inválidos: papel de rede: outro");
    EXPECT_EQ(papel_na_rede(*app.estado), static_cast<std::uint8_t>(Papel::caixa));
    EXPECT_FALSE(rodando());
}
