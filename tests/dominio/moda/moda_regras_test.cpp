// The rules of promotions, quotes, consignment loans and the cashback rule
// that need no database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dominio/moda/cashback.hpp"
#include "dominio/moda/condicional.hpp"
#include "dominio/moda/itens.hpp"
#include "dominio/moda/orcamentos.hpp"
#include "dominio/moda/promocoes.hpp"
#include "dominio/registro.hpp"

using namespace balcora::dominio;

namespace {

// Shared by the four refused pairs in the table below: too many taken, too few taken, nothing
// paid, and as many paid as taken.
const std::string LEVE_PAGUE =
    "No \"leve e pague\", leve de 2 a 20 peças e pague menos do que leva (pelo menos 1).";

// The default days form a valid January span, so a case that varies just the name or the rule
// can't be refused for its dates.
NovaPromocao promocao(std::string nome, RegraPromocao regra, std::string inicio = "2026-01-01",
                      std::string fim = "2026-01-31") {
    return {std::move(nome), regra, 7, std::nullopt, std::move(inicio), std::move(fim)};
}

// Folds both outcomes into one string, so a table row needs a single expected text. The "ok:"
// prefix keeps an accepted name apart from an error sentence, and what follows it is the name
// after cleaning, not the one passed in.
std::string resultado(const NovaPromocao& p) {
    auto v = validar_promocao(p);
    return v ? "ok:" + v->nome : v.error();
}

}  // namespace

// White space is trimmed and runs of it collapsed before the length is measured, so "  A  " counts
// as one letter and is refused. Length is in letters, not bytes: the accented name takes two bytes
// a letter in UTF-8 and still fits in 40. Both day limits are inclusive: a promotion may start and
// end on the same day, and 2026-01-01 to 2027-01-01, 365 days apart, is the longest accepted from
// that start.
TEST(Promocao, ValidacaoNaOrdemDasRegras) {
    // Rates are in hundredths of a percent, so 2000 is 20%. It is well inside 100 to 9000, which
    // leaves the name or the dates to decide the rows that use it.
    const RegraPromocao vinte = PromocaoPercentual{2000};
    const struct {
        NovaPromocao p;
        std::string esperado;
    } casos[] = {
        {promocao("  Verão \t  de   ofertas ", vinte), "ok:Verão de ofertas"},
        {promocao("  A  ", vinte), "Dê um nome à promoção (2 a 40 letras)."},
        {promocao(std::string(41, 'x'), vinte), "Dê um nome à promoção (2 a 40 letras)."},
        {promocao(std::string(20, 'x') + " " + std::string(19, 'y'), vinte),
         "ok:" + std::string(20, 'x') + " " + std::string(19, 'y')},
        {promocao("ÇÃÉÍÕÚçãéíõúÂÊÔâêôÀàÜüÇÃÉÍÕÚçãéíõúÂÊÔâ", vinte),
         "ok:ÇÃÉÍÕÚçãéíõúÂÊÔâêôÀàÜüÇÃÉÍÕÚçãéíõúÂÊÔâ"},
        {promocao("ok", PromocaoPercentual{99}), "O desconto da promoção vai de 1% a 90%."},
        {promocao("ok", PromocaoPercentual{100}), "ok:ok"},
        {promocao("ok", PromocaoPercentual{9000}), "ok:ok"},
        {promocao("ok", PromocaoPercentual{9001}), "O desconto da promoção vai de 1% a 90%."},
        {promocao("ok", PromocaoLevePague{2, 1}), "ok:ok"},
        {promocao("ok", PromocaoLevePague{20, 19}), "ok:ok"},
        {promocao("ok", PromocaoLevePague{21, 2}), LEVE_PAGUE},
        {promocao("ok", PromocaoLevePague{1, 1}), LEVE_PAGUE},
        {promocao("ok", PromocaoLevePague{3, 0}), LEVE_PAGUE},
        {promocao("ok", PromocaoLevePague{3, 3}), LEVE_PAGUE},
        // The name is checked before the rule, the rule before the days.
        {promocao("x", PromocaoPercentual{1}, "ruim"), "Dê um nome à promoção (2 a 40 letras)."},
        {promocao("ok", PromocaoPercentual{1}, "ruim"), "O desconto da promoção vai de 1% a 90%."},
        {promocao("ok", vinte, "2026-02-30"), "Datas da promoção inválidas."},
        {promocao("ok", vinte, "2026-01-01", "amanhã"), "Datas da promoção inválidas."},
        {promocao("ok", vinte, "2026-01-10", "2026-01-09"),
         "O fim da promoção não pode ser antes do início."},
        {promocao("ok", vinte, "2026-01-10", "2026-01-10"), "ok:ok"},
        {promocao("ok", vinte, "2026-01-01", "2027-01-01"), "ok:ok"},
        {promocao("ok", vinte, "2026-01-01", "2027-01-02"), "A promoção pode durar no máximo um ano."},
    };
    for (const auto& c : casos) EXPECT_EQ(resultado(c.p), c.esperado) << c.p.nome << " " << c.p.inicio;
}

