// estoque_lancar, estoque_inventario and estoque_historico through the dispatcher.
#include <gtest/gtest.h>

#include "app/catalogo/apoio_catalogo.hpp"

using balcora::app::Json;
using balcora::teste::Catalogo;
using balcora::teste::frase;

namespace {

// "Camiseta" P (5 pieces) and M (0): variations 1 and 2.
struct Estoque : ::testing::Test {
    // The test framework builds a new fixture for each test, so ids and balances start over and no
    // test depends on another.
    Catalogo cat;
    void SetUp() override {
        Json p = {{"descricao", "Camiseta"}, {"categoria_id", 1}, {"preco", 1000}, {"custo", 0},
                  {"variacoes", {{{"tamanho", "P"}, {"estoque_inicial", 5}}, {{"tamanho", "M"}}}}};
        // A fatal failure here keeps the test body from running, so the tests can count on
        // variations 1 and 2.
        ASSERT_EQ(cat("produto_salvar", {{"produto", p}}), "1");
    }
    std::string lancar(Json lancamento) { return cat("estoque_lancar", {{"lancamento", std::move(lancamento)}}); }
    // Ordered by variation, so the first value is the P and the second the M.
    std::vector<std::string> saldos() { return cat.linhas("SELECT saldo FROM estoque_saldos ORDER BY variacao_id"); }
};

Json itens(std::initializer_list<std::pair<std::int64_t, std::int64_t>> linhas) {
    // Starting from an explicit array makes a call without lines an empty list; an untouched Json
    // value would be null.
    Json a = Json::array();
    for (auto [v, q] : linhas) a.push_back({{"variacao_id", v}, {"quantidade", q}});
    return a;
}

}  // namespace

TEST_F(Estoque, EntradaSemAsLinhasZeradasEAuditada) {
    // The zero line is dropped and two are recorded, leaving P with 5 + 2 = 7 and M with 3.
    EXPECT_EQ(lancar({{"tipo", "entrada"}, {"itens", itens({{1, 0}, {2, 3}, {1, 2}})}}), "2");
    EXPECT_EQ(lancar({{"tipo", "ajuste"}, {"motivo", " peça   avariada "}, {"itens", {{1, -7}}}}), "1");  // a line as [id, qty]
    // Taking 7 from 7 leaves exactly 0, which is allowed; only a balance below zero is refused.
    EXPECT_EQ(saldos(), (std::vector<std::string>{"0", "3"}));
    // The first record is the product created in SetUp and is skipped. The entry's items keep the
    // order they were sent in, without the zero line, and a reason left out is recorded as an
    // empty text.
    EXPECT_EQ(cat.auditorias(1),
              (std::vector<std::string>{
                  R"(estoque_lancado {"itens":[{"quantidade":3,"variacao_id":2},{"quantidade":2,"variacao_id":1}],"motivo":"","tipo":"entrada"})",
                  R"(estoque_lancado {"itens":[{"quantidade":-7,"variacao_id":1}],"motivo":"peça avariada","tipo":"ajuste"})"}));
}

TEST_F(Estoque, RecusasDoLancamento) {
    // Some cases break two rules to fix which one answers. In the third, "ab" comes with quantity
    // 0 and the quantity is named first. In the fourth, the no-break space is trimmed like any
    // other, leaving one letter, too short for a reason.
    const std::pair<Json, std::string> casos[] = {
        {{{"tipo", "entrada"}, {"itens", itens({{1, 0}, {2, 0}})}}, "Informe a quantidade de pelo menos uma variação."},
        {{{"tipo", "entrada"}, {"itens", itens({{1, 2}, {1, 3}, {2, -1}})}},
         "Na entrada, a quantidade precisa ser maior que zero."},
        {{{"tipo", "ajuste"}, {"motivo", "ab"}, {"itens", itens({{1, 0}})}},
         "No ajuste, use quantidade positiva para somar e negativa para tirar (diferente de zero)."},
        {{{"tipo", "ajuste"}, {"motivo", " a\u00a0 "}, {"itens", itens({{1, 1}})}},
         "Explique o motivo do ajuste (ex.: peça avariada, correção de contagem)."},
        {{{"tipo", "ajuste"}, {"motivo", "quebra"}, {"itens", itens({{1, -6}})}},
         "O ajuste deixaria Camiseta (P) com estoque negativo: o saldo atual é 5."},
        {{{"tipo", "entrada"}, {"itens", itens({{1, 1}, {2, 1}, {3, 1}})}},
         "Uma das variações não foi encontrada. Atualize a tela."},
        {{{"tipo", "entrada"}, {"motivo", "x\u0007"}, {"itens", itens({{1, 1}})}},
         "O motivo pode ter no máximo 200 caracteres, sem caracteres especiais de controle."},
    };
    for (const auto& [l, resposta] : casos) EXPECT_EQ(lancar(l), frase(resposta)) << l.dump();
    // The entry with the unknown variation 3 also had good lines for 1 and 2. The untouched
    // balances show that a launch is recorded whole or not at all.
    EXPECT_EQ(saldos(), (std::vector<std::string>{"5", "0"}));
    EXPECT_EQ(cat.auditorias(1), std::vector<std::string>{});
    // The reader's refusals come before the guard and name the argument.
    const std::string inicio = "invalid args `lancamento` for command `estoque_lancar`: ";
    EXPECT_EQ(lancar({{"tipo", "sangria"}, {"itens", Json::array()}}),
              frase(inicio + "unknown variant `sangria`, expected `entrada` or `ajuste`"));
    // A reason may be left out, as in the first case above, but it may not be null.
    EXPECT_EQ(lancar({{"tipo", "entrada"}, {"motivo", nullptr}, {"itens", Json::array()}}),
              frase(inicio + "invalid type: null, expected a string"));
    EXPECT_EQ(lancar({{"tipo", "entrada"}, {"itens", {{{"variacao_id", 1}, {"quantidade", 1}, {"lote", 2}}}}}),
              frase(inicio + "unknown field `lote`, expected `variacao_id` or `quantidade`"));
}

