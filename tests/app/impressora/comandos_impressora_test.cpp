/*
 * Runs the printer commands through the application: reading and saving the configuration, the
 * test page, the reprint of a sale and the gift receipt. Most tests build a fresh application, log
 * in with chosen permissions and compare the JSON text of the reply. Where paper is expected, a
 * local TCP listener plays the printer and its bytes are searched or compared. The listener must
 * be created before its port is saved, and the sales and fiscal rows go straight into the database
 * before the command under test. Since saving logs in again, it also replaces the permissions of
 * the session.
 */
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "app/fiscal/registros_fiscais.hpp"
#include "apoio/ouvinte_tcp.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/loja.hpp"
#include "impressora/documentos.hpp"

namespace balcora::app {
namespace {

using teste::AppTeste;
using teste::OuvinteTcp;

// The inner quotes belong to the value: replies are compared as JSON text, and an error is a JSON
// string.
const std::string SEM_IMPRESSORA = R"("Nenhuma impressora configurada neste computador. Configure em Impressora.")";

// Builds a full configuration with the port and width spliced in as JSON numbers. The width is not
// checked here, so tests can alter the result into something the command must refuse.
Json config_rede(std::uint16_t porta, int colunas = 48) {
    return Json::parse(R"({"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":)" + std::to_string(porta) +
                       R"(},"colunas":)" + std::to_string(colunas) +
                       R"(,"pagina":"cp860","guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})");
}

// Returns the first two columns of each row as text, so the query must select at least two. The
// pooled connection stays borrowed until the function returns.
std::vector<std::pair<std::string, std::string>> linhas(AppTeste& app, const std::string& sql) {
    auto c = app.estado->banco.pool->emprestar();
    auto st = (*c)->preparar(sql);
    std::vector<std::pair<std::string, std::string>> r;
    while (*st->passo()) r.emplace_back(st->texto(0), st->texto(1));
    return r;
}

// The network printer at the listener, saved by someone who may also sell.
void salvar_rede(AppTeste& app, std::uint16_t porta) {
    // Both permissions are granted because callers go on to sale commands in this same session.
    // Logging in here overrides whatever login the test made before.
    app.entrar({Permissao::configurar_loja, Permissao::vender});
    ASSERT_EQ(app.texto("impressora_salvar", {{"config", config_rede(porta)}}), "null");
}

// Copies by range, so zero bytes and code page bytes above 127 survive and can be searched for.
std::string como_texto(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Sale 7: one catalogue piece and one loose line, paid in cash; sale 8 cancelled.
void vendas(AppTeste& app) {
    auto& pool = *app.estado->banco.pool;
    // The id returned for the piece is used in the lines of both sales. Sale 7 adds up as 4990 for
    // the piece plus 1500 for the loose line, 6490, which is also its payment.
    auto v = teste::cadastrar(pool, "Camiseta básica", 4990, {{"M", "Azul", "", 0}});
    // Rows are inserted parents first: the user, the shift opened by that user, the sales of that
    // shift, then their lines, payments and the cancellation.
    teste::executar(pool, R"(
        INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('ana', 'Ana Souza', 'operador', 'x');
        INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 'ana', 0);
        INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em)
        VALUES (7, 'chave-0007', 1, 'ana', 6490, 0, 6490, 0, '2025-03-07T17:05:09.123Z'),
               (8, 'chave-0008', 1, 'ana', 4990, 0, 4990, 0, '2025-03-07T17:06:09.123Z');
        INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total)
        VALUES (7, 1, )" + std::to_string(v[0]) + R"(, 'Camiseta básica', 'M · Azul', 'CB-M-AZ', 1, 4990, 4990),
               (8, 1, )" + std::to_string(v[0]) + R"(, 'Camiseta básica', 'M · Azul', 'CB-M-AZ', 1, 4990, 4990);
        INSERT INTO venda_avulsos (venda_id, numero, descricao, valor) VALUES (7, 1, 'Ajuste de barra', 1500);
        INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (7, 1, 'dinheiro', 6490), (8, 1, 'pix', 4990);
        INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador) VALUES (8, 'erro de digitação', 'dono', 'ana');)");
}

