// From a credit sale to a voucher spent in another sale, through the commands.
#include "app/clientes/apoio_clientes.hpp"

using balcora::app::Json;
using balcora::teste::cadastrar;
using balcora::teste::executar;
using balcora::teste::LojaClientes;
namespace dominio = balcora::dominio;

// The steps form one chain on a single LojaClientes and cannot be reordered. The sale creates the
// instalments, their ids feed the receipt and the settlement, the sale number leads to the
// exchange, and the code it returns pays for the last sale.
TEST(CrediarioDePonta, VendaParcelasAtrasoQuitacaoTrocaEVale) {
    LojaClientes l;
    const auto camisa = cadastrar(l.pool, "Camisa", 10000, {{"M", "Azul", "CAM-M", 5}})[0];
    const auto meia = cadastrar(l.pool, "Meia", 5000, {{"U", "", "MEIA", 5}})[0];

    // Payments need the explicit Json::array: in plain braces, a list of pairs that each start
    // with a string would turn into an object instead of an array of pairs.
    auto vendida = l.app.chamar("caixa_vender", {{"pedido", {{"chave", "venda-crediario"},
                                                             {"itens", Json::array({Json::array({camisa, 1})})},
                                                             {"pagamentos", Json::array({Json::array({"crediario", 10000})})},
                                                             {"cliente_id", 1},
                                                             {"parcelas", 3}}}});
    // ASSERT rather than EXPECT, because the next line dereferences the result, which is undefined
    // when the command was refused.
    ASSERT_TRUE(vendida) << vendida.error();
    const Json venda = (*vendida)["venda"];
    const std::int64_t numero = venda["numero"];
    // 10000 does not divide by 3: 3 × 3333 = 9999, and the unit left over goes to the first
    // instalment, so the three still add up to 10000.
    ASSERT_EQ(venda["parcelas"].size(), 3U);
    EXPECT_EQ(venda["parcelas"][0]["valor"], 3334);
    EXPECT_EQ(venda["parcelas"][1]["valor"], 3333);
    EXPECT_EQ(venda["parcelas"][2]["valor"], 3333);
    // The first instalment fell due ten days ago (the rows are otherwise never changed).
    executar(l.pool,
             "DROP TRIGGER crediario_parcelas_sem_update; "
             "UPDATE crediario_parcelas SET vencimento = date('now', 'localtime', '-10 days') WHERE numero = 1;");

    auto ficha = l.app.chamar("cliente_obter", {{"id", 1}});
    ASSERT_TRUE(ficha) << ficha.error();
    ASSERT_EQ((*ficha)["abertas"].size(), 3U);
    // Copied before any payment. The receipt and the settlement below take their ids from this
    // snapshot, not from a fresh reading.
    const Json primeira = (*ficha)["abertas"][0];
    EXPECT_EQ((*ficha)["em_aberto"], 10000);
    EXPECT_EQ((*ficha)["vencidas"], 1);
    // 3334 × 2 % = 66,68 → 66; (3334 × 10 × 100 + 150000) ÷ 300000 = 11.
    EXPECT_EQ(primeira["dias_atraso"], 10);
    EXPECT_EQ(primeira["multa"], 66);
    EXPECT_EQ(primeira["juros"], 11);
    // 3334 + 66 + 11: fine and interest are added to the instalment, while em_aberto above counts
    // only the 10000 of principal.
    EXPECT_EQ(primeira["total"], 3411);

    auto recebida = l.app.chamar("crediario_receber", {{"parcelaId", primeira["id"]}, {"forma", "dinheiro"}});
    ASSERT_TRUE(recebida) << recebida.error();
    EXPECT_EQ((*recebida)["cliente"], "Rita");
    EXPECT_EQ((*recebida)["cpf"], "***.982.247-**");
    EXPECT_EQ((*recebida)["parcela"]["total"], 3411);
    EXPECT_EQ((*recebida)["parcela"]["forma"], "dinheiro");
    // 10000 - 3334: only the instalment's own value leaves the balance, not the 77 of fine and
    // interest received with it.
    EXPECT_EQ((*recebida)["restante_em_aberto"], 6666);
    EXPECT_TRUE((*recebida)["aviso_impressao"].is_null());
    EXPECT_EQ(l.app.chamar("crediario_receber", {{"parcelaId", primeira["id"]}, {"forma", "pix"}}).error(),
              "Esta parcela já foi paga.");

    // The other two, not yet due, settled with 10 % off each; an id sent twice is paid once.
    const Json segunda = (*ficha)["abertas"][1]["id"], terceira = (*ficha)["abertas"][2]["id"];
    // The rate is in hundredths of a percent, so 1000 is 10 %. The ids go in reversed and with a
    // repeat, and the reply must still hold two instalments, starting with segunda.
    auto quitacao = l.app.chamar("crediario_quitar", {{"clienteId", 1},
                                                      {"parcelas", {terceira, segunda, terceira}},
                                                      {"forma", "pix"},
                                                      {"descontoTaxa", 1000}});
    ASSERT_TRUE(quitacao) << quitacao.error();
    EXPECT_EQ((*quitacao)["bruto"], 6666);
    // Each discount is rounded down by itself: 10 % of 3333 is 333,3 → 333, twice 666. That leaves
    // 3000 to pay for each instalment.
    EXPECT_EQ((*quitacao)["desconto"], 666);
    EXPECT_EQ((*quitacao)["pago"], 6000);
    EXPECT_EQ((*quitacao)["restante_em_aberto"], 0);
    ASSERT_EQ((*quitacao)["parcelas"].size(), 2U);
    EXPECT_EQ((*quitacao)["parcelas"][0]["id"], segunda);
    EXPECT_EQ((*quitacao)["parcelas"][0]["total"], 3000);
    // The stored total is the amount before the discount (3333), unlike the total in the reply
    // (3000). The late instalment had no discount, so its authoriser is NULL and shows as the last
    // dash of "3411-0--".
    EXPECT_EQ(l.um("SELECT group_concat(total || '-' || desconto || '-' || coalesce(desconto_autorizado_por, '-'), ' ') "
                   "FROM (SELECT * FROM crediario_pagamentos ORDER BY parcela_id)"),
              "3411-0-- 3333-333-ana 3333-333-ana");
    // Compared as exact text, so a change in key order breaks it too. The ids are those kept after
    // the repeat was dropped, in the same order as the reply.
    EXPECT_EQ(l.um("SELECT detalhe FROM auditoria WHERE acao = 'crediario_quitado'"),
              R"({"autorizado_por":"ana","bruto":6666,"cliente":1,"desconto":666,"forma":"pix","pago":6000,"parcelas":[)" +
                  segunda.dump() + "," + terceira.dump() + "]}");

    // The shirt comes back in another size: a voucher of what was paid, the piece back on the shelf.
    auto tela = l.app.chamar("troca_venda", {{"numero", numero}});
    ASSERT_TRUE(tela) << tela.error();
    EXPECT_EQ((*tela)["itens"][0]["trocado"], 0);
    auto troca = l.app.chamar("troca_registrar",
                              {{"pedido", {{"venda", numero},
                                           {"itens", {{{"item", 1}, {"quantidade", 1}}}},
                                           {"motivo", "tamanho_ou_cor"}}}});
    ASSERT_TRUE(troca) << troca.error();
    // The voucher is worth the price of the piece in the sale. The late charges and the settlement
    // discount do not change it, although 3411 + 6000 = 9411 was what came in.
    EXPECT_EQ((*troca)["valor"], 10000);
    EXPECT_EQ((*troca)["volta_estoque"], true);
    const std::string codigo = (*troca)["vale"];
    ASSERT_EQ(dominio::normalizar_codigo_vale(codigo), codigo);
    // 5 registered, 1 sold, 1 returned.
    EXPECT_EQ(l.um("SELECT saldo FROM estoque_saldos WHERE variacao_id = " + std::to_string(camisa)), "5");
    EXPECT_EQ(l.um("SELECT motivo FROM estoque_movimentos WHERE tipo = 'troca'"),
              "Troca da venda nº " + std::to_string(numero) + " (Tamanho ou cor)");

    // Typed in lower case with a dash and a space, the voucher pays half of a new sale.
    std::string digitado = "vt-" + codigo.substr(2, 4) + " " + codigo.substr(6);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first. A code such as VT00AB12CF becomes "vt-00ab 12cf".
    for (auto& ch : digitado) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto saldo = l.app.chamar("vale_consultar", {{"codigo", digitado}});
    ASSERT_TRUE(saldo) << saldo.error();
    EXPECT_EQ((*saldo)["saldo"], 10000);

    auto usada = l.app.chamar("caixa_vender", {{"pedido", {{"chave", "venda-com-vale"},
                                                           {"itens", Json::array({Json::array({meia, 1})})},
                                                           {"pagamentos", Json::array({Json::array({"vale_troca", 5000})})},
                                                           {"vale_troca", digitado}}}});
    ASSERT_TRUE(usada) << usada.error();
    // The sale was sent the typed form but answers with the normalised code.
    EXPECT_EQ((*usada)["venda"]["vale_troca"], codigo);
    saldo = l.app.chamar("vale_consultar", {{"codigo", codigo}});
    ASSERT_TRUE(saldo) << saldo.error();
    EXPECT_EQ((*saldo)["valor"], 10000);
    // Spending lowers only the balance, 10000 - 5000; valor keeps the amount the voucher was
    // issued for.
    EXPECT_EQ((*saldo)["saldo"], 5000);
}
