/*
 * Registers sales through validar_venda and registrar_venda and checks both the returned sale and
 * the rows it leaves behind. The Caixa fixture provides an open shift, two products, and an active
 * and an inactive seller and customer. The tests cover cash with change, repeated keys, refusals,
 * instalments, commission, discounts, cashback, consignments and quotes. The sale key ties them
 * together: a key that is already stored returns the old sale, so each further sale in a test
 * needs a new key, while a refused sale leaves its key free.
 */
#include "dados/caixa/registro_venda.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;
using namespace balcora::dominio;
using balcora::teste::cadastrar;
using balcora::teste::executar;
using balcora::teste::linhas;
using F = FormaPagamento;

namespace {

// The products are registered by the member initialisers, so banco and pool must come before them.
// The constructor body then adds the shift and the people.
struct Caixa {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
    // Camiseta 5000 (P with 1 piece, M), Boné 10050.
    std::vector<std::int64_t> camiseta = cadastrar(pool, "Camiseta", 5000, {{"P", "", "CAM-P", 1}, {"M", "", "", 0}});
    std::vector<std::int64_t> bone = cadastrar(pool, "Boné", 10050, {{"", "", "", 0}});

    Caixa() {
        balcora::teste::em_transacao(pool, [](const Conexao& c) { return abrir_turno(c, "CAIXA 1", "ana", 0); });
        // Seller 2 and customer 2 are inactive on purpose, for the refusals. Carlos's commission
        // of 500 means 5%.
        executar(pool, R"(
            INSERT INTO vendedores (id, codigo, nome, comissao, ativo) VALUES (1, 1, 'Carlos', 500, 1), (2, 2, 'Duda', 0, 0);
            INSERT INTO clientes (id, nome, cpf, limite, ativo) VALUES (1, 'Rita', '52998224725', 100000, 1),
                                                                       (2, 'Zé', '11144477735', 100000, 0);)");
    }

    // The order must pass validar_venda first; the refusals that tests look for come from
    // registrar_venda, which gets the normalised order. The defaults are the owner's profile, no
    // authoriser and the computer with the open shift.
    Resultado<VendaCompleta> vender(PedidoVenda p, Perfil perfil = Perfil::dono,
                                    std::optional<Autorizador> autorizador = std::nullopt,
                                    std::string_view computador = "CAIXA 1") {
        auto normalizado = validar_venda(std::move(p));
        EXPECT_TRUE(normalizado) << mensagem(normalizado.error());
        return registrar_venda(pool, {computador, "ana", perfil, std::move(autorizador)}, *normalizado);
    }
    // The text is placed straight after FROM, so it may carry a WHERE clause as well as a table
    // name. The count comes back as text.
    std::string contar(const std::string& tabela) { return linhas(pool, "SELECT count(*) FROM " + tabela)[0]; }
};

// The default key is the same for every call. That suits tests with one stored sale, or those that
// repeat a key deliberately; a second new sale must pass its own.
PedidoVenda pedido(std::vector<ItemPedido> itens, std::vector<Pagamento> pagamentos, std::string chave = "venda-0001") {
    return PedidoVenda{.chave = std::move(chave), .itens = std::move(itens), .pagamentos = std::move(pagamentos)};
}

}  // namespace

