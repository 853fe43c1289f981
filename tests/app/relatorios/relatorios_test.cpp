// The reports over a store small enough to compute by hand. The clock is the
// test's: 2025-03-15T13:15:00Z, 10:15 in São Paulo (TZ of the tests), so
// today is 2025-03-15 and yesterday 2025-03-14.
//
//   sale  local time          total  items (revenue after discount)           paid         seller
//   S1    03-14 23:30 (UTC 15th)  9000  Camisa M 3333 (2999, cost 2000),       dinheiro 10000 Ana 450
//                                         Vestido 6667 (6000, no cost)          change 1000
//   S2    03-14 09:00          5000  Camisa G 5000 (cost 2000)                 pix 5000     Bruno 500
//   S3    03-15 00:30          10000 Vestido 10000 (cost 4000)                 crediario    Ana 500
//   S4    03-15 09:00          5000  Camisa M 5000, cancelled                  dinheiro     Ana 250
//   S5    01-10 12:00          6000  Vestido, four instalments of 2000         crediario    none
// Instalments open: 01-05 (69 days late), 02-10 (33), 03-14 (1) of customer 1;
// 04-14 of customer 2 (its 03-15 one settled today with 500 off). Paid: 03-01
// on 03-14 with 40 fine and 10 interest. Exchanges today: 2999 of S1 (Ana,
// 150 back), 1000 of S2 (Bruno, 100 back). Bills: 10000 paid on 03-14, 20000
// due 04-14, 30000 due 04-15, 5000 due a year ago, 7000 cancelled.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "app/estado_base.hpp"
#include "dados/acesso.hpp"
#include "dados/relogio_banco.hpp"

namespace balcora::app {
namespace {

// Rows go straight into the tables, so no command checks them or works out their totals: amounts
// that depend on each other must be kept in step by hand. Categories 1 to 3 are not inserted, so
// the database must already have them. Commission rates are in hundredths of a percent: 500 is 5%,
// and 9000 * 500 / 10000 gives the 450 of the first sale. The sales come with no stock movements
// of their own, so the stock figures follow from the 'inicial' rows.
constexpr const char* LOJA = R"SQL(
INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES
    (1, 'Camisa', 1, 5000, 2000), (2, 'Vestido', 2, 10000, 4000), (3, 'Meia', 1, 1000, 300);
INSERT INTO produtos (id, descricao, categoria_id, preco, custo, ativo) VALUES (4, 'Boné velho', 3, 2000, 500, 0);
INSERT INTO variacoes (id, produto_id, tamanho, codigo, estoque_minimo) VALUES
    (1, 1, 'M', 'C-M', 2), (2, 1, 'G', 'C-G', 0), (3, 2, '', 'V', 0), (4, 3, 'U', 'M-U', 5), (5, 4, '', 'B', 0);
INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES
    (1, 'inicial', 2, 't'), (3, 'inicial', 5, 't'), (4, 'inicial', 3, 't'), (5, 'inicial', 10, 't');
INSERT INTO vendedores (id, codigo, nome, comissao) VALUES (1, 1, 'Ana', 500), (2, 2, 'Bruno', 1000);
INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Cliente Um', '11111111111'), (2, 'Cliente Dois', '22222222222');
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-2', 't', 0);
INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, subtotal, desconto, total, troco, comissao_taxa,
                    comissao, cliente_id, criada_em) VALUES
    (1, 'venda-0001', 1, 't', 1, 10000, 1000, 9000, 1000, 500, 450, NULL, '2025-03-15T02:30:00.000Z'),
    (2, 'venda-0002', 1, 't', 2, 5000, 0, 5000, 0, 1000, 500, NULL, '2025-03-14T12:00:00.000Z'),
    (3, 'venda-0003', 1, 't', 1, 10000, 0, 10000, 0, 500, 500, 2, '2025-03-15T03:30:00.000Z'),
    (4, 'venda-0004', 1, 't', 1, 5000, 0, 5000, 0, 500, 250, NULL, '2025-03-15T12:00:00.000Z'),
    (5, 'venda-0005', 1, 't', NULL, 6000, 0, 6000, 0, 0, 0, 1, '2025-01-10T15:00:00.000Z');
INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total,
                         custo_unitario) VALUES
    (1, 1, 1, 'Camisa', 'M', 'C-M', 1, 3333, 3333, 2000), (1, 2, 3, 'Vestido', '', 'V', 1, 6667, 6667, NULL),
    (2, 1, 2, 'Camisa', 'G', 'C-G', 1, 5000, 5000, 2000), (3, 1, 3, 'Vestido', '', 'V', 1, 10000, 10000, 4000),
    (4, 1, 1, 'Camisa', 'M', 'C-M', 1, 5000, 5000, 2000), (5, 1, 3, 'Vestido', '', 'V', 1, 6000, 6000, 4000);
INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES
    (1, 1, 'dinheiro', 10000), (2, 1, 'pix', 5000), (3, 1, 'crediario', 10000), (4, 1, 'dinheiro', 5000),
    (5, 1, 'crediario', 6000);
INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador, quando)
    VALUES (4, 1, 'cliente desistiu', 'dono', 't', '2025-03-15T12:30:00.000Z');
INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES
    (1, 5, 1, 1, '2025-01-05', 2000, 0), (2, 5, 1, 2, '2025-02-10', 2000, 0), (3, 5, 1, 3, '2025-03-01', 2000, 0),
    (4, 5, 1, 4, '2025-03-14', 2000, 0), (5, 3, 2, 1, '2025-03-15', 5000, 0), (6, 3, 2, 2, '2025-04-14', 5000, 0);
INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, desconto, usuario, quando)
    VALUES (3, 1, 'dinheiro', 2000, 40, 10, 2050, 0, 't', '2025-03-14T15:00:00.000Z'),
           (5, 1, 'pix', 5000, 0, 0, 5000, 500, 't', '2025-03-15T13:00:00.000Z');
INSERT INTO vales_troca (id, codigo, valor) VALUES (1, 'VT00000001', 2999), (2, 'VT00000002', 1000);
INSERT INTO trocas (venda_id, turno_id, operador, motivo, volta_estoque, valor, vendedor_id, comissao_estornada,
                    vale_id, criada_em) VALUES
    (1, 1, 't', 'outro', 0, 2999, 1, 150, 1, '2025-03-15T13:00:00.000Z'),
    (2, 1, 't', 'defeito', 0, 1000, 2, 100, 2, '2025-03-15T13:05:00.000Z');
INSERT INTO contas_pagar (descricao, vencimento, valor, criada_por, paga_em, pago_por, forma, cancelada_em,
                          cancelada_por) VALUES
    ('Aluguel', '2025-03-10', 10000, 't', '2025-03-14T18:00:00.000Z', 't', 'fora', NULL, NULL),
    ('Fornecedor A', '2025-04-14', 20000, 't', NULL, NULL, NULL, NULL, NULL),
    ('Fornecedor B', '2025-04-15', 30000, 't', NULL, NULL, NULL, NULL, NULL),
    ('Luz atrasada', '2024-03-01', 5000, 't', NULL, NULL, NULL, NULL, NULL),
    ('Engano', '2025-03-20', 7000, 't', NULL, NULL, NULL, '2025-03-01T10:00:00.000Z', 't');
)SQL";

// The sentence of a refusal; empty when the command answered.
std::string frase(const Resposta& r) { return r ? std::string() : r.error(); }

// Gives each test an empty store, a clock that stands still until the test moves it, and a user
// with the two permissions these commands ask for. Most tests then load rows by SQL and compare
// the whole JSON text of an answer, so the order of the keys and of the list entries counts as
// well as the values.
struct Relatorios : ::testing::Test {
    teste::AppTeste app;
    Relatorios() {
        usar_relogio_no_banco(app.relogio);
        app.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(1742044500));
        app.entrar({Permissao::ver_relatorios, Permissao::gerenciar_vendedores});
    }
    // The database clock is set through a free function and so outlives the fixture; it is cleared
    // here so that a later test does not run on this one's time.
    ~Relatorios() override { dados::definir_relogio_do_banco({}); }
    // Writes through a borrowed connection, past the commands and their permission checks.
    void sql(const std::string& texto) {
        auto c = app.estado->banco.pool->emprestar();
        ASSERT_TRUE(c);
        auto r = (*c)->executar_script(texto);
        ASSERT_TRUE(r) << r.error().depuracao();
    }
    // A refused command fails the test without stopping it and yields a null Json, so the
    // comparison that follows fails as well instead of reading a missing value.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = app.chamar(comando, std::move(args));
        EXPECT_TRUE(r) << comando << ": " << (r ? "" : r.error());
        return r.value_or(Json());
    }
};

