// The till seen from outside, through balcora-cmd on the demonstration store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::json;

// Runs balcora-cmd as a child process on a fresh data folder and talks to it in JSON lines: each
// command gets one answer holding either ok or erro. The login and the shift last from one command
// to the next, so a test must log in and open the till before it can sell. The first test covers
// opening and lookup; the second takes one shift through sales, a cancellation and a withdrawal to
// a closing whose totals depend on the steps before it.
TEST(CaixaCmd, AbrirLerPeloCodigoEVerOCaixa) {
    PastaTemporaria pasta;
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {"--demo"},
               {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()}, {"COMPUTERNAME", "CAIXA1"}});
    ASSERT_TRUE(p.iniciou());
    // This must come before the login, as it expects the refusal given without a session.
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_situacao"})"), R"({"erro":"Entre com seu usuário e senha."})");
    ASSERT_TRUE(json::parse(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"helena","senha":"444444"}})"))
                    .contains("ok"));

    auto antes = json::parse(p.pedir(R"({"comando":"caixa_situacao"})"));
    ASSERT_TRUE(antes.contains("ok")) << antes;
    EXPECT_EQ(antes["ok"]["computador"], "CAIXA1");
    EXPECT_TRUE(antes["ok"]["turno"].is_null());
    EXPECT_EQ(antes["ok"]["vendedores"].size(), 3U);
    // Discount limits are in hundredths of a percent, so 10000 lets this user give up to 100%.
    EXPECT_EQ(antes["ok"]["limite_desconto"], 10000);

    auto turno = json::parse(p.pedir(R"({"id":1,"comando":"caixa_abrir","args":{"fundo":15000}})"));
    ASSERT_TRUE(turno.contains("ok")) << turno;
    EXPECT_EQ(turno["ok"]["aberto_por"], "helena");
    EXPECT_EQ(turno["ok"]["fundo"], 15000);

    // A barcode scanned with white space around it finds the item.
    auto item = json::parse(p.pedir(R"({"comando":"caixa_ler","args":{"codigo":"  7891000100110\t"}})"));
    ASSERT_TRUE(item.contains("ok")) << item;
    EXPECT_EQ(item["ok"]["descricao"], "Relógio digital esportivo");
    EXPECT_EQ(item["ok"]["variacao"], "Único");
    EXPECT_EQ(item["ok"]["preco"], 12990);
    EXPECT_EQ(item["ok"]["saldo"], 4);
    // Only the surrounding white space is dropped. The extra hyphen makes it another code, and a
    // code not found answers ok with null, not erro.
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_ler","args":{"codigo":"7891000100110-"}})"), R"({"ok":null})");

    auto depois = json::parse(p.pedir(R"({"comando":"caixa_situacao"})"));
    EXPECT_EQ(depois["ok"]["turno"], turno["ok"]);
    // The id sent in a request comes back in its answer, on errors too.
    EXPECT_EQ(p.pedir(R"({"id":2,"comando":"caixa_abrir","args":{"fundo":0}})"),
              R"({"id":2,"erro":"O caixa já está aberto neste computador."})");
    // Input is closed before waiting, since the program keeps reading commands until then.
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
}

namespace {

// Sends a request and unwraps its ok value. ASSERT cannot be used in a function that returns a
// value, so after a failure the caller goes on with a null json, on which get<int>() throws.
json ok(Processo& p, const std::string& pedido) {
    auto r = json::parse(p.pedir(pedido));
    EXPECT_TRUE(r.contains("ok")) << pedido << "\n" << r;
    return r.contains("ok") ? r["ok"] : json();
}

}  // namespace

