// Selling, cash movements, closing and cancelling through the dispatcher on
// the demonstration store, whose staff have real passwords.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;

namespace {

// Every test builds its own store with a seller logged in and a drawer opened with 10000 (R$
// 100,00). The expected cash totals, sale numbers and shift number all count from that state.
struct Loja : AppTeste {
    Loja() : AppTeste(true) {
        entrar({Permissao::vender}, Perfil::operador, "bruno");
        auto t = chamar("caixa_abrir", {{"fundo", 10000}});
        EXPECT_TRUE(t) << t.error();
    }
    // Looks the id up by barcode through the till's own command, so the tests don't depend on the
    // ids of the demonstration data.
    std::int64_t variacao(const std::string& codigo) { return chamar("caixa_ler", {{"codigo", codigo}})->at("variacao_id"); }
    // Audit records after the shift's opening: "usuario acao detalhe".
    std::vector<std::string> auditorias() {
        // The query starts after the newest `caixa_aberto` record, which leaves out whatever the
        // demonstration data and the constructor wrote. Reopening a drawer inside a test would
        // move that starting point.
        std::vector<std::string> r;
        auto c = estado->banco.pool->emprestar();
        auto st = (*c)->preparar("SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria "
                                 "WHERE id > (SELECT max(id) FROM auditoria WHERE acao = 'caixa_aberto') ORDER BY id");
        while (*st->passo()) r.push_back(st->texto(0));
        return r;
    }
    // `pagamentos` as JSON text, e.g. [["dinheiro",100]].
    Resposta vender(const std::string& chave, Json itens, const std::string& pagamentos, Json extra = Json::object(),
                    std::optional<std::pair<std::string, std::string>> senha = std::nullopt) {
        Json pedido{{"chave", chave}, {"itens", std::move(itens)}, {"pagamentos", Json::parse(pagamentos)}};
        // Extra fields are assigned last, so they can add optional fields or override the three
        // above.
        for (auto& [k, v] : extra.items()) pedido[k] = v;
        Json args{{"pedido", pedido}};
        // The credentials go beside `pedido`, not inside it, and are left out entirely when no
        // password is given.
        if (senha) args["autorizacao"] = Json{{"login", senha->first}, {"senha", senha->second}};
        return chamar("caixa_vender", args);
    }
};

// The "aceita: " prefix keeps an unexpected success from matching a refusal sentence and puts the
// whole answer in the failure message.
std::string frase(const Resposta& r) { return r ? "aceita: " + r->dump() : r.error(); }

}  // namespace