TEST(ComandosImpressora, ObterMostraOPadraoSemNadaGravado) {
    AppTeste app;
    app.entrar({Permissao::configurar_loja});
    auto r = app.chamar("impressora_obter");
    ASSERT_TRUE(r) << r.error();
    // The full text is compared, so a changed default or key order fails here.
    EXPECT_EQ((*r)["config"].dump(),
              R"({"conexao":{"tipo":"nenhuma"},"colunas":48,"pagina":"cp860","guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})");
    EXPECT_TRUE((*r)["impressoras"].is_array());
    EXPECT_EQ((*r)["demonstracao"], false);
    // In demonstration mode the default connection is the simulated printer, where a normal
    // installation has none.
    AppTeste demo(true);
    demo.entrar({Permissao::configurar_loja});
    auto d = demo.chamar("impressora_obter");
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ((*d)["config"]["conexao"].dump(), R"({"tipo":"simulada"})");
    EXPECT_EQ((*d)["demonstracao"], true);
}

TEST(ComandosImpressora, SalvarValidaGravaUmaLinhaEAudita) {
    AppTeste app;
    app.entrar({Permissao::configurar_loja});
    auto cfg = config_rede(9100);
    cfg["colunas"] = 40;
    EXPECT_EQ(app.texto("impressora_salvar", {{"config", cfg}}),
              R"("Configuração da impressora inválida: largura da bobina deve ter 32, 42 ou 48 colunas.")");
    // This text also leaves out qr_nativo, yet the refusal concerns the simulated printer: the
    // missing key is tolerated and the later rule is reached.
    EXPECT_EQ(app.texto("impressora_salvar",
                        {{"config", Json::parse(R"({"conexao":{"tipo":"simulada"},"colunas":48,"pagina":"cp860",
                          "guilhotina":true,"gaveta":true,"imprimir_cupom":true})")}}),
              R"("Configuração da impressora inválida: impressora simulada só existe no modo demonstração.")");
    // Neither refused configuration may leave a row behind.
    EXPECT_TRUE(linhas(app, "SELECT computador, json FROM config_impressora").empty());

    ASSERT_EQ(app.texto("impressora_salvar", {{"config", config_rede(9100)}}), "null");
    auto sem_qr = config_rede(9200, 32);
    // With the key left out the command must still store qr_nativo as true, as the saved row below
    // shows.
    sem_qr.erase("qr_nativo");
    ASSERT_EQ(app.texto("impressora_salvar", {{"config", sem_qr}}), "null");
    auto gravadas = linhas(app, "SELECT computador, json FROM config_impressora");
    // Two saves from the same computer leave one row, and it holds the second: port 9200 and 32
    // columns.
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].first, "CAIXA-1");
    EXPECT_EQ(gravadas[0].second,
              R"({"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":9200},"colunas":32,"pagina":"cp860","guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})");
    auto auditadas = linhas(app, "SELECT acao, detalhe FROM auditoria ORDER BY id");
    // One audit row for each accepted save; the two refusals above leave none.
    ASSERT_EQ(auditadas.size(), 2u);
    EXPECT_EQ(auditadas[1].first, "impressora_configurada");
    // The audit detail has its keys in alphabetical order, unlike the stored row, so the two
    // expected texts cannot be shared.
    EXPECT_EQ(auditadas[1].second,
              R"({"config":{"colunas":32,"conexao":{"ip":"127.0.0.1","porta":9200,"tipo":"rede"},"gaveta":true,"guilhotina":true,"imprimir_cupom":true,"pagina":"cp860","qr_nativo":true}})");
    auto r = app.chamar("impressora_obter");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["config"]["colunas"], 32);
}