// With no rows at all the sums come out as 0 rather than null, the lists are empty, and the
// average ticket is 0 although there are no sales to divide by.
TEST_F(Relatorios, PainelDeLojaNova) {
    EXPECT_EQ(app.texto("painel_dia"),
              R"({"hoje":"2025-03-15","vendas":0,"faturamento":0,"pecas":0,"ticket_medio":0,"ontem_ate_agora":0,)"
              R"("por_forma":[],"mais_vendidos":[],"crediario_vencido":0,"clientes_em_atraso":0,)"
              R"("estoque_em_alerta":0,"caixa_aberto":false})");
}

TEST_F(Relatorios, PainelDaLojaDeExemplo) {
    sql(LOJA);
    // Only S3 counts for today: S4 is cancelled, and S1 belongs to the 14th in local time. Today's
    // two exchanges do not lower the 10000. Overdue credit is the three unpaid instalments of 2000
    // of customer 1. The stock alert is 3: Camisa M stands at its minimum of 2, Meia has 3 against
    // a minimum of 5, and Camisa G has none. The open shift in the rows belongs to CAIXA-2, so
    // this computer's till shows as closed.
    EXPECT_EQ(app.texto("painel_dia"),
              R"({"hoje":"2025-03-15","vendas":1,"faturamento":10000,"pecas":1,"ticket_medio":10000,)"
              R"("ontem_ate_agora":5000,"por_forma":[{"forma":"crediario","valor":10000}],)"
              R"("mais_vendidos":[{"descricao":"Vestido","pecas":1,"receita":10000}],"crediario_vencido":6000,)"
              R"("clientes_em_atraso":1,"estoque_em_alerta":3,"caixa_aberto":false})");
    // Only this computer's shift counts.
    sql("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 't', 0)");
    EXPECT_EQ(ok("painel_dia")["caixa_aberto"], true);
    // Yesterday's sale of 09:00 counts up to now; at 08:59:59 it does not.
    app.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(1742039999));
    // S1, sold yesterday at 23:30, is later than either time tried here, so it stays out of the
    // sum in both cases.
    EXPECT_EQ(ok("painel_dia")["ontem_ate_agora"], 0);
    // 1742040000 is 12:00:00 UTC, the very second at which S2 was stamped one day before, so the
    // limit includes its own instant.
    app.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(1742040000));
    EXPECT_EQ(ok("painel_dia")["ontem_ate_agora"], 5000);
}

TEST_F(Relatorios, CincoMaisVendidosPorPecasEDepoisReceita) {
    // The recursive query makes products 1 to 6, and each gets one variation with the same id, so
    // the sale lines can name variations by product number.
    sql(R"SQL(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6)
INSERT INTO produtos (id, descricao, categoria_id, preco) SELECT i, 'P' || i, 1, 100 FROM n;
INSERT INTO variacoes (id, produto_id, codigo) SELECT id, id, 'c' || id FROM produtos;
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-2', 't', 0);
INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em)
    VALUES (1, 'venda-0001', 1, 't', 2300, 0, 2300, 0, '2025-03-15T12:00:00.000Z');
INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total)
    VALUES (1, 1, 1, 'P1', '', 'c1', 1, 100, 100), (1, 2, 2, 'P2', '', 'c2', 2, 100, 200),
           (1, 3, 3, 'P3', '', 'c3', 3, 100, 300), (1, 4, 4, 'P4', '', 'c4', 3, 200, 600),
           (1, 5, 5, 'P5', '', 'c5', 4, 100, 400), (1, 6, 6, 'P6', '', 'c6', 7, 100, 700);
)SQL");
    // P4 and P3 both sold 3 pieces, and P4 comes first with 600 against 300. P1, with a single
    // piece, is the sixth and falls off the list.
    EXPECT_EQ(ok("painel_dia")["mais_vendidos"].dump(),
              R"([{"descricao":"P6","pecas":7,"receita":700},{"descricao":"P5","pecas":4,"receita":400},)"
              R"({"descricao":"P4","pecas":3,"receita":600},{"descricao":"P3","pecas":3,"receita":300},)"
              R"({"descricao":"P2","pecas":2,"receita":200}])");
}

