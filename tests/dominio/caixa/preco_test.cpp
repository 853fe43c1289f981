/*
 * Checks how precificar_itens chooses among the full price, percentage promotions, wholesale, a
 * quoted price and free pieces, and how the chosen price is labelled. Most cases build order lines
 * with linha and go through precificar, which checks rules common to the resulting items and
 * reduces them to the unit price and label that the table compares. Tests that need the whole
 * item, the costs or a refusal call precificar_itens directly.
 */
#include "dominio/caixa/preco.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// The code is derived from the variant id and the cost is fixed at 1200, so a case only spells out
// what affects its price.
LinhaPedida linha(std::int64_t variacao, std::int64_t produto, Dinheiro preco, std::int64_t quantidade,
                  std::string cor = "") {
    return LinhaPedida{.linha = {.variacao_id = variacao, .produto_id = produto, .descricao = "Camisa",
                                 .tamanho = "M", .cor = std::move(cor), .codigo = "C" + std::to_string(variacao),
                                 .preco = preco, .custo = 1200},
                       .quantidade = quantidade};
}

struct Linha {
    Dinheiro unitario;
    std::optional<std::string> promocao;
};

struct Resultado {
    std::vector<Linha> linhas;
    // The value of free pieces is kept apart from the lines, whose unit prices stay whole: 7
    // pieces at 5000 under take 3, pay 2 give 2 free pieces, so 10000 here.
    Dinheiro leve_pague;
};

// Adds a failure and returns an empty result when pricing is refused; the caller's size check then
// stops before it indexes the missing lines. The default quote number 42 is the one that appears
// in the expected labels.
Resultado precificar(std::vector<LinhaPedida> linhas, std::unordered_map<std::int64_t, RegrasDoProduto> regras,
                     std::unordered_map<std::int64_t, Dinheiro> orcamento = {},
                     std::optional<std::int64_t> orcamento_id = 42) {
    auto r = precificar_itens(linhas, regras, orcamento, orcamento_id);
    EXPECT_TRUE(r) << (r ? "" : mensagem(r.error()));
    if (!r) return {};
    Resultado saida{{}, r->leve_pague};
    for (const auto& i : r->itens) {
        EXPECT_EQ(i.total, i.preco_unitario * i.quantidade);
        // The full price is reported just when the unit price fell below it. The 5000 is written
        // in here, so lines sent through this helper need that list price.
        EXPECT_EQ(i.preco_cheio.has_value(), i.preco_unitario < 5000 && i.codigo != "C9") << i.codigo;
        saida.linhas.push_back({i.preco_unitario, i.promocao});
    }
    return saida;
}

const PromocaoDoItem leve3pague2{"Leve mais", PromocaoLevePague{3, 2}};
// Percentages are in hundredths of a percent: 2000 is 20%, which takes 5000 down to 4000.
const PromocaoDoItem vinte{"Outono", PromocaoPercentual{2000}};