// Follows the authorisation from a wrong password, through a right password with too low a role,
// to a manager or owner who may approve. The closing audit checks also prove that the refused
// attempts left no record.
TEST(VendaComandos, CredenciaisECashback) {
    Loja loja;
    const auto caneca = loja.variacao("7891000100141");  // 2990
    const Json uma = Json::array({Json::array({caneca, 1})});
    // This sale has no discount and no cashback, so nothing in it calls for a password, yet a
    // wrong one still refuses it.
    EXPECT_EQ(frase(loja.vender("venda-0001", uma, R"([["dinheiro",2990]])", {}, std::pair{"diego", "errada"})),
              "Usuário ou senha incorretos.");
    // Credentials are checked whether the sale needs them or not.
    EXPECT_EQ(frase(loja.vender("venda-0001", uma, R"([["dinheiro",2990]])", {}, std::pair{"carla", "2222"})),
              "Só o gerente ou o dono autorizam desconto acima do limite ou o uso do cashback.");

    // A first sale earns 10% cashback for the customer; the second spends part of it.
    {
        // The percentage is in hundredths, so 1000 means 10%. The inner block drops the borrowed
        // connection before the next command runs.
        auto c = loja.estado->banco.pool->emprestar();
        ASSERT_TRUE((*c)->executar("UPDATE cashback_regras SET percentual = 1000"));
    }
    auto primeira = loja.vender("venda-0002", Json::array({Json::array({caneca, 4})}), R"([["dinheiro",11960]])",
                                {{"cliente_id", 1}});
    ASSERT_TRUE(primeira) << primeira.error();
    // Four mugs at 2990 make 11960, and 10% of that is 1196.
    EXPECT_EQ(primeira->at("venda").at("cashback_ganho"), 1196);
    // 1000 + 1990 pays the 2990 exactly and leaves at least 196 of the 1196 earned, enough for the
    // 100 spent further down.
    const std::string com_cashback = R"([["cashback",1000],["dinheiro",1990]])";
    EXPECT_EQ(frase(loja.vender("venda-0003", uma, com_cashback, {{"cliente_id", 1}})),
              "Pagar com cashback pede a senha do gerente ou do dono (o crédito é do cliente).");
    // The same key goes through once authorised, so a refusal doesn't use the key up.
    auto autorizada = loja.vender("venda-0003", uma, com_cashback, {{"cliente_id", 1}}, std::pair{"diego", "3333"});
    ASSERT_TRUE(autorizada) << autorizada.error();
    const auto n = autorizada->at("venda").at("numero").dump();
    // The record is filed under the person who authorised, with the logged-in seller kept as
    // `operador`.
    EXPECT_EQ(loja.auditorias(),
              std::vector<std::string>{R"(diego cashback_autorizado {"cliente":1,"operador":"bruno","venda":)" + n + "}"});
    // An operator who holds desconto_alto needs no password and leaves no record.
    loja.entrar({Permissao::vender, Permissao::desconto_alto}, Perfil::operador, "bruno");
    ASSERT_TRUE(loja.vender("venda-0004", uma, R"([["cashback",100],["dinheiro",2890]])", {{"cliente_id", 1}}));
    // Still the one record from the authorised sale: the sale just above paid with cashback and
    // added none.
    EXPECT_EQ(loja.auditorias().size(), 1U);
}

// Audit records belong to the sale that was actually registered. Sending the same key again
// returns the stored sale and must not write them a second time.
TEST(VendaComandos, AuditoriasDaVendaNovaESoDela) {
    Loja loja;
    const auto caneca = loja.variacao("7891000100141");
    // Two mugs make 5980. A discount of 2000 hundredths is 20%, or 1196, which leaves the 4784
    // paid. The empty `avulsos` list must not produce a `venda_avulsa` record.
    auto r = loja.vender("venda-0001", Json::array({Json::array({caneca, 2})}), R"([["pix",4784]])",
                         {{"desconto", {{"tipo", "percentual"}, {"valor", 2000}}}, {"avulsos", Json::array()}},
                         std::pair{"diego", "3333"});
    ASSERT_TRUE(r) << r.error();
    // A loose line of 4200 paid with 5000 in cash. The audit record carries 4200, the value of the
    // lines and not the money handed over.
    auto avulsa = loja.vender("venda-0002", Json::array(), R"([["dinheiro",5000]])",
                              {{"avulsos", Json::array({Json::array({"Ajuste de barra", 4200})})}});
    ASSERT_TRUE(avulsa) << avulsa.error();
    // Compares the raw text at both ends because the order of the keys is part of what is checked.
    EXPECT_TRUE(avulsa->dump().ends_with(R"(},"aviso_impressao":null,"nfce":null,"aviso_fiscal":null})"));
    EXPECT_TRUE(avulsa->dump().starts_with(R"({"venda":{"numero":2,)"));
    // Same key and same content as the sale before, as when a window sends its request twice.
    const auto repetida = loja.vender("venda-0002", Json::array(), R"([["dinheiro",5000]])",
                                      {{"avulsos", Json::array({Json::array({"Ajuste de barra", 4200})})}});
    EXPECT_TRUE(repetida->at("venda").at("repetida"));
    EXPECT_EQ(loja.auditorias(),
              (std::vector<std::string>{
                  R"(diego desconto_autorizado {"desconto":1196,"operador":"bruno","subtotal":5980,"venda":1})",
                  R"(bruno venda_avulsa {"linhas":1,"valor":4200,"venda":2})"}));
}