TEST(ComandosImpressora, NomeQueNaoEUtf8NaoEGravado) {
    AppTeste app;
    app.entrar({Permissao::configurar_loja});
    auto cfg = config_rede(9100);
    // The printer name ends in a byte that is not valid UTF-8. The command must answer with its
    // own error and store nothing.
    cfg["conexao"] = Json{{"tipo", "windows"}, {"nome", "Termica \xff"}};
    auto r = app.chamar("impressora_salvar", {{"config", cfg}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Configuração da impressora inválida: não foi possível gravar.");
    EXPECT_TRUE(linhas(app, "SELECT computador, json FROM config_impressora").empty());
}

TEST(ComandosImpressora, ArgumentoForaDaFormaAntesDaSessao) {
    AppTeste app;  // nobody logged in
    auto cfg = config_rede(9100);
    // The order of checks matters here: with nobody logged in, an unknown field is reported as a
    // bad argument, while a well-formed request gets the login message.
    cfg["extra"] = 1;
    auto r = app.texto("impressora_salvar", {{"config", cfg}});
    EXPECT_TRUE(r.starts_with(R"("invalid args `config` for command `impressora_salvar`: unknown field `extra`)")) << r;
    EXPECT_EQ(app.texto("impressora_salvar", {{"config", config_rede(9100)}}), R"("Entre com seu usuário e senha.")");
    // Permission to sell is not enough to read the configuration or to print the test page.
    app.entrar({Permissao::vender});
    for (const char* comando : {"impressora_obter", "impressora_testar"})
        EXPECT_EQ(app.texto(comando), R"("Seu usuário não tem permissão para esta ação.")") << comando;
}

TEST(ComandosImpressora, PaginaDeTeste) {
    AppTeste app;
    app.entrar({Permissao::configurar_loja});
    EXPECT_EQ(app.texto("impressora_testar"), SEM_IMPRESSORA);
    OuvinteTcp ouvinte;
    // The width of 42 has to match the one used to build the expected page below, or the bytes
    // would differ.
    ASSERT_EQ(app.texto("impressora_salvar", {{"config", config_rede(ouvinte.porta(), 42)}}), "null");
    // The shop's name is printed on the page, so it must be stored before the command runs.
    ASSERT_TRUE(dados::gravar_nome_loja(*app.estado->banco.pool, "Ateliê"));
    EXPECT_EQ(app.texto("impressora_testar"), "null");
    auto cfg = *impressora::ler_config_impressora_texto(config_rede(ouvinte.porta(), 42).dump());
    // The expected bytes come from the document builder itself. This checks that the command
    // passes the right configuration, shop and computer names and sends the page unaltered, not
    // what the layout looks like.
    EXPECT_EQ(ouvinte.bytes(), impressora::montar_pagina_de_teste(cfg, "Ateliê", "CAIXA-1"));
    // Nothing was saved in this application, so success relies on the simulated printer that
    // demonstration mode starts with.
    AppTeste demo(true);
    demo.entrar({Permissao::configurar_loja});
    EXPECT_EQ(demo.texto("impressora_testar"), "null");
}

TEST(ComandosImpressora, Reimprimir) {
    AppTeste app;
    vendas(app);
    app.entrar({Permissao::vender});
    // Run without a printer on purpose: an unknown sale is reported first, and the printer is
    // missed once the sale exists.
    EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 999}}), R"("Venda nº 999 não encontrada.")");
    EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 7}}), SEM_IMPRESSORA);
    OuvinteTcp ouvinte;
    salvar_rede(app, ouvinte.porta());
    EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 8}}), "null");
    auto recebido = como_texto(ouvinte.bytes());
    // A reprint: marked as such, never the drawer; a cancelled sale prints its mark.
    EXPECT_NE(recebido.find("2\xA6 VIA\n\x1B" "E\x01*** VENDA CANCELADA ***"), std::string::npos);
    // No drawer pulse, even with the drawer enabled in the saved configuration.
    EXPECT_EQ(recebido.find("\x1Bp"), std::string::npos);
    EXPECT_NE(recebido.find("Venda 000008  Caixa CAIXA-1"), std::string::npos);
}