TEST_F(Relatorios, RelatorioDoPeriodo) {
    sql(LOJA);
    const auto r = ok("relatorio", Json{{"periodo", {{"de", "2025-03-14"}, {"ate", "2025-03-15"}}}});
    // Revenue is 9000 + 5000 + 10000 = 24000 over three sales, hence a ticket of 8000. Exchanges
    // show only in devolvido, 2999 + 1000, and are not taken off the revenue. The Vestido of S1
    // has no cost recorded, so it is left out of both receita_com_custo (2999 + 5000 + 10000) and
    // custo (2000 + 2000 + 4000); otherwise its 6000 would look like pure profit. Cash is 10000
    // received less 1000 of change. Days and hours are local.
    EXPECT_EQ(r["vendas"].dump(),
              R"({"vendas":3,"canceladas":1,"faturamento":24000,"descontos":1000,"pecas":4,"ticket_medio":8000,)"
              R"("devolvido":3999,"receita_com_custo":17999,"custo":8000,)"
              R"("por_dia":[{"dia":"2025-03-14","vendas":2,"total":14000},{"dia":"2025-03-15","vendas":1,"total":10000}],)"
              R"("por_hora":[{"hora":0,"vendas":1,"total":10000},{"hora":9,"vendas":1,"total":5000},)"
              R"({"hora":23,"vendas":1,"total":9000}],)"
              R"("por_forma":[{"forma":"crediario","valor":10000},{"forma":"dinheiro","valor":9000},)"
              R"({"forma":"pix","valor":5000}]})");
    // The discount of S1 is spread over its items with whole numbers: 3333 * 9000 / 10000 gives
    // 2999 and 6667 * 9000 / 10000 gives 6000, both rounded down. The two products therefore add
    // up to 23999, one less than the revenue of 24000. The cost of Vestido covers only the piece
    // that has one, and the returned Camisa still counts as sold.
    EXPECT_EQ(r["produtos"].dump(),
              R"([{"produto_id":2,"descricao":"Vestido","categoria":"Moda feminina","pecas":2,"receita":16000,)"
              R"("custo":4000,"classe":"A"},{"produto_id":1,"descricao":"Camisa","categoria":"Moda masculina",)"
              R"("pecas":2,"receita":7999,"custo":4000,"classe":"A"}])");
    EXPECT_EQ(r["categorias"].dump(),
              R"([{"categoria":"Moda feminina","pecas":2,"receita":16000},)"
              R"({"categoria":"Moda masculina","pecas":2,"receita":7999}])");
    // Vestido has a blank size, so its two pieces do not appear here.
    EXPECT_EQ(r["tamanhos"].dump(), R"([{"tamanho":"G","pecas":1},{"tamanho":"M","pecas":1}])");
    // Three unpaid instalments of 2000 fall one in each band, at 1, 33 and 69 days late. Received
    // is 2050, with its fine and interest, plus 5000 less the discount of 500, which makes 6550.
    EXPECT_EQ(r["crediario"].dump(),
              R"({"a_vencer":5000,"vencido_ate_30":2000,"vencido_31_a_60":2000,"vencido_mais_60":2000,)"
              R"("clientes_em_atraso":1,"recebido":6550,"encargos":50})");
    // The inactive product is left out, along with its 10 pieces: 2 + 5 + 3 = 10 remain. At cost
    // that is 2 * 2000 + 5 * 4000 + 3 * 300 = 24900, and at sale price 10000 + 50000 + 3000 =
    // 63000. Camisa G has no stock and no minimum, so it counts under zerados and not under
    // abaixo_minimo.
    EXPECT_EQ(r["estoque"].dump(),
              R"({"pecas":10,"valor_custo":24900,"valor_venda":63000,"abaixo_minimo":2,"zerados":1})");
    // Lists active products with stock and no valid sale in the period; a product that was never
    // sold has a null last sale.
    EXPECT_EQ(r["parados"].dump(),
              R"([{"produto_id":3,"descricao":"Meia","categoria":"Moda masculina","saldo":3,"valor_custo":900,)"
              R"("ultima_venda":null}])");

    // The 15th alone: only S3 (S1 is of the 14th by local time although stamped on the 15th in UTC).
    const auto dia = ok("relatorio", Json{{"periodo", {{"de", "2025-03-15"}, {"ate", "2025-03-15"}}}});
    EXPECT_EQ(dia["vendas"]["vendas"], 1);
    EXPECT_EQ(dia["vendas"]["canceladas"], 1);
    EXPECT_EQ(dia["vendas"]["por_forma"].dump(), R"([{"forma":"crediario","valor":10000}])");
    // Camisa sold only in the cancelled sale that day: it stands still, its last sale that cancelled one.
    EXPECT_EQ(dia["parados"][0]["descricao"], "Camisa");
    EXPECT_EQ(dia["parados"][0]["ultima_venda"], "2025-03-15");
}