TEST_F(Estoque, InventarioEHistorico) {
    // P goes from 5 to 3 and M from 0 to 4. `sobras` and `faltas` count pieces, 4 and 2, while
    // `conferidas` and `ajustadas` count variations.
    auto r = cat("estoque_inventario",
                 {{"inventario", {{"observacao", " fim  de mês "},
                                  {"contagens", {{{"variacao_id", 1}, {"contado", 3}}, {{"variacao_id", 2}, {"contado", 4}},
                                                 }}}}});
    EXPECT_EQ(r, R"({"conferidas":2,"ajustadas":2,"sobras":4,"faltas":2})");
    // Counting the same 3 again adjusts nothing, yet it leaves its own audit record below. The
    // refused negative count leaves none.
    EXPECT_EQ(cat("estoque_inventario", {{"inventario", {{"contagens", {{{"variacao_id", 1}, {"contado", 3}}}}}}}),
              R"({"conferidas":1,"ajustadas":0,"sobras":0,"faltas":0})");
    EXPECT_EQ(cat("estoque_inventario", {{"inventario", {{"contagens", {{{"variacao_id", 1}, {"contado", -1}}}}}}}),
              frase("A contagem do inventário não pode ser negativa."));
    EXPECT_EQ(cat.auditorias(1),
              (std::vector<std::string>{
                  R"(inventario_gravado {"ajustadas":2,"conferidas":2,"faltas":2,"observacao":"fim de mês","sobras":4})",
                  R"(inventario_gravado {"ajustadas":0,"conferidas":1,"faltas":0,"observacao":"","sobras":0})"}));
    // An entry without a reason, so that the history has a row whose `motivo` is null.
    ASSERT_EQ(lancar({{"tipo", "entrada"}, {"itens", itens({{2, 1}})}}), "1");

    auto historico = Json::parse(cat("estoque_historico", {{"produtoId", 1}}));
    // The four are the opening 5 of P, the two inventory differences and this entry. M began
    // without stock and has no opening movement, and the repeated count added none.
    ASSERT_EQ(historico.size(), 4u);
    EXPECT_EQ(historico[0]["motivo"], nullptr);
    // The note is tidied and joined to a fixed prefix.
    EXPECT_EQ(historico[1]["motivo"], "Inventário: fim de mês");
    Json ultimo = historico[3];
    // The time changes from run to run, so it is taken out before the exact comparison.
    ultimo.erase("quando");
    EXPECT_EQ(ultimo.dump(), R"({"id":1,"produto_id":1,"produto":"Camiseta","tamanho":"P","cor":"","tipo":"inicial",)"
                             R"("quantidade":5,"motivo":"Estoque inicial no cadastro","usuario":"ana"})");
    std::vector<std::string> chaves;
    // The keys are collected in the order they were sent, which makes that order part of what is
    // tested.
    for (auto it = historico[0].begin(); it != historico[0].end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"id", "quando", "produto_id", "produto", "tamanho", "cor", "tipo",
                                                "quantidade", "motivo", "usuario"}));
    EXPECT_EQ(Json::parse(cat("estoque_historico")).size(), 4u);
    // A null product means no filter, the same as leaving the key out; an unknown product gives an
    // empty list, not an error.
    EXPECT_EQ(cat("estoque_historico", {{"produtoId", nullptr}}), cat("estoque_historico"));
    EXPECT_EQ(cat("estoque_historico", {{"produtoId", 77}}), "[]");
}
