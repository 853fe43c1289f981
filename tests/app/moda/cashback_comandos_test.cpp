// The cashback rule, a customer's balance, credits earned and spent at the
// till, and the month's birthdays.
#include <gtest/gtest.h>

#include "app/moda/moda_apoio.hpp"

using namespace balcora::app;
using balcora::teste::frase;
using balcora::teste::LojaModa;

namespace {

// Adds cashback shortcuts to the shop fixture. Every sale made through vender_caneca is one mug to
// customer 1, which keeps the credits on a single balance.
struct Cashback : LojaModa {
    std::int64_t caneca = variacao("7891000100141");  // 29,90
    Resposta saldo(std::int64_t cliente) { return chamar("cashback_saldo", {{"clienteId", cliente}}); }
    Resposta salvar(Json regras) { return chamar("cashback_regras_salvar", {{"regras", std::move(regras)}}); }
    // Returns the sale's number, which the tests also use as venda_id in SQL. A refused sale is
    // reported but does not stop the test; it returns 0.
    std::int64_t vender_caneca(const std::string& chave, const std::string& pagamentos,
                               Json autorizacao = nullptr) {
        auto v = vender(chave, Json::array({Json::array({caneca, 1})}), pagamentos, {{"cliente_id", 1}},
                        autorizacao);
        EXPECT_TRUE(v) << v.error();
        return v ? v->at("venda").at("numero").get<std::int64_t>() : 0;
    }
};

}  // namespace

TEST(Cashback, RegraGravadaEAuditada) {
    Cashback loja;
    // Before any rule is saved the percentage is 0, so sales earn nothing.
    EXPECT_EQ(loja.chamar("cashback_regras_obter")->dump(), R"({"percentual":0,"validade_dias":90})");
    // Percentages are in hundredths of a percent, so 2001 is just over 20%. The first case also
    // has a validity of 6, below the minimum of 7, and shows that the percentage is checked first.
    const std::pair<Json, std::string> recusas[] = {
        {{{"percentual", 2001}, {"validade_dias", 6}}, "O cashback vai de 0% a 20%."},
        {{{"percentual", 500}, {"validade_dias", 366}}, "A validade do cashback vai de 7 a 365 dias."},
    };
    for (const auto& [r, esperado] : recusas) EXPECT_EQ(frase(loja.salvar(r)), esperado);
    // Both values are within range, so the extra key alone causes the refusal.
    EXPECT_NE(
        frase(loja.salvar({{"percentual", 1}, {"validade_dias", 7}, {"x", 1}})).find("unknown field `x`"),
        std::string::npos);
    // Both upper limits are themselves accepted: 2000 is exactly 20%, and 365 days is the longest
    // validity.
    EXPECT_EQ(frase(loja.salvar({{"percentual", 2000}, {"validade_dias", 365}})), "aceita: null");
    EXPECT_EQ(loja.chamar("cashback_regras_obter")->dump(), R"({"percentual":2000,"validade_dias":365})");
    // The audit row keeps the signed-in user together with the new rule exactly as the query above
    // returns it.
    EXPECT_EQ(loja.valor("SELECT usuario || ' ' || detalhe FROM auditoria WHERE acao = 'cashback_regras'"),
              R"(bruno {"percentual":2000,"validade_dias":365})");
}

