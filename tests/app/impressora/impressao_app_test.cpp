/*
 * Checks the printing path of the shop application: a stored row becomes the printer settings, a
 * sale becomes a byte document, and the document goes out through the chosen connection. Local TCP
 * listeners stand at the printer's end, so whole documents can be compared byte for byte with what
 * the builders return. Each test builds its own AppTeste, whose database pool and runtime are
 * handed to the calls. Failures are compared as the full Portuguese sentence the caller receives.
 */
#include "app/impressora/impressao.hpp"

#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "apoio/cups_privado.hpp"
#include "apoio/ouvinte_tcp.hpp"
#include "dados/impressora/config_impressora.hpp"
#include "dados/loja.hpp"

namespace balcora::app {
namespace {

using impressora::ConfigImpressora;
using teste::AppTeste;
using teste::OuvinteTcp;

// Writes the raw text without validating it, which lets a test store rows the reader must reject.
// A failed ASSERT leaves this helper alone; the calling test goes on. The default computer has to
// be the one AppTeste reads as, or the row would go unnoticed.
void gravar(AppTeste& app, const std::string& json, const std::string& computador = "CAIXA-1") {
    auto c = app.estado->banco.pool->emprestar();
    ASSERT_TRUE(dados::gravar_config_impressora(**c, computador, json));
}

// Changes just the connection, so the other settings stay at the struct's defaults and the same
// object can be used to build the expected document.
ConfigImpressora na_rede(std::uint16_t porta) {
    ConfigImpressora c;
    c.conexao = impressora::ConexaoRede{"127.0.0.1", porta};
    return c;
}

// The amounts agree with each other: 1 piece at 5000 cents gives a total of 5000, paid in cash
// with no change. Tests call this once to print and again to build the expectation, so it must
// return the same sale each time.
dominio::VendaCompleta venda() {
    dominio::VendaCompleta v;
    v.numero = 42;
    v.data_hora = "07/03/2025 14:05";
    v.data = "2025-03-07";
    v.operador = "Ana";
    v.itens = {{.variacao_id = 7, .descricao = "Camiseta", .variacao = "M · Azul", .codigo = "CB-M", .quantidade = 1,
                .preco_unitario = 5000, .total = 5000}};
    v.pagamentos = {{dominio::FormaPagamento::dinheiro, 5000}};
    v.resumo = {.subtotal = 5000, .total = 5000, .pago = 5000, .pecas = 1};
    return v;
}

TEST(ImpressaoApp, ConfigDoComputador) {
    AppTeste app;
    // With no row stored, ordinary mode reads as the defaults, while demonstration mode reads as a
    // simulated printer.
    EXPECT_EQ(ler_config_impressora(*app.estado), impressora::configuracao_padrao(false));
    AppTeste demo(true);
    EXPECT_EQ(ler_config_impressora(*demo.estado).conexao, impressora::ConexaoImpressora(impressora::ConexaoSimulada{}));

    const std::string boa =
        R"({"conexao":{"tipo":"rede","ip":"10.0.0.9","porta":9100},"colunas":32,"pagina":"cp850","guilhotina":false,"gaveta":true,"imprimir_cupom":false})";
    gravar(app, boa);
    // This row is written last and differs in connection, columns and imprimir_cupom, so a reader
    // that ignored the computer's name or took the latest row would fail below.
    gravar(app, R"({"conexao":{"tipo":"nenhuma"},"colunas":42,"pagina":"cp860","guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})",
           "OUTRO-PC");
    auto lida = ler_config_impressora(*app.estado);
    EXPECT_EQ(lida.conexao, impressora::ConexaoImpressora(impressora::ConexaoRede{"10.0.0.9", 9100}));
    EXPECT_EQ(lida.colunas, 32);
    EXPECT_TRUE(lida.qr_nativo);  // absent: on
    EXPECT_FALSE(lida.imprimir_cupom);

    // Whatever is wrong with the stored row reads as the defaults with no printer, in demonstration mode too.
    const std::string ruins[] = {
        "não é json",
        R"({"conexao":{"tipo":"nenhuma"},"colunas":48,"pagina":"cp860","guilhotina":true,"gaveta":true,"imprimir_cupom":true,"oitava":1})",
        R"({"conexao":{"tipo":"nenhuma"},"colunas":48,"pagina":"cp860","guilhotina":true,"imprimir_cupom":true})",
        R"({"conexao":{"tipo":"nenhuma"},"colunas":40,"pagina":"cp860","guilhotina":true,"gaveta":true,"imprimir_cupom":true})",
    };
    // A missing row in demonstration mode gave the simulated printer above, so getting no printer
    // here shows that a bad row is not treated as a missing one. The four rows are text that is
    // not JSON, an unknown key, a missing "gaveta" and an unsupported width of 40 columns.
    for (const auto& json : ruins) {
        gravar(demo, json);
        EXPECT_EQ(ler_config_impressora(*demo.estado), impressora::configuracao_padrao(false)) << json;
    }
    // A simulated printer saved in demonstration mode means nothing outside it.
    gravar(app, R"({"conexao":{"tipo":"simulada"},"colunas":48,"pagina":"cp860","guilhotina":true,"gaveta":true,"imprimir_cupom":true})");
    EXPECT_EQ(ler_config_impressora(*app.estado), impressora::configuracao_padrao(false));
}