TEST(RegistrarVenda, DinheiroComTrocoEChaveRepetida) {
    Caixa cx;
    // 2 × 5000 plus the loose line of 1500 is 11500, so 15000 in cash gives 3500 change. The loose
    // line counts in the subtotal but not in pecas.
    auto p = pedido({{cx.camiseta[0], 2}}, {{F::dinheiro, 15000}});
    // The extra spaces show the clean-up: ends are trimmed and inner runs become one space. Loose
    // lines come after the pieces, hence index 1 below.
    p.avulsos = {{"  Ajuste   de barra ", 1500}};
    auto venda = cx.vender(p);
    ASSERT_TRUE(venda) << venda.error().depuracao();
    EXPECT_EQ(venda->resumo, (ResumoDaVenda{.subtotal = 11500, .promocao = 0, .desconto = 0, .total = 11500,
                                            .pago = 15000, .troco = 3500, .pecas = 2}));
    ASSERT_EQ(venda->itens.size(), 2U);
    EXPECT_EQ(venda->itens[1].descricao, "Ajuste de barra");
    EXPECT_FALSE(venda->repetida);
    // The stock is never checked: 1 piece sold twice leaves -1.
    EXPECT_EQ(linhas(cx.pool, "SELECT saldo FROM estoque_saldos WHERE variacao_id = " + std::to_string(cx.camiseta[0])),
              std::vector<std::string>{"-1"});
    EXPECT_EQ(linhas(cx.pool, "SELECT motivo || ' ' || quantidade || ' ' || usuario FROM estoque_movimentos "
                              "WHERE tipo = 'venda'"),
              std::vector<std::string>{"Venda nº " + std::to_string(venda->numero) + " -2 ana"});

    // The same key, even with another content and the drawer closed, answers the stored sale.
    executar(cx.pool, "UPDATE turnos SET fechado_por = 'ana', fechado_em = 'x', contado = 0, esperado = 0");
    auto repetida = cx.vender(pedido({{cx.bone[0], 1}}, {{F::pix, 10050}}));
    ASSERT_TRUE(repetida) << repetida.error().depuracao();
    EXPECT_TRUE(repetida->repetida);
    // The flag is the one expected difference, so it is reset to let the two sales be compared as
    // a whole.
    repetida->repetida = false;
    EXPECT_EQ(*repetida, *venda);
    EXPECT_EQ(cx.contar("vendas"), "1");
    EXPECT_EQ(cx.contar("venda_pagamentos"), "1");
}

TEST(RegistrarVenda, RecusasNaoDeixamRastro) {
    Caixa cx;
    // Sets the limits that the cases exceed: a voucher worth 1000 and at most 6 instalments.
    executar(cx.pool, R"(
        INSERT INTO vales_troca (id, codigo, valor) VALUES (1, 'VT0000000A', 1000);
        UPDATE crediario_regras SET parcelas_max = 6;)");
    struct Caso {
        const char* nome;
        PedidoVenda pedido;
        const char* frase;
        Perfil perfil = Perfil::dono;
        std::string_view computador = "CAIXA 1";
    };
    // Starts from a sale that would be accepted, one piece of 5000 paid in cash, and lets the case
    // change it. The refusal can then be traced to that change.
    auto com = [&](auto mudar) {
        auto p = pedido({{cx.camiseta[1], 1}}, {{F::dinheiro, 5000}});
        mudar(p);
        return p;
    };
    // Several cases sit just past a limit. Pix of 5001 is one cent over the total, and a discount
    // of 501 on 5000 is 10.02% against the cashier's 10%. The first case leaves the order
    // untouched and fails only because CAIXA 2 has no open shift.
    const Caso casos[] = {
        {"caixa fechado neste computador", com([](PedidoVenda&) {}), "O caixa está fechado. Abra o caixa para vender.",
         Perfil::dono, "CAIXA 2"},
        {"vendedor desativado", com([](PedidoVenda& p) { p.vendedor_id = 2; }),
         "Vendedor não encontrado ou desativado. Escolha outro."},
        {"peça que não existe", com([](PedidoVenda& p) { p.itens = {{999, 1}}; }),
         "Uma das peças da venda não foi encontrada. Leia de novo."},
        {"falta receber", com([](PedidoVenda& p) { p.pagamentos = {{F::dinheiro, 4000}}; }), "Ainda falta receber R$ 10,00."},
        {"cartão acima do total", com([](PedidoVenda& p) { p.pagamentos = {{F::pix, 5001}}; }),
         "Pix e cartão não podem passar do total da venda (R$ 50,00). Só dinheiro tem troco."},
        {"desconto acima do teto do operador", com([](PedidoVenda& p) { p.desconto = DescontoValor{501}; }),
         "Desconto de 10,02% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono.",
         Perfil::operador},
        {"cliente que não existe", com([](PedidoVenda& p) { p.cliente_id = 9; }), "Cliente não encontrado. Escolha de novo."},
        {"crediário de cliente desativado",
         com([](PedidoVenda& p) {
             p.cliente_id = 2;
             p.parcelas = 2;
             p.pagamentos = {{F::crediario, 5000}};
         }),
         "Cliente desativado: não pode comprar no crediário."},
        {"parcelas acima das regras",
         com([](PedidoVenda& p) {
             p.cliente_id = 1;
             p.parcelas = 7;
             p.pagamentos = {{F::crediario, 5000}};
         }),
         "O número de parcelas pode ser de 1 a 6."},
        {"vale que não existe",
         com([](PedidoVenda& p) {
             // The code is well formed, so it passes validation and fails on the lookup.
             p.vale_troca = "VT0000000B";
             p.pagamentos = {{F::vale_troca, 500}, {F::dinheiro, 4500}};
         }),
         "Vale-troca VT0000000B não encontrado."},
        {"vale sem saldo",
         com([](PedidoVenda& p) {
             // Written in lower case with a hyphen, the code must still find VT0000000A, as the
             // message shows. 1001 is one cent more than the voucher holds.
             p.vale_troca = "vt-0000000a";
             p.pagamentos = {{F::vale_troca, 1001}, {F::dinheiro, 3999}};
         }),
         "O vale-troca VT0000000A tem saldo de R$ 10,00."},
        {"cashback sem saldo",
         com([](PedidoVenda& p) {
             p.cliente_id = 1;
             p.pagamentos = {{F::cashback, 100}, {F::dinheiro, 4900}};
         }),
         "O cliente tem R$ 0,00 de cashback."},
        {"condicional que não existe", com([](PedidoVenda& p) { p.condicional_id = 4; }),
         "Condicional nº 4 não encontrado."},
        {"orçamento que não existe", com([](PedidoVenda& p) { p.orcamento_id = 5; }), "Orçamento nº 5 não encontrado."},
    };
    // The cases share one database and one sale key. If a refused sale had been stored, the
    // following cases would get it back as a repeated sale instead of their own refusal.
    for (const auto& c : casos) {
        auto r = cx.vender(c.pedido, c.perfil, std::nullopt, c.computador);
        ASSERT_FALSE(r) << c.nome;
        EXPECT_EQ(r.error().mensagem(), c.frase) << c.nome;
    }
    // The order of checks does not matter here: whichever step refused, nothing may remain in
    // these tables. Stock movements are filtered by type so that others do not count.
    for (const char* tabela : {"vendas", "venda_itens", "venda_pagamentos", "crediario_parcelas", "vale_usos",
                               "cashback_creditos", "estoque_movimentos WHERE tipo = 'venda'"}) {
        EXPECT_EQ(cx.contar(tabela), "0") << tabela;
    }
}