// In the closing totals the cancelled watch still counts in the cash sales, 4200 + 12990 = 17190,
// and comes out again as a 12990 refund. The sums by payment form and the total sold leave it out:
// 4200 + 4784 = 8984 over two sales.
TEST(CaixaCmd, DiaDeVendasDoAberturaAoFechamento) {
    PastaTemporaria pasta;
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {"--demo"},
               {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()}, {"COMPUTERNAME", "CAIXA1"}});
    ASSERT_TRUE(p.iniciou());
    ok(p, R"({"comando":"gestao_entrar","args":{"login":"bruno","senha":"1111"}})");  // a cashier
    ok(p, R"({"comando":"caixa_abrir","args":{"fundo":10000}})");
    const auto caneca = ok(p, R"({"comando":"caixa_ler","args":{"codigo":"7891000100141"}})")["variacao_id"].get<int>();
    const auto relogio = ok(p, R"({"comando":"caixa_ler","args":{"codigo":"7891000100110"}})")["variacao_id"].get<int>();

    // A loose line of 4200 paid with 5000 in cash: 800 of change.
    auto avulsa = ok(p, R"({"comando":"caixa_vender","args":{"pedido":{"chave":"venda-avulsa-1","itens":[],)"
                        R"("avulsos":[["Ajuste de barra",4200]],"pagamentos":[["dinheiro",5000]]}}})");
    EXPECT_EQ(avulsa["venda"]["resumo"]["troco"], 800);
    EXPECT_TRUE(avulsa["aviso_impressao"].is_null());
    EXPECT_TRUE(avulsa["nfce"].is_null());

    // 20% on two mugs is above the cashier's 10%: the manager's password allows it.
    const std::string com_desconto = R"({"comando":"caixa_vender","args":{"pedido":{"chave":"venda-desconto-1","itens":[[)" +
                                     std::to_string(caneca) +
                                     R"(,2]],"desconto":{"tipo":"percentual","valor":2000},"pagamentos":[["pix",4784]]})";
    // com_desconto stops after the pedido object, so each use closes args and the command itself,
    // with or without an autorizacao beside pedido.
    EXPECT_EQ(p.pedir(com_desconto + "}}"),
              R"({"erro":"Desconto de 20% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono."})");
    const std::string autorizada = com_desconto + R"(,"autorizacao":{"login":"diego","senha":"3333"}}})";
    auto desconto = ok(p, autorizada);
    // Two mugs come to 5980; 20% of that is 1196, leaving the 4784 paid by pix.
    EXPECT_EQ(desconto["venda"]["resumo"]["desconto"], 1196);
    EXPECT_EQ(desconto["venda"]["desconto_autorizado_por"], "diego");
    // The refused attempt had the same chave, yet this counts as a first sale: a refusal does not
    // use up the key.
    EXPECT_FALSE(desconto["venda"]["repetida"]);
    // The same request again answers the same sale, marked as repeated.
    auto repetida = ok(p, autorizada);
    EXPECT_TRUE(repetida["venda"]["repetida"]);
    EXPECT_EQ(repetida["venda"]["numero"], desconto["venda"]["numero"]);

    auto relogio_vendido = ok(p, R"({"comando":"caixa_vender","args":{"pedido":{"chave":"venda-relogio-1","itens":[[)" +
                                     std::to_string(relogio) + R"(,1]],"pagamentos":[["dinheiro",12990]]}}})");
    const std::string numero = relogio_vendido["venda"]["numero"].dump();
    // The manager's password that allowed the discount is not enough for a cancellation.
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_cancelar","args":{"numero":)" + numero +
                      R"(,"motivo":"cliente desistiu","autorizacao":{"login":"diego","senha":"3333"}}})"),
              R"({"erro":"Só o dono pode cancelar uma venda."})");
    auto cancelada = ok(p, R"({"comando":"caixa_cancelar","args":{"numero":)" + numero +
                               R"(,"motivo":"  cliente  desistiu ","autorizacao":{"login":"helena","senha":"444444"}}})");
    EXPECT_TRUE(cancelada["cancelada"]);

    ok(p, R"({"comando":"caixa_movimentar","args":{"movimento":{"tipo":"sangria","valor":500,"motivo":"troco do banco"}}})");
    // Cash: 10000 + (4200 + 12990) − 500 − 12990 = 13700; counted 13000, 700 missing.
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_fechar","args":{"contado":13000}})"),
              R"({"ok":{"turno_id":1,"dinheiro":{"fundo":10000,"vendas":17190,"suprimentos":0,"sangrias":500,)"
              R"("devolucoes":12990,"recebimentos":0},"esperado":13700,"contado":13000,"diferenca":-700,)"
              R"("por_forma":[{"forma":"dinheiro","valor":4200},{"forma":"pix","valor":4784}],"vendas":2,)"
              R"("canceladas":1,"total_vendido":8984,"crediario_recebido":0,"aviso_impressao":null}})");
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_fechar","args":{"contado":0}})"), R"({"erro":"O caixa já está fechado."})");
    // The movement is read here as a plain list, as well as the object used earlier: the answer is
    // about the closed till, not about the form.
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_movimentar","args":{"movimento":["suprimento",100,""]}})"),
              R"({"erro":"O caixa está fechado. Abra o caixa para vender."})");
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
}