// The amounts are powers of ten, so each sum tells which instalments fell into it: 110 is 10 +
// 100, the ones 1 and 30 days late. The period asked for is a day in 2020, which shows that the
// bands do not depend on it.
TEST_F(Relatorios, IdadesDoCrediarioContamDeHoje) {
    sql(R"SQL(
INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Cliente Um', '11111111111');
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-2', 't', 0);
INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, cliente_id, criada_em)
    VALUES (1, 'venda-0001', 1, 't', 6300, 0, 6300, 0, 1, '2024-12-01T15:00:00.000Z');
INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES
    (1, 1, 1, '2025-03-15', 1, 0), (1, 1, 2, '2025-03-14', 10, 0), (1, 1, 3, '2025-02-13', 100, 0),
    (1, 1, 4, '2025-02-12', 1000, 0), (1, 1, 5, '2025-01-14', 10000, 0), (1, 1, 6, '2025-01-13', 100000, 0);
)SQL");
    // Today 2025-03-15: due today is not late; 30 days late is the first band, 31 and 60 the second, 61 the third.
    EXPECT_EQ(ok("relatorio", Json{{"periodo", {{"de", "2020-01-01"}, {"ate", "2020-01-01"}}}})["crediario"].dump(),
              R"({"a_vencer":1,"vencido_ate_30":110,"vencido_31_a_60":11000,"vencido_mais_60":100000,)"
              R"("clientes_em_atraso":1,"recebido":0,"encargos":0})");
}