// Takes one shift through refused movements, a withdrawal, a sale, its cancellation and the
// closing. The audit list at the end must hold only the three actions that succeeded and the
// closing's figures must balance.
TEST(VendaComandos, MovimentosFechamentoECancelamento) {
    Loja loja;
    struct Caso {
        Json movimento;
        std::string frase;
    };
    // The limits are tried one step beyond: 10000001 against a maximum of 10000000, 101 letters
    // against 100, and a withdrawal of 10001 from a drawer holding 10000. The last case is stopped
    // by the reader and so has its longer text.
    const Caso recusas[] = {
        {{{"tipo", "sangria"}, {"valor", 0}, {"motivo", ""}}, "O valor precisa ser maior que zero."},
        {{{"tipo", "suprimento"}, {"valor", 10'000'001}, {"motivo", ""}},
         "O valor passou do máximo aceito. Confira o que foi digitado."},
        {{{"tipo", "suprimento"}, {"valor", 1}, {"motivo", std::string(101, 'x')}},
         "O motivo pode ter no máximo 100 letras."},
        {{{"tipo", "sangria"}, {"valor", 10001}, {"motivo", ""}},
         "O valor é maior do que o disponível na gaveta. Confira o que foi digitado ou chame o gerente."},
        {{{"tipo", "saque"}, {"valor", 1}, {"motivo", ""}},
         "invalid args `movimento` for command `caixa_movimentar`: unknown variant `saque`, expected `sangria` or "
         "`suprimento`"},
    };
    for (const auto& c : recusas) EXPECT_EQ(frase(loja.chamar("caixa_movimentar", {{"movimento", c.movimento}})), c.frase);
    // Taking out exactly what the drawer holds is allowed. The reason is stored trimmed, as
    // "banco" in the audit below.
    EXPECT_EQ(loja.texto("caixa_movimentar", {{"movimento", {{"tipo", "sangria"}, {"valor", 10000}, {"motivo", "  banco  "}}}}),
              "null");

    const auto relogio = loja.variacao("7891000100110");
    auto venda = loja.vender("venda-0001", Json::array({Json::array({relogio, 1})}), R"([["dinheiro",12990]])");
    const auto n = venda->at("venda").at("numero");
    // Spaces at the ends of the reason are dropped but the double space inside it stays, as the
    // audit text below shows.
    const Json cancelar{{"numero", n}, {"motivo", "  cliente  desistiu "}, {"autorizacao", {{"login", "helena"}, {"senha", "x"}}}};
    EXPECT_EQ(frase(loja.chamar("caixa_cancelar", cancelar)), "Usuário ou senha incorretos.");
    Json curto = cancelar;
    // Trims to two letters, one short of the minimum, so the outer spaces don't count towards the
    // length.
    curto["motivo"] = " ok ";
    curto["autorizacao"]["senha"] = "444444";
    EXPECT_EQ(frase(loja.chamar("caixa_cancelar", curto)), "Explique o motivo do cancelamento (de 3 a 200 letras).");
    Json certo = cancelar;
    certo["autorizacao"]["senha"] = "444444";
    auto cancelada = loja.chamar("caixa_cancelar", certo);
    ASSERT_TRUE(cancelada) << cancelada.error();
    EXPECT_TRUE(cancelada->at("cancelada"));

    EXPECT_EQ(frase(loja.chamar("caixa_fechar", {{"contado", -1}})), "O fundo de troco não pode ser negativo.");
    auto fechamento = loja.chamar("caixa_fechar", {{"contado", 0}});
    ASSERT_TRUE(fechamento) << fechamento.error();
    // 10000 opening - 10000 withdrawn + 12990 sold - 12990 given back = 0.
    EXPECT_EQ(fechamento->at("esperado"), 0);
    // The cancellation is filed under the person whose password approved it, the other two under
    // the seller. The sale number comes from the answer, while the shift is 1 because this store
    // has opened only one.
    EXPECT_EQ(loja.auditorias(),
              (std::vector<std::string>{
                  R"(bruno caixa_movimento {"motivo":"banco","tipo":"sangria","valor":10000})",
                  R"(helena venda_cancelada {"motivo":"cliente  desistiu","operador":"bruno","total":12990,"venda":)" +
                      n.dump() + "}",
                  R"(bruno caixa_fechado {"contado":0,"diferenca":0,"esperado":0,"turno":1})"}));
}