TEST(Cashback, GanhoNumaVendaEGastoNaSeguinteComOGerente) {
    Cashback loja;
    loja.abrir_caixa();
    // Three earlier sales earned nothing; their credits are written here with chosen expiries.
    const auto a = loja.vender_caneca("antiga-1", R"([["dinheiro",2990]])");
    const auto b = loja.vender_caneca("antiga-2", R"([["dinheiro",2990]])");
    const auto c = loja.vender_caneca("antiga-3", R"([["dinheiro",2990]])");
    // With an empty table, the three rows inserted next take ids 1, 2 and 3, which the later
    // checks rely on.
    EXPECT_EQ(loja.valor("SELECT count(*) FROM cashback_creditos"), "0");
    // Writes an unspent credit, with restante equal to valor, expiring the given number of days
    // from today; a negative number puts it in the past.
    auto credito = [&](std::int64_t venda, int valor, int dias) {
        loja.executar(
            "INSERT INTO cashback_creditos (cliente_id, venda_id, valor, restante, vence_em) VALUES (1, " +
            std::to_string(venda) + ", " + std::to_string(valor) + ", " + std::to_string(valor) + ", '" +
            loja.dia(dias) + "')");
    };
    credito(a, 500, -1);  // expired yesterday
    credito(b, 1000, 10);
    credito(c, 300, 0);  // still usable today
    // 1000 + 300 = 1300: the expired 500 is left out, while the credit expiring today counts and
    // sets the next expiry.
    EXPECT_EQ(loja.saldo(1)->dump(), "{\"saldo\":1300,\"proximo_vencimento\":\"" + loja.dia() + "\"}");
    // An unknown customer reads as an empty balance with no expiry, not as an error.
    EXPECT_EQ(loja.saldo(99)->dump(), R"({"saldo":0,"proximo_vencimento":null})");

    ASSERT_TRUE(loja.salvar({{"percentual", 500}, {"validade_dias", 30}}));
    // Spending 5,00 takes today's credit first, then the later one; what is paid with cashback earns nothing.
    const auto gasto = loja.vender_caneca("gasta-1", R"([["cashback",500],["dinheiro",2500]])",
                                          Json{{"login", "diego"}, {"senha", "3333"}});
    // The 500 is split by expiry, not by id: 300 empties credit 3, then 200 brings credit 2 from
    // 1000 down to 800. Expired credit 1 keeps its 500 untouched, and credit 4 is what this sale
    // earned.
    EXPECT_EQ(loja.linhas("SELECT id || ':' || restante FROM cashback_creditos ORDER BY id"),
              (std::vector<std::string>{"1:500", "2:800", "3:0", "4:124"}));
    // One usage row per credit touched, adding up to the 500 paid with cashback.
    EXPECT_EQ(loja.linhas("SELECT credito_id || ':' || valor FROM cashback_usos WHERE venda_id = " +
                          std::to_string(gasto) + " ORDER BY credito_id"),
              (std::vector<std::string>{"2:200", "3:300"}));
    // (25,00 − 0,10 change) × 5% = 1,245, rounded down; it lasts 30 days from today.
    EXPECT_EQ(loja.valor("SELECT valor || ' ' || vence_em FROM cashback_creditos WHERE venda_id = " +
                         std::to_string(gasto)),
              "124 " + loja.dia(30));
    // 800 left on credit 2 plus 124 on credit 4 make 924; credit 2 expires first, in 10 days.
    EXPECT_EQ(loja.saldo(1)->dump(), "{\"saldo\":924,\"proximo_vencimento\":\"" + loja.dia(10) + "\"}");
    // The next sale spends what this one earned once the older credit is used up.
    const auto seguinte = loja.vender_caneca("gasta-2", R"([["cashback",850],["pix",2140]])",
                                             Json{{"login", "diego"}, {"senha", "3333"}});
    // 850 takes the remaining 800 of credit 2 and then 50 of credit 4, so one payment can cross
    // from an older credit to a newer one.
    EXPECT_EQ(loja.linhas("SELECT credito_id || ':' || valor FROM cashback_usos WHERE venda_id = " +
                          std::to_string(seguinte) + " ORDER BY credito_id"),
              (std::vector<std::string>{"2:800", "4:50"}));
    EXPECT_EQ(loja.saldo(1)->at("saldo"), 74 + 107);  // 1,24 − 0,50 left, and 5% of 21,40 earned now
}

TEST(Aniversariantes, DoMesPorDiaENome) {
    Cashback loja;
    // Customers 1 and 2 share a day. The inactive one was born on 1 December and would head the
    // list if not filtered out; the one without a date belongs to no month.
    loja.executar(
        "UPDATE clientes SET nascimento = '1990-12-05' WHERE id = 1;"
        "UPDATE clientes SET nascimento = '2000-12-05' WHERE id = 2;"
        "INSERT INTO clientes (nome, cpf, telefone, nascimento) VALUES ('Ana Bissexta', '11111111111', '', "
        "'1996-02-29');"
        "INSERT INTO clientes (nome, cpf, nascimento, ativo) VALUES ('Inativa', '22222222222', '1980-12-01', "
        "0);"
        "INSERT INTO clientes (nome, cpf) VALUES ('Sem data', '33333333333');");
    // The year comes from the shop's own date, so the expected ages stay right as time passes.
    // They are the difference between years, the age reached in the current year, whether or not
    // the birthday has come.
    const std::int64_t ano = std::stoll(loja.dia().substr(0, 4));
    auto dezembro = loja.chamar("aniversariantes", {{"mes", 12}});
    ASSERT_TRUE(dezembro) << dezembro.error();
    EXPECT_EQ(dezembro->dump(),
              "[{\"id\":1,\"nome\":\"Beatriz Moreira\",\"telefone\":\"19991234567\",\"dia\":5,\"idade\":" +
                  std::to_string(ano - 1990) +
                  ",\"saldo_cashback\":0},{\"id\":2,\"nome\":\"Carlos Eduardo Pires\",\"telefone\":"
                  "\"19987654321\",\"dia\":5,\"idade\":" +
                  std::to_string(ano - 2000) + ",\"saldo_cashback\":0}]");
    auto fevereiro = loja.chamar("aniversariantes", {{"mes", 2}});
    ASSERT_EQ(fevereiro->size(), 1U);
    // Someone born on 29 February is listed under day 29 whatever the current year, leap or not.
    EXPECT_EQ(fevereiro->at(0).at("dia"), 29);
    // 0 and 13 are the values just outside the valid months.
    for (int mes : {0, 13}) EXPECT_EQ(frase(loja.chamar("aniversariantes", {{"mes", mes}})), "Mês inválido.");
}