TEST(RegistrarVenda, CrediarioComissaoEDescontoAutorizado) {
    Caixa cx;
    executar(cx.pool, "UPDATE crediario_regras SET juros_mora = 3, parcelas_max = 12");
    // 10050 with rate 500: (500 × 10050 + 5000) ÷ 10000 = 503. 10000 in 3 instalments: 3334 + 3333 + 3333.
    auto p = pedido({{cx.bone[0], 1}}, {{F::dinheiro, 50}, {F::crediario, 10000}});
    p.vendedor_id = 1;
    p.cliente_id = 1;
    p.parcelas = 3;
    auto venda = cx.vender(p);
    ASSERT_TRUE(venda) << venda.error().depuracao();
    EXPECT_EQ(venda->comissao, 503);
    EXPECT_EQ(venda->vendedor, "Carlos");
    ASSERT_EQ(venda->parcelas.size(), 3U);
    // The cent left over from the division goes to the first instalment, so the three add up to
    // exactly 10000.
    EXPECT_EQ(venda->parcelas[0].valor, 3334);
    EXPECT_EQ(venda->parcelas[2].valor, 3333);
    EXPECT_EQ(venda->juros_mora, 3);
    EXPECT_EQ(venda->desconto_autorizado_por, std::nullopt);

    // Open 10000 of a 100000 limit: 90000 available, so 90001 is refused.
    auto grande = pedido({{cx.camiseta[1], 19}}, {{F::crediario, 95000}}, "venda-0002");
    grande.cliente_id = 1;
    grande.parcelas = 1;
    // The price is read from the database when selling, so 19 pieces now cost 19 × 4737 = 90003.
    // The payment set on the next line replaces the 95000 worked out from the old price, and is 3
    // cents over the 90000 still available.
    executar(cx.pool, "UPDATE produtos SET preco = 4737 WHERE descricao = 'Camiseta'");
    grande.pagamentos = {{F::crediario, 90003}};
    EXPECT_EQ(cx.vender(grande).error().mensagem(),
              "Limite de crédito insuficiente: disponível R$ 900,00, compra de R$ 900,03.");

    // A cashier's 20% needs a manager; within the manager's 30% it is stored with the manager's login.
    auto desconto = pedido({{cx.camiseta[1], 1}}, {{F::dinheiro, 3790}}, "venda-0003");
    // 20% of 4737 is 947.4, taken as 947, which leaves the 3790 paid in cash.
    desconto.desconto = DescontoPercentual{2000};
    // The refusal stores nothing, so the same order with the same key can be sent again with an
    // authoriser.
    EXPECT_FALSE(cx.vender(desconto, Perfil::operador));
    auto autorizada =
        cx.vender(desconto, Perfil::operador, Autorizador{"gerente", Perfil::gerente, Permissao::desconto_alto});
    ASSERT_TRUE(autorizada) << autorizada.error().depuracao();
    EXPECT_EQ(autorizada->desconto_autorizado_por, "gerente");
    EXPECT_EQ(autorizada->resumo.desconto, 947);
}