// A printer failure must not undo what was already registered: both the sale and the closing
// succeed and carry the problem in `aviso_impressao`.
TEST(VendaComandos, ImpressoraQueNaoRespondeViraAviso) {
    Loja loja;
    {
        // A network printer on a local port where nothing listens.
        auto c = loja.estado->banco.pool->emprestar();
        ASSERT_TRUE((*c)->executar(
            "INSERT OR REPLACE INTO config_impressora (computador, json) VALUES ('CAIXA-1', ?1)",
            std::string(R"({"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":9},"colunas":48,"pagina":"cp860",)"
                        R"("guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})")));
    }
    auto venda = loja.vender("venda-0001", Json::array(), R"([["dinheiro",5000]])",
                             {{"avulsos", Json::array({Json::array({"Ajuste de barra", 4200})})}});
    ASSERT_TRUE(venda) << venda.error();
    // Only the presence of a warning is checked, not its wording. With no printer configured, the
    // same field is null in AuditoriasDaVendaNovaESoDela.
    EXPECT_TRUE(venda->at("aviso_impressao").is_string()) << venda->dump();
    // 10000 opening plus the 4200 sale; the 800 of change went back out of the 5000 received.
    auto fechamento = loja.chamar("caixa_fechar", {{"contado", 14200}});
    ASSERT_TRUE(fechamento) << fechamento.error();
    EXPECT_TRUE(fechamento->at("aviso_impressao").is_string()) << fechamento->dump();
    // The closing stands: the drawer is closed.
    EXPECT_EQ(frase(loja.chamar("caixa_fechar", {{"contado", 0}})), "O caixa já está fechado.");
}

TEST(VendaComandos, ComNfceLigadaALinhaAvulsaNaoSaiENadaSeGrava) {
    Loja loja;
    // Counts the rows directly, so the test sees what was stored and not just what the command
    // answered.
    auto contar = [&] {
        auto c = loja.estado->banco.pool->emprestar();
        auto st = (*c)->preparar("SELECT count(*) FROM vendas");
        (void)st->passo();
        return st->inteiro(0);
    };
    {
        auto c = loja.estado->banco.pool->emprestar();
        ASSERT_TRUE((*c)->executar("INSERT OR REPLACE INTO config_fiscal (id, emitente, nfce_ativa, atualizado_por) "
                                   "VALUES (1, '{}', 1, 'helena')"));
    }
    const Json avulsos{{"avulsos", Json::array({Json::array({"Ajuste de barra", 4200})})}};
    EXPECT_EQ(frase(loja.vender("venda-0001", Json::array(), R"([["dinheiro",5000]])", avulsos)),
              "Com a NFC-e ligada, a venda avulsa não sai: cadastre o produto para emitir a nota.");
    // Zero rows shows that the refusal stored nothing, and also that the demonstration store
    // starts without sales.
    EXPECT_EQ(contar(), 0);
    {
        auto c = loja.estado->banco.pool->emprestar();
        ASSERT_TRUE((*c)->executar("UPDATE config_fiscal SET nfce_ativa = 0"));
    }
    // The same key and request succeed once the fiscal note is off, so only that setting caused
    // the refusal.
    ASSERT_TRUE(loja.vender("venda-0001", Json::array(), R"([["dinheiro",5000]])", avulsos));
    EXPECT_EQ(contar(), 1);
}