// The stored NFC-e of sales 7 and 8, and the issuer (readable or not).
void nfce(AppTeste& app, bool emitente_legivel) {
    dominio::Emitente e;
    e.cnpj = "12345678000195";
    e.inscricao_estadual = "123456789112";
    e.razao_social = "Ateliê Comércio Ltda";
    e.endereco = {.logradouro = "Rua das Flores", .numero = "120", .bairro = "Centro", .codigo_municipio = "3509502",
                  .municipio = "Campinas", .uf = "SP", .cep = "13000000"};
    // The unreadable issuer is still valid JSON, but its cnpj is a number and the other keys are
    // missing, so reading it fails.
    auto texto = emitente_legivel ? *escrever_emitente(e) : std::string(R"({"cnpj":1})");
    auto c = app.estado->banco.pool->emprestar();
    ASSERT_TRUE((*c)->executar("INSERT INTO config_fiscal (id, emitente, atualizado_por) VALUES (1, ?1, 'dono')", texto));
    for (int venda : {7, 8}) {
        // The number is 120 plus the sale: sale 7 gets 127 and sale 8 gets 128. Those three digits
        // complete the nine-digit document number inside a key of 44 digits, so a sale id that
        // makes the sum longer would break the key.
        auto chave = "3525031234567800019565001000000" + std::to_string(120 + venda) + "1000001234";
        // The cancelled sale gets a document as well. Its missing DANFE can then be put down to
        // the cancellation, not to a lack of data.
        ASSERT_TRUE((*c)->executar(
            "INSERT INTO documentos_fiscais (venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis, situacao,"
            " valor_centavos, xml, qr_code, url_chave, data_emissao, consumidor)"
            " VALUES (?1, 65, '12345678000195', 1, ?2, ?3, 2, 1, 'pendente', 4990, '<NFe/>', 'https://qr/?p=1',"
            " 'www.nfce.fazenda.sp.gov.br/consulta', '2025-03-07T14:05:09-03:00', NULL)",
            std::int64_t{venda}, std::int64_t{120 + venda}, chave));
    }
}

TEST(ComandosImpressora, ReimprimirComNfce) {
    // Each pass starts from a fresh application, and the readable flag alone decides which of the
    // two papers is expected.
    for (bool legivel : {true, false}) {
        AppTeste app;
        vendas(app);
        nfce(app, legivel);
        OuvinteTcp ouvinte;
        salvar_rede(app, ouvinte.porta());
        EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 7}}), "null");
        auto recebido = como_texto(ouvinte.bytes());
        // The DANFE alone (no instalment, no warranty); an unreadable issuer silently gives the receipt.
        EXPECT_EQ(recebido.find("DANFE NFC-e") != std::string::npos, legivel) << legivel;
        EXPECT_EQ(recebido.find("COMPROVANTE DE VENDA") == std::string::npos, legivel) << legivel;
        if (legivel) {
            // The tax number is stored as bare digits and printed with its punctuation.
            EXPECT_NE(recebido.find("CNPJ 12.345.678/0001-95  IE 123456789112\nRua das Flores, 120 - Centro - Campinas/SP\n"),
                      std::string::npos);
            // The bytes are code page 860: A7 is the ordinal sign, 82 is é, and 8E in the next
            // check is Ã. The series is padded to three digits, and the time is the local one
            // written in the stored issue date.
            EXPECT_NE(recebido.find("NFC-e n\xA7 000000127  S\x82rie 001  07/03/2025 14:05:09"), std::string::npos);
            EXPECT_NE(recebido.find("CONSUMIDOR N\x8EO IDENTIFICADO"), std::string::npos);
        }
        // A cancelled sale prints the receipt with its mark, never the DANFE.
        OuvinteTcp outro;
        // A second listener on its own port keeps the two print jobs apart, so the search for the
        // DANFE cannot hit the bytes of sale 7.
        salvar_rede(app, outro.porta());
        EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 8}}), "null");
        auto cancelada = como_texto(outro.bytes());
        EXPECT_EQ(cancelada.find("DANFE"), std::string::npos);
        EXPECT_NE(cancelada.find("*** VENDA CANCELADA ***"), std::string::npos);
    }
}