TEST(PrecificarItens, MelhorPrecoPorProduto) {
    struct Caso {
        const char* nome;
        std::vector<LinhaPedida> linhas;
        RegrasDoProduto regras;
        std::unordered_map<std::int64_t, Dinheiro> orcamento;
        std::vector<Linha> esperado;
        Dinheiro leve_pague;
    };
    const Atacado atacado5{4200, 5};
    // Offers are compared by what the whole product saves. In the first row free pieces save
    // 10000, against 7000 for 20% and 5600 for wholesale. In the last two rows 3 pieces span two
    // variants and one is free, worth 5000: a quote of 3000 on two pieces saves 4000 and loses,
    // while a quote of 2000 saves 6000 and wins. In the 95% row the price stops at 500 but the
    // label keeps the registered rate.
    const Caso casos[] = {
        {"leve-pague vence percentual e atacado", {linha(1, 1, 5000, 7)}, {{leve3pague2, vinte}, atacado5}, {},
         {{5000, std::nullopt}}, 10000},
        {"leve-pague para 2 peças não dá nada", {linha(1, 1, 5000, 2)}, {{leve3pague2}, std::nullopt}, {},
         {{5000, std::nullopt}}, 0},
        {"as cores do produto somam as peças", {linha(1, 1, 5000, 3, "Azul"), linha(2, 1, 5000, 3, "Preto")},
         {{leve3pague2}, std::nullopt}, {}, {{5000, std::nullopt}, {5000, std::nullopt}}, 10000},
        {"empate fica com a promoção de id menor",
         {linha(1, 1, 5000, 1)},
         {{{"Primeira", PromocaoPercentual{1000}}, {"Segunda", PromocaoPercentual{1000}}}, Atacado{4500, 1}},
         {},
         {{4500, "Primeira · 10% de desconto"}},
         0},
        {"atacado abaixo do mínimo não conta", {linha(1, 1, 5000, 4)}, {{}, atacado5}, {}, {{5000, std::nullopt}}, 0},
        {"atacado a partir do mínimo", {linha(1, 1, 5000, 5)}, {{}, atacado5}, {},
         {{4200, "Atacado a partir de 5 peças"}}, 0},
        {"atacado não abaixo do preço nunca conta", {linha(1, 1, 5000, 9)}, {{}, Atacado{5000, 2}}, {},
         {{5000, std::nullopt}}, 0},
        {"percentual acima de 90% vale 90%", {linha(1, 1, 5000, 1)}, {{{"Queima", PromocaoPercentual{9500}}}, std::nullopt},
         {}, {{500, "Queima · 95% de desconto"}}, 0},
        {"orçamento acima da promoção paga a promoção", {linha(1, 1, 5000, 1)}, {{vinte}, std::nullopt}, {{1, 4500}},
         {{4000, "Outono · 20% de desconto"}}, 0},
        {"orçamento abaixo da promoção paga o orçamento", {linha(1, 1, 5000, 1)}, {{vinte}, std::nullopt}, {{1, 3500}},
         {{3500, "Orçamento nº 42"}}, 0},
        {"leve-pague vence o orçamento e a peça cotada fica no preço do produto",
         {linha(1, 1, 5000, 2), linha(2, 1, 5000, 1)}, {{leve3pague2}, std::nullopt}, {{1, 3000}},
         {{5000, std::nullopt}, {5000, std::nullopt}}, 5000},
        {"orçamento vence o leve-pague e não há peça grátis",
         {linha(1, 1, 5000, 2), linha(2, 1, 5000, 1)}, {{leve3pague2}, std::nullopt}, {{1, 2000}},
         {{2000, "Orçamento nº 42"}, {5000, std::nullopt}}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rules are keyed by product 1, the product of every line in the table, so variants 1
        // and 2 share them.
        auto r = precificar(c.linhas, {{1, c.regras}}, c.orcamento);
        ASSERT_EQ(r.linhas.size(), c.esperado.size());
        for (std::size_t i = 0; i < c.esperado.size(); ++i) {
            EXPECT_EQ(r.linhas[i].unitario, c.esperado[i].unitario) << i;
            EXPECT_EQ(r.linhas[i].promocao, c.esperado[i].promocao) << i;
        }
        EXPECT_EQ(r.leve_pague, c.leve_pague);
    }
}

TEST(PrecificarItens, LinhaInteiraEmOrdemDoPedido) {
    auto a = linha(5, 2, 1999, 2);
    a.linha.garantia_meses = 3;
    auto b = linha(3, 1, 800, 1);
    b.linha.garantia_meses = 0;
    const std::vector<LinhaPedida> linhas{a, b};
    auto r = precificar_itens(linhas, {{2, {{{"Dia das mães", PromocaoPercentual{1250}}}, std::nullopt}}}, {}, std::nullopt);
    ASSERT_TRUE(r);
    // Items keep the order of the request, 5 before 3. The discount leaves 1749,125, priced as
    // 1749 and then multiplied by 2 for 3498. A warranty of 0 months comes out as no warranty, and
    // product 1, without rules, keeps its price.
    EXPECT_EQ(r->itens, (std::vector<ItemDaVenda>{
                            {5, "Camisa", "M", "C5", 2, 1749, 3498, 3, 1999, "Dia das mães · 12,5% de desconto"},
                            {3, "Camisa", "M", "C3", 1, 800, 800, std::nullopt, std::nullopt, std::nullopt}}));
    // Costs run parallel to the items and are per piece: the first line has quantity 2 and still
    // shows 1200.
    EXPECT_EQ(r->custos, (std::vector<Dinheiro>{1200, 1200}));
    EXPECT_EQ(r->leve_pague, 0);

    // Without a quote number the quoted price carries no label.
    auto cotado = precificar_itens(std::vector{linha(9, 7, 5000, 1)}, {}, {{9, 100}}, std::nullopt);
    ASSERT_TRUE(cotado);
    // The reduction stays visible through the full price even though there is no label to explain
    // it.
    EXPECT_EQ(cotado->itens[0].preco_cheio, 5000);
    EXPECT_EQ(cotado->itens[0].promocao, std::nullopt);
}

TEST(PrecificarItens, RotuloLongoCabeNaColuna) {
    auto r = precificar_itens(std::vector{linha(1, 1, 5000, 1)},
                              {{1, {{{std::string(38, 'y'), PromocaoPercentual{1255}}}, std::nullopt}}}, {}, 1);
    ASSERT_TRUE(r);
    // The label ends after 40 characters, which are 41 bytes because the middle dot takes two in
    // UTF-8. The cut must count characters, or it could split the dot.
    EXPECT_EQ(r->itens[0].promocao, std::string(38, 'y') + " ·");
}

TEST(PrecificarItens, Recusas) {
    auto sem_preco = precificar_itens(std::vector{linha(1, 1, 0, 1)}, {}, {}, std::nullopt);
    ASSERT_FALSE(sem_preco);
    EXPECT_EQ(mensagem(sem_preco.error()), "Camisa está sem preço no cadastro. Chame o gerente.");
    // Half the largest amount is a valid unit price, but three times it does not fit, so the line
    // total has to be checked before it is used.
    auto enorme = precificar_itens(std::vector{linha(1, 1, std::numeric_limits<Dinheiro>::max() / 2, 3)}, {}, {},
                                   std::nullopt);
    ASSERT_FALSE(enorme);
    EXPECT_EQ(mensagem(enorme.error()), "O valor ficou grande demais para ser calculado.");
}

}  // namespace
}  // namespace balcora::dominio