// A take-and-pay rule is turned into the discount it amounts to, so it can be held against the
// same ceilings as a percentage. Taking 3 and paying 2 gives away one piece in three, 3333 or
// 33.33%; taking 20 and paying 1 gives 19/20, 9500. Paying for more than is taken, or taking none,
// yields 0 instead of a negative result or a division by zero.
TEST(Promocao, DescontoEquivalenteEFrases) {
    const struct {
        RegraPromocao regra;
        std::uint32_t p;
    } casos[] = {{PromocaoPercentual{1250}, 1250}, {PromocaoLevePague{3, 2}, 3333},
                 {PromocaoLevePague{2, 1}, 5000},  {PromocaoLevePague{20, 1}, 9500},
                 {PromocaoLevePague{5, 4}, 2000},  {PromocaoLevePague{2, 5}, 0},
                 {PromocaoLevePague{0, 0}, 0},     {PromocaoLevePague{4294967295U, 0}, 1}};
    for (const auto& c : casos) EXPECT_EQ(desconto_equivalente(c.regra), c.p);
    // Ties the conversion to the profile limits: 3333 is above what a manager may grant, so
    // changing that ceiling can break this line.
    EXPECT_GT(desconto_equivalente(PromocaoLevePague{3, 2}), teto_desconto(Perfil::gerente));
    // Whole percentages lose their decimals, while others keep two digits with the zero filled in:
    // 1205 is "12,05%", not "12,5%".
    EXPECT_EQ(texto_percentual_promocao(2000), "20%");
    EXPECT_EQ(texto_percentual_promocao(1250), "12,50%");
    EXPECT_EQ(texto_percentual_promocao(1205), "12,05%");
    // One hundredth of a percent over the limit is already too much, and the sentence shows both
    // rates in the short form checked above.
    EXPECT_EQ(frase_promocao_acima_do_limite(3001, 3000),
              "Promoção de 30,01% passa do seu limite de desconto (30%). Peça a senha do dono.");
}

// Reading doesn't depend on key order: "tipo" comes last in the rule here and still selects the
// variant. An unknown key inside the rule is ignored, whereas one at the top level is refused
// below. Writing the rule back puts "tipo" first and drops the ignored key.
TEST(Promocao, LeituraDoPedido) {
    auto lida = registro::ler<NovaPromocao>(nlohmann::ordered_json::parse(
        R"({"regra":{"pague":1,"extra":true,"leve":2,"tipo":"leve_pague"},"nome":"Dois por um",)"
        R"("categoria_id":3,"produto_id":null,"inicio":"2026-01-01","fim":"2026-01-02"})"));
    ASSERT_TRUE(lida) << lida.error();
    EXPECT_EQ(lida->regra, (RegraPromocao{PromocaoLevePague{2, 1}}));
    EXPECT_EQ(lida->categoria_id, 3);
    EXPECT_FALSE(lida->produto_id);
    EXPECT_EQ(registro::escrever(lida->regra).dump(), R"({"tipo":"leve_pague","leve":2,"pague":1})");
    // In turn: an unknown top-level key, a rule without "tipo", an unknown "tipo", a negative
    // percentage, and no "nome".
    for (const char* ruim : {
             R"({"nome":"x","regra":{"tipo":"percentual","percentual":100},"inicio":"a","fim":"b","cor":1})",
             R"({"nome":"x","regra":{"percentual":100},"inicio":"a","fim":"b"})",
             R"({"nome":"x","regra":{"tipo":"brinde"},"inicio":"a","fim":"b"})",
             R"({"nome":"x","regra":{"tipo":"percentual","percentual":-1},"inicio":"a","fim":"b"})",
             R"({"regra":{"tipo":"percentual","percentual":100},"inicio":"a","fim":"b"})",
         }) {
        EXPECT_FALSE(registro::ler<NovaPromocao>(nlohmann::ordered_json::parse(ruim))) << ruim;
    }
}