// Every sale carries the exchange policy, the NFC-e on or off: with a DANFE the
// policy follows it on a slip of its own in the same job, and the DANFE's bytes
// are the same whatever the policy says.
TEST(ComandosImpressora, PoliticaDeTrocaComEsemNfce) {
    const std::string politica = "Trocas em 30 dias com a etiqueta e o cupom.";
    // Declared outside the loops because it carries the first DANFE over to the pass with the
    // other policy.
    std::string danfe_antes;
    for (bool com_nfce : {true, false}) {
        for (const auto& texto : {politica, std::string()}) {
            SCOPED_TRACE(std::string(com_nfce ? "NFC-e ligada" : "sem NFC-e") + ", política '" + texto + "'");
            AppTeste app;
            vendas(app);
            // Replaces the single shop row, so it works whether or not the row already exists.
            teste::executar(*app.estado->banco.pool,
                            "INSERT OR REPLACE INTO loja (id, nome, politica_troca) VALUES (1, 'Ateliê', '" + texto + "')");
            if (com_nfce) {
                nfce(app, true);
                // Must come after the helper above, which inserts the row being updated.
                teste::executar(*app.estado->banco.pool, "UPDATE config_fiscal SET nfce_ativa = 1");
            }
            OuvinteTcp ouvinte;
            salvar_rede(app, ouvinte.porta());
            EXPECT_EQ(app.texto("caixa_reimprimir", {{"numero", 7}}), "null");
            const auto recebido = como_texto(ouvinte.bytes());
            // With no policy stored, a standard sentence is printed in its place. The test policy
            // has 43 characters and the paper 48 columns, so it stays on one line; a longer text
            // could wrap and would not be found.
            const auto regra = texto.empty() ? std::string("Trocas com este comprovante.\n") : texto + "\n";
            const auto onde = recebido.find(regra);
            ASSERT_NE(onde, std::string::npos) << recebido;
            // Searching again from one byte further on shows that the policy is printed once in
            // the whole job.
            EXPECT_EQ(recebido.find(regra, onde + 1), std::string::npos);
            if (!com_nfce) {
                EXPECT_NE(recebido.find("COMPROVANTE DE VENDA"), std::string::npos);
                continue;
            }
            // The DANFE, up to its own feed and cut, then the slip with its own initialisation.
            const auto segundo = recebido.find("\x1B@", 1);
            ASSERT_NE(segundo, std::string::npos);
            const auto danfe = recebido.substr(0, segundo);
            EXPECT_NE(danfe.find("DANFE NFC-e"), std::string::npos);
            // The policy has to fall in the slip, after the DANFE has been cut.
            EXPECT_LT(segundo, onde);
            EXPECT_EQ(recebido.find("COMPROVANTE DE VENDA"), std::string::npos);
            EXPECT_NE(recebido.find("Venda 000007  Caixa CAIXA-1", segundo), std::string::npos);
            // The first NFC-e pass stores its bytes and so compares them with themselves. The real
            // comparison is in the second pass, where the policy is empty.
            if (danfe_antes.empty()) danfe_antes = danfe;
            EXPECT_EQ(danfe, danfe_antes);
        }
    }
}

TEST(ComandosImpressora, CupomDePresente) {
    AppTeste app;
    vendas(app);
    app.entrar({Permissao::vender});
    EXPECT_EQ(app.texto("venda_imprimir_presente", {{"numero", 999}}), R"("Venda nº 999 não encontrada.")");
    // The sale's checks come first: a cancelled sale is refused even without a printer.
    EXPECT_EQ(app.texto("venda_imprimir_presente", {{"numero", 8}}), R"("Venda cancelada não tem cupom de presente.")");
    // The wording differs from the message that the reprint and the test page give for a missing
    // printer.
    EXPECT_EQ(app.texto("venda_imprimir_presente", {{"numero", 7}}), R"("A impressora não está configurada.")");
    OuvinteTcp ouvinte;
    salvar_rede(app, ouvinte.porta());
    EXPECT_EQ(app.texto("venda_imprimir_presente", {{"numero", 7}}), "null");
    auto recebido = como_texto(ouvinte.bytes());
    // The rule follows directly after the item's code, so no price or further item stands between
    // them. A0 is á and FA the middle dot in code page 860.
    EXPECT_NE(recebido.find("1 x Camiseta b\xA0sica M \xFA Azul\n    CB-M-AZ\n---"), std::string::npos);
    // The loose line of sale 7 and the price of the piece must both stay off a gift receipt.
    EXPECT_EQ(recebido.find("Ajuste"), std::string::npos);
    EXPECT_EQ(recebido.find("49,90"), std::string::npos);
    EXPECT_EQ(recebido.find("\x1Bp"), std::string::npos);
    EXPECT_NE(recebido.find("Venda 000007\n"), std::string::npos);
    EXPECT_NE(recebido.find("Trocas com este cupom.\n"), std::string::npos);
}

}  // namespace
}  // namespace balcora::app