TEST_F(Relatorios, RecusasDoRelatorio) {
    struct Caso {
        Json periodo;
        const char* frase;
    };
    // The limit counts both end days: 2024 has 366 days, so a period that also takes in 2025-01-01
    // is 367 days long and is refused. 2024-02-30 has the right shape but does not exist, even in
    // a leap year.
    const Caso casos[] = {
        {{{"de", "2024-02-30"}, {"ate", "2024-03-01"}}, "Data inválida: use dia/mês/ano."},
        {{{"de", "2024-03-02"}, {"ate", "2024-03-01"}}, "A data inicial é depois da final."},
        {{{"de", "2024-01-01"}, {"ate", "2025-01-01"}}, "Escolha um período de até 366 dias."},
    };
    for (const auto& c : casos) {
        auto r = app.chamar("relatorio", Json{{"periodo", c.periodo}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.frase);
    }
    EXPECT_FALSE(app.chamar("relatorio", Json::object()));  // the reader refuses a missing period
    // The guard comes before the period.
    app.entrar({Permissao::vender});
    auto r = app.chamar("relatorio", Json{{"periodo", {{"de", "x"}, {"ate", "y"}}}});
    EXPECT_EQ(frase(r), "Seu usuário não tem permissão para esta ação.");
    EXPECT_EQ(frase(app.chamar("painel_dia")), "Seu usuário não tem permissão para esta ação.");
}

TEST_F(Relatorios, ComissoesDoPeriodo) {
    sql(LOJA);
    // Ana has S1 and S3, 450 + 500, less the 150 given back by the exchange, which makes 800; her
    // cancelled S4 adds nothing. Bruno has 500 - 100 = 400. The total stays gross, with the
    // returns beside it in devolvido.
    EXPECT_EQ(ok("comissoes", Json{{"de", "2025-03-14"}, {"ate", "2025-03-15"}}).dump(),
              R"([{"vendedor_id":1,"codigo":1,"nome":"Ana","vendas":2,"total":19000,"devolvido":2999,"comissao":800},)"
              R"({"vendedor_id":2,"codigo":2,"nome":"Bruno","vendas":1,"total":5000,"devolvido":1000,"comissao":400}])");
    // On the 15th Bruno has only the exchange of an earlier sale.
    EXPECT_EQ(ok("comissoes", Json{{"de", "2025-03-15"}, {"ate", "2025-03-15"}}).dump(),
              R"([{"vendedor_id":1,"codigo":1,"nome":"Ana","vendas":1,"total":10000,"devolvido":2999,"comissao":350},)"
              R"({"vendedor_id":2,"codigo":2,"nome":"Bruno","vendas":0,"total":0,"devolvido":1000,"comissao":-100}])");
    // The only sale of that day, S5, has no seller, so the list is empty rather than holding a
    // nameless line.
    EXPECT_EQ(ok("comissoes", Json{{"de", "2025-01-10"}, {"ate", "2025-01-10"}}), Json::array());
    // Here the two dates are the arguments themselves, not wrapped in a periodo as the report
    // takes them. An inverted period, slashes and a month without its leading zero all get the
    // same sentence.
    for (auto [de, ate] : {std::pair{"2025-03-16", "2025-03-15"}, {"2025/03/14", "2025/03/15"}, {"2025-3-14", "2025-03-15"}})
        EXPECT_EQ(frase(app.chamar("comissoes", Json{{"de", de}, {"ate", ate}})),
                  "Período inválido: confira as datas.");
    // A month 13 passes the shape check and reaches SQLite, which finds nothing.
    EXPECT_EQ(ok("comissoes", Json{{"de", "2025-13-01"}, {"ate", "2025-13-02"}}), Json::array());
}

TEST_F(Relatorios, FluxoDeCaixa) {
    EXPECT_EQ(ok("fluxo_caixa", Json{{"de", "2025-03-14"}, {"ate", "2025-03-15"}}).dump(),
              R"({"vendas_recebidas":0,"crediario_recebido":0,"contas_pagas":0,"saldo":0,"a_receber_30":0,"a_pagar_30":0})");
    sql(LOJA);
    // Sales bring in 9000 of cash net of change and 5000 of pix; the credit sale S3 counts only
    // when its instalments are paid, and the cancelled S4 not at all. The balance is 14000 + 6550
    // - 10000 = 10550. The rent was due on the 10th but counts on the 14th, when it was paid. The
    // 30 days end on 2025-04-14, with that day included, and overdue amounts are added: 5000 + 3 *
    // 2000 to receive, 20000 + 5000 to pay. The bill of 04-15 is one day too late, and the
    // cancelled one is ignored.
    EXPECT_EQ(ok("fluxo_caixa", Json{{"de", "2025-03-14"}, {"ate", "2025-03-15"}}).dump(),
              R"({"vendas_recebidas":14000,"crediario_recebido":6550,"contas_pagas":10000,"saldo":10550,)"
              R"("a_receber_30":11000,"a_pagar_30":25000})");
    // Without the 15th, the instalment settled that day drops out and only the 2050 received on
    // the 14th remains: the balance is 6050.
    EXPECT_EQ(ok("fluxo_caixa", Json{{"de", "2025-03-10"}, {"ate", "2025-03-14"}})["saldo"], 10000 + 5000 - 1000 + 2050 - 10000);
    // Unlike the commission command, this one checks the calendar and refuses 2025-02-30;
    // 1899-12-31 is a real date but is refused too.
    for (auto [de, ate] : {std::pair{"2025-03-16", "2025-03-15"}, {"2025-02-30", "2025-03-15"}, {"1899-12-31", "2025-03-15"}})
        EXPECT_EQ(frase(app.chamar("fluxo_caixa", Json{{"de", de}, {"ate", ate}})), "Período inválido.");
}

TEST_F(Relatorios, VendedoresCadastroEAuditoria) {
    // A null id, or none at all as in the next calls, creates a seller. Spaces at the ends of the
    // name are cut and runs of spaces inside it become one.
    auto ana = ok("vendedor_salvar", Json{{"id", nullptr}, {"dados", {{"nome", "  Ana   Paula "}, {"comissao", 500}, {"ativo", true}}}});
    EXPECT_EQ(ana.dump(), R"({"id":1,"codigo":1,"nome":"Ana Paula","comissao":500,"ativo":true})");
    // The same data may come as an array, read by position: name, commission, active.
    ok("vendedor_salvar", Json{{"dados", Json::array({"Bruno", 0, false})}});
    ok("vendedor_salvar", Json{{"dados", {{"nome", "Caio"}, {"comissao", 3000}, {"ativo", true}}}});
    // Saving with an existing id edits that seller, who keeps the code given at creation.
    EXPECT_EQ(ok("vendedor_salvar", Json{{"id", 1}, {"dados", {{"nome", "Ana"}, {"comissao", 0}, {"ativo", false}}}})["codigo"], 1);
    // Active sellers come before inactive ones, so Caio, the last one created, is first.
    EXPECT_EQ(app.texto("vendedores_listar"),
              R"([{"id":3,"codigo":3,"nome":"Caio","comissao":3000,"ativo":true},)"
              R"({"id":1,"codigo":1,"nome":"Ana","comissao":0,"ativo":false},)"
              R"({"id":2,"codigo":2,"nome":"Bruno","comissao":0,"ativo":false}])");
    // The newest audit row has to describe the edit of Ana, the last save made before this point,
    // so a save added in between would change what is expected here.
    auto ultima = dados::com_conexao(*app.estado->banco.pool, [](const dados::Conexao& c) {
        return dados::um<std::tuple<std::string, std::string, std::string>>(
            c, "SELECT usuario, acao, detalhe FROM auditoria ORDER BY id DESC LIMIT 1");
    });
    ASSERT_TRUE(ultima && *ultima);
    EXPECT_EQ(**ultima, std::make_tuple(std::string("ana"), std::string("vendedor_salvo"),
                                        std::string(R"({"ativo":false,"codigo":1,"comissao":0,"nome":"Ana"})")));

    struct Caso {
        Json args;
        const char* frase;
    };
    // These are well-formed requests refused by the command's own rules, each with its own
    // sentence. 3001 is one step above the ceiling, and the 3000 of Caio was accepted earlier.
    const Caso casos[] = {
        {{{"dados", {{"nome", "A"}, {"comissao", 0}, {"ativo", true}}}}, "Informe o nome do vendedor (de 2 a 60 letras)."},
        {{{"dados", {{"nome", "Ana/Bia"}, {"comissao", 0}, {"ativo", true}}}}, "O nome do vendedor tem caracteres que não são aceitos."},
        {{{"dados", {{"nome", "Ana"}, {"comissao", 3001}, {"ativo", true}}}}, "A comissão pode ser de no máximo 30%."},
        {{{"id", 77}, {"dados", {{"nome", "Ana"}, {"comissao", 0}, {"ativo", true}}}}, "Vendedor não encontrado. Atualize a tela."},
    };
    for (const auto& c : casos) EXPECT_EQ(frase(app.chamar("vendedor_salvar", c.args)), c.frase);
    // These fail earlier, while the arguments are being read: a negative commission, a fractional
    // one and a field that is not expected. Only part of the message is compared, since the rest
    // depends on the case.
    for (const Json& dados : {Json{{"nome", "Ana"}, {"comissao", -1}, {"ativo", true}},
                              Json{{"nome", "Ana"}, {"comissao", 2.5}, {"ativo", true}},
                              Json{{"nome", "Ana"}, {"comissao", 1}, {"ativo", true}, {"codigo", 4}}})
        EXPECT_NE(frase(app.chamar("vendedor_salvar", Json{{"dados", dados}})).find("invalid args `dados`"),
                  std::string::npos);
    EXPECT_EQ(ok("vendedores_listar").size(), 3u);  // nothing written by the refusals
}

}  // namespace
}  // namespace balcora::app