// Repeated ids are summed at the place of their first appearance. The sum is capped without an
// error, 600 + 600 becoming 999, but a single line asking for 1000 is refused.
TEST(PedidoDePecas, JuntaRepetidasELimita) {
    const std::vector<ItemPedido> itens{{5, 600}, {9, 1}, {5, 600}, {9, 2}};
    EXPECT_EQ(juntar_itens(itens), (std::vector<ItemPedido>{{5, 999}, {9, 3}}));
    // The bad quantity sits on the second line, so checking just the first one would not pass.
    for (std::int64_t q : {0, 1000, -1}) {
        const std::vector<ItemPedido> ruim{{5, 1}, {6, q}};
        EXPECT_EQ(juntar_itens(ruim).error(), "Quantidade inválida.") << q;
    }
}

// Every case starts from one valid quote and changes what it is about, so the sentence returned
// can be traced to that change.
TEST(Orcamento, ConferenciaAntesDoBanco) {
    auto frase = [](NovoOrcamento o) {
        auto r = conferir_orcamento(o);
        return r ? "ok:" + r->nome : r.error();
    };
    const NovoOrcamento base{std::nullopt, "  Ana   Paula ", 7, false, std::nullopt, {{1, 1}}};
    EXPECT_EQ(frase(base), "ok:Ana Paula");
    // Works on a copy of the base, which keeps one case's change from reaching the next.
    auto com = [&](auto mudar) {
        auto o = base;
        mudar(o);
        return frase(o);
    };
    EXPECT_EQ(com([](auto& o) { o.itens.clear(); }), "Leia as peças do orçamento.");
    EXPECT_EQ(com([](auto& o) { o.itens.assign(60, ItemPedido{1, 1}); }), "ok:Ana Paula");
    // The limit counts lines as sent: these 61 all ask for the same piece, and joining them first
    // would have left one.
    EXPECT_EQ(com([](auto& o) {
                  o.itens.assign(61, ItemPedido{1, 1});
              }),
              "Um orçamento tem no máximo 60 peças diferentes.");
    for (std::int64_t dias : {0, 31, -1})
        EXPECT_EQ(com([&](auto& o) { o.validade_dias = dias; }),
                  "A validade do orçamento vai de 1 a 30 dias.");
    EXPECT_EQ(com([](auto& o) { o.validade_dias = 30; }), "ok:Ana Paula");
    // Choosing a registered client doesn't lift the length limit on the name.
    EXPECT_EQ(com([](auto& o) {
                  o.nome = std::string(61, 'a');
                  o.cliente_id = 1;
              }),
              "O nome tem no máximo 60 letras.");
    // Trimmed, this name has one letter, too few to identify anyone when no client is chosen. Two
    // letters are enough, and with a client the name may be empty, as the next cases show.
    EXPECT_EQ(com([](auto& o) { o.nome = " a "; }),
              "Escolha o cliente ou escreva o nome de quem pediu o orçamento.");
    EXPECT_EQ(com([](auto& o) { o.nome = "ab"; }), "ok:ab");
    EXPECT_EQ(com([](auto& o) {
                  o.nome = "";
                  o.cliente_id = 1;
              }),
              "ok:");
    EXPECT_EQ(com([](auto& o) { o.itens = {{1, 1}, {2, 0}}; }), "Quantidade inválida.");

    // An item may come as a pair, [4,2], or as an object with named fields, and one list may mix
    // both. An absent "reservar" reads as false.
    auto lido = registro::ler<NovoOrcamento>(nlohmann::ordered_json::parse(
        R"({"validade_dias":3,"itens":[[4,2],{"variacao_id":5,"quantidade":1}]})"));
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_FALSE(lido->reservar);
    EXPECT_EQ(lido->itens, (std::vector<ItemPedido>{{4, 2}, {5, 1}}));
    // Unknown keys are refused both inside an item and at the top level, so a price sent by the
    // caller fails the reading instead of being dropped unnoticed.
    EXPECT_FALSE(registro::ler<NovoOrcamento>(nlohmann::ordered_json::parse(
        R"({"validade_dias":3,"itens":[{"variacao_id":5,"quantidade":1,"preco":10}]})")));
    EXPECT_FALSE(registro::ler<NovoOrcamento>(
        nlohmann::ordered_json::parse(R"({"validade_dias":3,"itens":[],"x":1})")));
}