TEST(RegistrarVenda, CashbackGastoNaOrdemDeVencimentoEGanho) {
    Caixa cx;
    // The closed shift and the three old sales exist so that the credits have sales to refer to.
    // The credits are deliberately not in order of expiry: number 2 expires today, number 1 in ten
    // days, and number 3 expired yesterday. Spending by id would take 500 from the first and 100
    // from the second, and the test would notice.
    executar(cx.pool, R"(
        UPDATE cashback_regras SET percentual = 500, validade_dias = 30;
        INSERT INTO turnos (id, computador, aberto_por, fundo, fechado_por, fechado_em, contado, esperado)
            VALUES (99, 'VELHO', 'ana', 0, 'ana', 'x', 0, 0);
        INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, cliente_id)
            VALUES (50, 'antiga-01', 99, 'ana', 1, 0, 1, 0, 1), (51, 'antiga-02', 99, 'ana', 1, 0, 1, 0, 1),
                   (52, 'antiga-03', 99, 'ana', 1, 0, 1, 0, 1);
        INSERT INTO cashback_creditos (id, cliente_id, venda_id, valor, restante, vence_em) VALUES
            (1, 1, 50, 500, 500, date('now', 'localtime', '+10 days')),
            (2, 1, 51, 300, 300, date('now', 'localtime')),
            (3, 1, 52, 900, 900, date('now', 'localtime', '-1 day'));)");
    // 10050: cashback 600 (300 from the credit expiring today, 300 from the next), cash 10000 with change 550.
    auto p = pedido({{cx.bone[0], 1}}, {{F::dinheiro, 10000}, {F::cashback, 600}});
    p.cliente_id = 1;
    auto venda = cx.vender(p);
    ASSERT_TRUE(venda) << venda.error().depuracao();
    EXPECT_EQ(venda->resumo.troco, 550);
    // A credit is still good on its last day, so number 2 is used up first and number 1 gives the
    // other 300. The expired number 3 keeps its 900. The id filter leaves out the credit earned by
    // this sale.
    EXPECT_EQ(linhas(cx.pool, "SELECT id || ':' || restante FROM cashback_creditos WHERE id <= 3 ORDER BY id"),
              (std::vector<std::string>{"1:200", "2:0", "3:900"}));
    EXPECT_EQ(linhas(cx.pool, "SELECT credito_id || ':' || valor FROM cashback_usos ORDER BY credito_id"),
              (std::vector<std::string>{"1:300", "2:300"}));
    // Earned on cash less change: (10000 − 550) × 5% = 472.
    EXPECT_EQ(venda->cashback_ganho, 472);
    EXPECT_EQ(venda->cashback_vence,
              linhas(cx.pool, "SELECT date('now', 'localtime', '+30 days')")[0]);
}

