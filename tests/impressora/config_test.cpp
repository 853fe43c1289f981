/*
 * Checks how printer settings travel between JSON text and ConfigImpressora, and which ones are
 * accepted. The reader judges form: known fields, types and integer ranges. The validator then
 * judges meaning, so 256 columns fail on reading while 40 are read and fail only on validation.
 * The last tests fix the sentences shown to the user and the printed form of dates.
 */
#include "impressora/config.hpp"

#include <gtest/gtest.h>

namespace balcora::impressora {
namespace {

// Compact and in the writer's own key order, because JsonIdaEVolta compares it character by
// character with what is written back. JsonRecusado also cuts its faulty texts out of it, so a
// change here must keep the fragments that trocar looks for.
const std::string COMPLETA =
    R"({"conexao":{"tipo":"windows","nome":"Termica"},"colunas":48,"pagina":"cp860","guilhotina":true,)"
    R"("gaveta":false,"qr_nativo":true,"imprimir_cupom":true})";

TEST(ConfigImpressora, PadraoPorModo) {
    // The argument is the demonstration mode: false gives no connection, true the simulated one.
    auto c = configuracao_padrao(false);
    EXPECT_EQ(c.conexao, ConexaoImpressora(ConexaoNenhuma{}));
    EXPECT_EQ(c.colunas, 48);
    EXPECT_EQ(c.pagina, PaginaDeCodigo::cp860);
    EXPECT_TRUE(c.guilhotina && c.gaveta && c.qr_nativo && c.imprimir_cupom);
    EXPECT_EQ(configuracao_padrao(true).conexao, ConexaoImpressora(ConexaoSimulada{}));
}

TEST(ConfigImpressora, JsonIdaEVolta) {
    auto lida = ler_config_impressora_texto(COMPLETA);
    // Stops the test here on failure, since the next line dereferences the result.
    ASSERT_TRUE(lida) << lida.error();
    EXPECT_EQ(escrever_config_impressora(*lida), COMPLETA);
    // Only the connection and the code page are set; the 48 columns and the four true values in
    // the expected text come from the struct's defaults.
    ConfigImpressora rede;
    rede.conexao = ConexaoRede{"192.168.0.50", 9100};
    rede.pagina = PaginaDeCodigo::sem_acento;
    EXPECT_EQ(escrever_config_impressora(rede),
              R"({"conexao":{"tipo":"rede","ip":"192.168.0.50","porta":9100},"colunas":48,"pagina":"sem_acento",)"
              R"("guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})");
    EXPECT_EQ(ler_config_impressora_texto(escrever_config_impressora(rede)), rede);
    // Keys in any order, the table as an object with a null value, qr_nativo absent = true.
    auto outra = ler_config_impressora_texto(
        R"({"imprimir_cupom":false,"gaveta":true,"guilhotina":false,"pagina":{"cp850":null},"colunas":32,)"
        R"("conexao":{"porta":9100,"ip":"fe80::1","tipo":"rede"}})");
    ASSERT_TRUE(outra) << outra.error();
    EXPECT_EQ(outra->pagina, PaginaDeCodigo::cp850);
    EXPECT_TRUE(outra->qr_nativo);
    EXPECT_FALSE(outra->imprimir_cupom);
}

TEST(ConfigImpressora, JsonRecusado) {
    // Replaces the first occurrence in a copy of COMPLETA, so each case differs from a valid text
    // in one place. The fragment must exist: otherwise find returns npos and replace throws.
    auto trocar = [](std::string de, std::string para) {
        auto t = COMPLETA;
        t.replace(t.find(de), de.size(), para);
        return t;
    };
    // Each pair holds a text and a fragment of the expected error. Removals take the comma along
    // so that the JSON stays well formed and the missing field is what gets reported. The numbers
    // lie just outside or well beyond their types: 256 and -1 for eight bits, 70000 for a port
    // whose limit is 65535.
    const std::pair<std::string, std::string> casos[] = {
        {"não é json", "not JSON"},
        {trocar("\"imprimir_cupom\":true", "\"imprimir_cupom\":true,\"extra\":1"), "unknown field `extra`"},
        {trocar(",\"gaveta\":false", ""), "missing field `gaveta`"},
        {trocar("\"colunas\":48", "\"colunas\":256"), "integer `256`, expected u8"},
        {trocar("\"colunas\":48", "\"colunas\":-1"), "integer `-1`, expected u8"},
        {trocar("\"cp860\"", "\"cp437\""), "unknown variant `cp437`"},
        {trocar("\"tipo\":\"windows\"", "\"tipo\":\"usb\""), "unknown variant `usb`"},
        {trocar(",\"nome\":\"Termica\"", ""), "missing field `nome`"},
        {trocar("\"nome\":\"Termica\"", "\"nome\":\"Termica\",\"ip\":\"1.2.3.4\""), "unknown field `ip`"},
        {trocar("{\"tipo\":\"windows\",\"nome\":\"Termica\"}", "{\"tipo\":\"rede\",\"ip\":\"1.2.3.4\",\"porta\":70000}"),
         "integer `70000`, expected u16"},
        {trocar("{\"tipo\":\"windows\",\"nome\":\"Termica\"}", "{\"tipo\":\"nenhuma\",\"nome\":\"x\"}"),
         "unknown field `nome`"},
        {trocar("\"gaveta\":false", "\"gaveta\":0"), "expected a boolean"},
    };
    for (const auto& [texto, trecho] : casos) {
        auto r = ler_config_impressora_texto(texto);
        ASSERT_FALSE(r) << texto;
        EXPECT_NE(r.error().find(trecho), std::string::npos) << r.error();
    }
}

TEST(ConfigImpressora, Validacao) {
    auto com = [](ConexaoImpressora cx, std::uint8_t colunas = 48) {
        ConfigImpressora c;
        c.conexao = std::move(cx);
        c.colunas = colunas;
        return c;
    };
    // Compared in full through ErroConfigImpressora::invalida, so changing the wording in the
    // validator breaks this test.
    const std::string LARGURA = "largura da bobina deve ter 32, 42 ou 48 colunas.";
    const std::string NOME = "escolha a impressora na lista do computador.";
    const std::string IP = "IP da impressora inválido (ex.: 192.168.0.50).";
    const std::string PORTA = "porta da impressora inválida (normalmente 9100).";
    const std::string SIMULADA = "impressora simulada só existe no modo demonstração.";
    // Each row holds the settings, whether it is demonstration mode, and the expected detail,
    // where empty means accepted. The row with 40 columns also has a bad address and port 0, and
    // shows that only the width is reported. For names, 128 characters pass and 129 do not, blanks
    // around the text are tolerated, and a tab inside is refused. Addresses must be numeric, IPv4
    // or IPv6, so a host name fails.
    const std::tuple<ConfigImpressora, bool, std::string> casos[] = {
        {com(ConexaoNenhuma{}, 32), false, ""},
        {com(ConexaoNenhuma{}, 42), false, ""},
        {com(ConexaoRede{"x", 0}, 40), false, LARGURA},  // the width first
        {com(ConexaoWindows{"   "}), false, NOME},
        {com(ConexaoWindows{std::string(129, 'a')}), false, NOME},
        {com(ConexaoWindows{std::string(128, 'a')}), false, ""},
        {com(ConexaoWindows{"Ter\tmica"}), false, NOME},
        {com(ConexaoWindows{"  Térmica 80  "}), false, ""},
        {com(ConexaoRede{"192.168.0.300", 9100}), false, IP},
        {com(ConexaoRede{"impressora.local", 9100}), false, IP},
        {com(ConexaoRede{"fe80::1", 9100}), false, ""},
        {com(ConexaoRede{"192.168.0.50", 0}), false, PORTA},
        {com(ConexaoSimulada{}), true, ""},
        {com(ConexaoSimulada{}), false, SIMULADA},
    };
    for (const auto& [config, demo, detalhe] : casos) {
        auto r = validar_config_impressora(config, demo);
        if (detalhe.empty()) {
            // On failure the settings are printed as JSON, which tells which row of the table went
            // wrong.
            EXPECT_TRUE(r) << escrever_config_impressora(config);
        } else {
            ASSERT_FALSE(r) << escrever_config_impressora(config);
            EXPECT_EQ(r.error(), ErroConfigImpressora::invalida(detalhe));
        }
    }
}

// The detail is appended unchanged after a fixed opening, so it must read as the end of a sentence
// and bring its own full stop.
TEST(ConfigImpressora, Sentencas) {
    EXPECT_EQ(mensagem({ErroConfigImpressora::Tipo::nao_configurada}),
              "Nenhuma impressora configurada neste computador. Configure em Impressora.");
    EXPECT_EQ(mensagem(ErroConfigImpressora::falhou("x: y")), "Não foi possível imprimir: x: y");
    EXPECT_EQ(mensagem(ErroConfigImpressora::invalida("IP inválido.")),
              "Configuração da impressora inválida: IP inválido.");
}

// The digits are taken by byte position and the separators are not checked: "2025.03.07x" gives
// 07/03/2025, and whatever follows the tenth byte is dropped. Text that is too short comes back
// unchanged, as does text where a cut would split a character. The é takes two bytes, so in
// "2025é03-07" the month would start in its middle, and in "2025-03-0é" the day would end there.
TEST(ConfigImpressora, DataImpressa) {
    const std::pair<std::string, std::string> casos[] = {
        {"2025-03-07", "07/03/2025"},   {"2025-03-07 10:15", "07/03/2025"}, {"7/3/2025", "7/3/2025"},
        {"", ""},                       {"2025é03-07", "2025é03-07"},       {"2025-03-0é", "2025-03-0é"},
        {"2025.03.07x", "07/03/2025"},
    };
    for (const auto& [de, para] : casos) EXPECT_EQ(formatar_data(de), para) << de;
}

}  // namespace
}  // namespace balcora::impressora