TEST(Condicional, ConferenciaAntesDoBanco) {
    auto frase = [](NovoCondicional c) {
        auto r = conferir_condicional(c);
        return r ? "ok:" + r->observacao : r.error();
    };
    // The note is 301 characters long but one letter once trimmed. It passes only because the
    // 200-letter limit is applied after trimming.
    const NovoCondicional base{1, std::nullopt, 7, std::string(300, ' ') + "a", {{1, 1}}};
    EXPECT_EQ(frase(base), "ok:a");
    auto com = [&](auto mudar) {
        auto c = base;
        mudar(c);
        return frase(c);
    };
    EXPECT_EQ(com([](auto& c) { c.itens.clear(); }), "Leia as peças que o cliente vai levar.");
    // As with quotes, the count is of lines before repeated pieces are joined.
    EXPECT_EQ(com([](auto& c) {
                  c.itens.assign(61, ItemPedido{1, 1});
              }),
              "Um condicional leva no máximo 60 peças diferentes.");
    for (std::int64_t dias : {0, 31})
        EXPECT_EQ(com([&](auto& c) { c.prazo_dias = dias; }), "O prazo para devolver vai de 1 a 30 dias.");
    EXPECT_EQ(com([](auto& c) { c.observacao = std::string(201, 'o'); }),
              "A observação tem no máximo 200 letras.");
    EXPECT_EQ(com([](auto& c) { c.itens = {{1, 1000}}; }), "Quantidade inválida.");
}

// Both ends of each range are accepted: 0 to 2000, that is 0% to 20%, and 7 to 365 days. With both
// fields wrong, as in {2001, 6}, the percentage is reported first.
TEST(Cashback, FaixasDaRegra) {
    const struct {
        RegrasCashback r;
        std::string esperado;
    } casos[] = {{{2000, 365}, ""},
                 {{0, 7}, ""},
                 {{2001, 90}, "O cashback vai de 0% a 20%."},
                 {{2001, 6}, "O cashback vai de 0% a 20%."},
                 {{500, 6}, "A validade do cashback vai de 7 a 365 dias."},
                 {{500, 366}, "A validade do cashback vai de 7 a 365 dias."}};
    // The check returns an empty optional when the rule is good, so "" in the table stands for
    // acceptance.
    for (const auto& c : casos)
        EXPECT_EQ(conferir_regras_cashback(c.r).value_or(""), c.esperado)
            << c.r.percentual << " " << c.r.validade_dias;
    EXPECT_FALSE(registro::ler<RegrasCashback>(
        nlohmann::ordered_json::parse(R"({"percentual":1,"validade_dias":7,"extra":0})")));
}

#include "dominio/caixa/regras_venda.hpp"

// Credit is earned on money received, less the change. Store credit, exchange vouchers and
// cashback being spent earn nothing: at 5%, 8000 in cash beside 2000 on "crediario" gives 400, and
// 10000 in cash with 1000 of change gives 5% of 9000, 450. Debit and credit cards both count, so
// the held rate applies to 20000 and gives 4000.
TEST(Cashback, CreditoDaVenda) {
    using F = FormaPagamento;
    const struct {
        Taxa percentual;
        std::vector<Pagamento> pagamentos;
        Dinheiro troco;
        Dinheiro esperado;
    } casos[] = {
        {500, {{F::dinheiro, 8000}, {F::crediario, 2000}}, 0, 400},
        {500, {{F::dinheiro, 10000}}, 1000, 450},
        {500, {{F::vale_troca, 10000}}, 0, 0},
        {500, {{F::cashback, 300}, {F::pix, 1999}}, 0, 99},          // 99,95 rounded down
        {2500, {{F::debito, 10000}, {F::credito, 10000}}, 0, 4000},  // held to 20%
        {0, {{F::dinheiro, 10000}}, 0, 0},
    };
    for (const auto& c : casos) EXPECT_EQ(calcular_cashback(c.percentual, c.pagamentos, c.troco), c.esperado);
}