TEST(RegistrarVenda, AcertoDoCondicionalEOrcamento) {
    Caixa cx;
    const auto p = std::to_string(cx.camiseta[0]), m = std::to_string(cx.camiseta[1]);
    // Rita holds 3 pieces of P and 2 of M on consignment 1. Quote 1 offers 2 pieces of P at 4000
    // and is still valid; quote 2 expired long ago.
    executar(cx.pool, R"(
        INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2099-01-01', 'ana');
        INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) VALUES
            (1, )" + p + R"(, 3, 5000), (1, )" + m + R"(, 2, 5000);
        INSERT INTO orcamentos (id, validade, usuario) VALUES (1, '2099-01-01', 'ana'), (2, '2000-02-03', 'ana');
        INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) VALUES
            (1, )" + p + ", 2, 4000), (2, " + p + ", 1, 100);");

    // The three refusals that follow (a piece outside the consignment, too many pieces, no
    // customer named) must leave it open, or the settlement after them would fail.
    auto fora = pedido({{cx.bone[0], 1}}, {{F::dinheiro, 10050}}, "cond-0001");
    fora.condicional_id = 1;
    fora.cliente_id = 1;
    EXPECT_EQ(cx.vender(fora).error().mensagem(),
              "Esta venda é o acerto do condicional: só entram as peças que ficaram com o cliente.");
    auto demais = pedido({{cx.camiseta[1], 3}}, {{F::dinheiro, 15000}}, "cond-0002");
    demais.condicional_id = 1;
    demais.cliente_id = 1;
    EXPECT_EQ(cx.vender(demais).error().mensagem(), "Camiseta (M): o cliente está com 2 peça(s) deste condicional.");
    auto outro = pedido({{cx.camiseta[0], 1}}, {{F::dinheiro, 5000}}, "cond-0003");
    outro.condicional_id = 1;
    EXPECT_EQ(cx.vender(outro).error().mensagem(), "A venda do condicional nº 1 precisa ser no nome de Rita.");

    auto acerto = pedido({{cx.camiseta[0], 1}}, {{F::dinheiro, 5000}}, "cond-0004");
    acerto.condicional_id = 1;
    acerto.cliente_id = 1;
    auto venda = cx.vender(acerto);
    ASSERT_TRUE(venda) << venda.error().depuracao();
    // Selling 1 piece settles the whole consignment, and what was not sold is recorded as
    // returned: 3 − 1 = 2 of P and 2 − 0 = 2 of M.
    EXPECT_EQ(linhas(cx.pool, "SELECT devolvida FROM condicional_itens ORDER BY rowid"),
              (std::vector<std::string>{"2", "2"}));
    EXPECT_EQ(linhas(cx.pool, "SELECT venda_id || ' ' || fechado_por FROM condicionais"),
              std::vector<std::string>{std::to_string(venda->numero) + " ana"});
    // A new key is needed to reach the consignment check; the old one would just return the stored
    // sale.
    acerto.chave = "cond-0005";
    EXPECT_EQ(cx.vender(acerto).error().mensagem(), "O condicional nº 1 já foi acertado.");

    // The quote's price applies with the quoted quantity; the quote is closed as sold.
    auto orc = pedido({{cx.camiseta[0], 2}}, {{F::dinheiro, 8000}}, "orc-00001");
    orc.orcamento_id = 1;
    auto vendida = cx.vender(orc);
    ASSERT_TRUE(vendida) << vendida.error().depuracao();
    EXPECT_EQ(vendida->itens[0].preco_unitario, 4000);
    // The line names the quote in its promotion text, which records where the price came from.
    EXPECT_EQ(vendida->itens[0].promocao, "Orçamento nº 1");
    EXPECT_EQ(linhas(cx.pool, "SELECT situacao FROM orcamentos WHERE id = 1"), std::vector<std::string>{"vendido"});
    orc.chave = "orc-00002";
    EXPECT_EQ(cx.vender(orc).error().mensagem(), "O orçamento nº 1 já foi vendido ou cancelado.");
    // The order still asks for 2 pieces while quote 2 has 1, yet the answer is about the expiry,
    // so that is checked before the quantities. The stored date 2000-02-03 is shown day first.
    orc.orcamento_id = 2;
    orc.chave = "orc-00003";
    EXPECT_EQ(cx.vender(orc).error().mensagem(),
              "O orçamento nº 2 venceu em 03/02/2000: venda pelo preço do dia, sem o orçamento.");
}