TEST(ImpressaoApp, NomeDaLoja) {
    AppTeste app;
    // "Loja" is the fallback while no name is stored; the second check also shows accented letters
    // surviving the round trip.
    EXPECT_EQ(ler_nome_da_loja(*app.estado), "Loja");
    ASSERT_TRUE(dados::gravar_nome_loja(*app.estado->banco.pool, "Ateliê Açaí"));
    EXPECT_EQ(ler_nome_da_loja(*app.estado), "Ateliê Açaí");
}

TEST(ImpressaoApp, EnviarPorConexao) {
    AppTeste app;
    // The 0x87 byte is outside ASCII, so the comparison below would expose any text conversion on
    // the way to the printer.
    impressora::Bytes doc{0x1B, 0x40, 0x87, 0x0A};
    EXPECT_EQ(enviar_para_impressora(&app.runtime, impressora::ConexaoNenhuma{}, "Teste", doc),
              std::unexpected(std::string("Nenhuma impressora configurada neste computador. Configure em Impressora.")));
    EXPECT_TRUE(enviar_para_impressora(&app.runtime, impressora::ConexaoSimulada{}, "Teste", doc));
    // The host must be a numeric IP: a name is refused as a configuration error, with a different
    // sentence from that of a failed connection.
    EXPECT_EQ(enviar_para_impressora(&app.runtime, impressora::ConexaoRede{"impressora.local", 9100}, "Teste", doc),
              std::unexpected(std::string("Configuração da impressora inválida: IP inválido.")));
    OuvinteTcp ouvinte;
    EXPECT_TRUE(enviar_para_impressora(&app.runtime, impressora::ConexaoRede{"127.0.0.1", ouvinte.porta()}, "Teste", doc));
    EXPECT_EQ(ouvinte.bytes(), doc);
    // Takes a port that was just in use and closes its listener at the end of the block, so the
    // connection is refused at once instead of timing out.
    std::uint16_t fechada;
    { OuvinteTcp o; fechada = o.porta(); }
    EXPECT_EQ(enviar_para_impressora(&app.runtime, impressora::ConexaoRede{"127.0.0.1", fechada}, "Teste", doc),
              std::unexpected(std::string("Não foi possível imprimir: a impressora recusou a ligação. Confira o cabo "
                                          "de rede e o IP impresso no autoteste da impressora.")));
}

TEST(ImpressaoApp, TarefaPerdidaNaoRespondeu) {
    AppTeste app;
    // The simulated connection succeeds while the runtime is alive, so the failure below comes
    // from the lost task. The caller gets an answer instead of waiting forever, and the listing
    // falls back to an empty result.
    app.runtime.parar();
    EXPECT_EQ(enviar_para_impressora(&app.runtime, impressora::ConexaoSimulada{}, "Teste", {}),
              std::unexpected(std::string("A impressora não respondeu.")));
    EXPECT_TRUE(listar_impressoras(&app.runtime).empty());
}

TEST(ImpressaoApp, ImprimirVendaManda_O_ComprovanteComGavetaSoNaPrimeiraVia) {
    AppTeste app;
    ASSERT_TRUE(dados::gravar_nome_loja(*app.estado->banco.pool, "Ateliê"));
    for (bool segunda_via : {false, true}) {
        // Each copy gets a fresh listener, so the bytes of the first printing cannot mix with
        // those of the second.
        OuvinteTcp ouvinte;
        auto config = na_rede(ouvinte.porta());
        ASSERT_TRUE(imprimir_venda(*app.estado, &app.runtime, config, venda(), segunda_via));
        auto comprovante = impressora::comprovante_da_venda(venda(), "Ateliê", "CAIXA-1", "", segunda_via);
        // The drawer argument is the inverse of segunda_via: true for the first copy, false for
        // the reprint.
        EXPECT_EQ(ouvinte.bytes(), impressora::montar_comprovante_de_venda(config, comprovante, !segunda_via));
    }
    EXPECT_EQ(imprimir_venda(*app.estado, &app.runtime, ConfigImpressora{}, venda(), true),
              std::unexpected(std::string("Nenhuma impressora configurada neste computador. Configure em Impressora.")));
}

TEST(ImpressaoApp, FilaDoSistemaPeloCups) {
    teste::CupsPrivado cups;
    // Without a usable CUPS the test is skipped rather than failed, with the reason in the output.
    if (!cups.motivo().empty()) GTEST_SKIP() << "Sem CUPS para o teste: " << cups.motivo();
    OuvinteTcp ouvinte;
    ASSERT_TRUE(cups.criar_fila("Termica", ouvinte.porta()));
    AppTeste app;
    ConfigImpressora config;
    // The ConexaoWindows alternative carries a system queue name, and here that name reaches a
    // CUPS queue.
    config.conexao = impressora::ConexaoWindows{"Termica"};
    ASSERT_TRUE(imprimir_venda(*app.estado, &app.runtime, config, venda(), false));
    auto comprovante = impressora::comprovante_da_venda(venda(), "Loja", "CAIXA-1", "", false);
    // The queue must deliver the document untouched: even one added or converted byte would break
    // this equality.
    EXPECT_EQ(ouvinte.bytes(), impressora::montar_comprovante_de_venda(config, comprovante, true));
    auto filas = listar_impressoras(&app.runtime);
    EXPECT_NE(std::find(filas.begin(), filas.end(), "Termica"), filas.end());
}

}  // namespace
}  // namespace balcora::app
