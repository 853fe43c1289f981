// Quotes through the dispatcher: the day's price, the reservation in the
// stock-out view, the sale that closes the quote, cancelling and the list.
#include <gtest/gtest.h>

#include "app/moda/moda_apoio.hpp"
#include "app/moda/recibos.hpp"
#include "dados/caixa/caixa_apoio.hpp"

using namespace balcora::app;
using balcora::teste::frase;
using balcora::teste::LojaModa;

namespace {

// Runs the quote commands against the demonstration store and checks both the JSON answers and the
// rows they leave behind. A test creates a quote, then sells it, cancels it, lists it or prints
// it, and reads the estoque_fora view to see what the reservation did. Each test builds its own
// store, which is why ids such as 1 and 4 can be written out. A till has to be opened before a
// sale, while creating and cancelling quotes is done without one.
struct Orcamentos : LojaModa {
    // The lookup goes through caixa_ler, so it needs a logged-in user. Member initialisers run
    // after the base constructor, which has already called entrar.
    std::int64_t caneca = variacao("7891000100141");   // 29,90
    std::int64_t relogio = variacao("7891000100110");  // 129,90
    // The imprimir flag travels beside the quote and not inside it, so the same quote JSON can be
    // sent with or without printing.
    Resposta criar(Json orcamento, bool imprimir = false) {
        return chamar("orcamento_criar", {{"orcamento", std::move(orcamento)}, {"imprimir", imprimir}});
    }
    // Joins three columns as quantity/em_condicional/reserved. A variation with no row in the view
    // gives "", which is how the tests see that nothing of it is out.
    std::string fora(std::int64_t v) {
        return valor(
            "SELECT quantidade || '/' || em_condicional || '/' || reservado FROM estoque_fora WHERE "
            "variacao_id = " +
            std::to_string(v));
    }
};

}  // namespace

// Follows one quote from creation to sale, with a promotion that is switched off in between to
// prove that the quoted price is the one charged.
TEST(Orcamento, ReservaEVendaDoOrcamento) {
    Orcamentos loja;
    // Opened for the sale near the end.
    loja.abrir_caixa();
    // A percentual of 1000 means 10%, so the mug goes from 2990 to 2691. The promotion starts and
    // ends today, so the quote must be priced by the local day to get it.
    loja.executar(
        "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) "
        "SELECT 'Caneca 10%', 'percentual', 1000, produto_id, date('now', 'localtime'), "
        "date('now', 'localtime'), 'ana' FROM variacoes WHERE id = " +
        std::to_string(loja.caneca));
    // Items come in both accepted shapes, a pair and an object. The mug appears twice with 600
    // each; the two entries merge into one line, and 1200 is held down to 999. The client id and a
    // different name are sent together to see which one wins.
    auto criado =
        loja.criar({{"cliente_id", 1},
                    {"nome", "Outro nome"},
                    {"validade_dias", 30},
                    {"reservar", true},
                    {"vendedor_id", 1},
                    {"itens", Json::array({Json::array({loja.relogio, 1}), Json::array({loja.caneca, 600}),
                                           Json{{"variacao_id", loja.caneca}, {"quantidade", 600}}})}},
                   true);
    ASSERT_TRUE(criado) << criado.error();
    EXPECT_TRUE(criado->at("aviso_impressao").is_null());  // the demonstration printer
    const auto& o = criado->at("orcamento");
    // The registered client's name replaces the one typed in the request.
    EXPECT_EQ(o.at("cliente"), "Beatriz Moreira");
    EXPECT_EQ(o.at("vendedor"), "Marina Souza");
    EXPECT_EQ(o.at("usuario"), "Bruno Carvalho");
    // Validity counts from the computer's local day, and 30 is the longest term accepted.
    EXPECT_EQ(o.at("validade"), loja.dia(30));
    EXPECT_EQ(o.at("situacao"), "aberto");
    // Items by description: the mug (with today's promotion) before the watch.
    EXPECT_EQ(
        o.at("itens").dump(),
        "[{\"variacao_id\":" + std::to_string(loja.caneca) +
            ",\"descricao\":\"Caneca porcelana 350 ml\",\"variacao\":\"Único\",\"codigo\":\"7891000100141\","
            "\"quantidade\":999,\"preco_unitario\":2691},{\"variacao_id\":" +
            std::to_string(loja.relogio) +
            ",\"descricao\":\"Relógio digital "
            "esportivo\",\"variacao\":\"Único\",\"codigo\":\"7891000100110\","
            "\"quantidade\":1,\"preco_unitario\":12990}]");
    // 999 × 2691 = 2688309, plus 12990 for the watch, gives 2701299 cents.
    EXPECT_EQ(o.at("total"), 999 * 2691 + 12990);
    // The typed name is not kept when a client id is given. The helper returns "" for NULL as well
    // as for empty text, so either would pass.
    EXPECT_EQ(loja.valor("SELECT nome FROM orcamentos"), "");
    // All 999 pieces are out because of the reservation and none because of em_condicional.
    EXPECT_EQ(loja.fora(loja.caneca), "999/0/999");
    // Creating a quote writes no audit record, unlike cancelling one.
    EXPECT_EQ(loja.valor("SELECT count(*) FROM auditoria WHERE acao LIKE 'orcamento%'"), "0");
    const auto id = o.at("id");
    // Reading the quote back must give the same text as the creation answer, key order included.
    EXPECT_EQ(loja.chamar("orcamento_obter", {{"id", id}})->dump(), o.dump());
    // An unknown id is a successful answer holding null, not an error, so a caller has to test for
    // null.
    EXPECT_TRUE(loja.chamar("orcamento_obter", {{"id", 99}})->is_null());

    // The promotion ends; the quote keeps its price and the sale closes it.
    loja.executar("UPDATE promocoes SET ativa = 0");
    // Taken from the quote and paid to the cent. At the full mug price the sale would come to 999
    // × 2990 + 12990 = 3000000, and this payment would fall short.
    const std::int64_t total = o.at("total");
    // The orcamento_id in the extra fields ties the sale to the quote. Pieces and quantities match
    // the quoted ones, though in pair form.
    auto venda =
        loja.vender("orc-1", Json::array({Json::array({loja.caneca, 999}), Json::array({loja.relogio, 1})}),
                    "[[\"pix\"," + std::to_string(total) + "]]", {{"cliente_id", 1}, {"orcamento_id", id}});
    ASSERT_TRUE(venda) << venda.error();
    EXPECT_EQ(venda->at("venda").at("resumo").at("total"), total);
    auto vendido = loja.chamar("orcamento_obter", {{"id", id}});
    // Closing happens as part of the sale; no separate command is sent. The quote also keeps the
    // sale's number in venda_id.
    EXPECT_EQ(vendido->at("situacao"), "vendido");
    EXPECT_EQ(vendido->at("venda_id"), venda->at("venda").at("numero"));
    // The reservation ends with the sale, so the mug leaves the view altogether and does not stay
    // there with zeros.
    EXPECT_EQ(loja.fora(loja.caneca), "");
    // A sold quote gets the same sentence as one that doesn't exist.
    EXPECT_EQ(frase(loja.chamar("orcamento_cancelar", {{"id", id}})),
              "Orçamento não encontrado ou já fechado.");
}

// Sends one bad request at a time and compares the exact sentence, then checks that no row was
// left behind.
TEST(Orcamento, RecusasSemGravarNada) {
    Orcamentos loja;
    // A valid item list shared by the cases that fail for another reason, so that the item is not
    // what gets refused.
    const Json uma = Json::array({Json::array({loja.caneca, 1})});
    const auto bola = loja.variacao("7891000100134");
    // Seller 2 is switched off for the case that names it; the ball is switched off just below for
    // the last case.
    loja.executar("UPDATE vendedores SET ativo = 0 WHERE id = 2");
    loja.executar("UPDATE produtos SET ativo = 0 WHERE descricao LIKE 'Bola%'");
    // Several cases sit right at a limit: 0 days against a minimum of 1, a name of one letter once
    // its spaces are trimmed, and 1000 pieces against a maximum of 999. A single entry of 1000 is
    // refused, whereas two entries of 600 for one piece are merged and capped. In the
    // unknown-piece case a valid item comes first, which would expose a partly written quote.
    const std::pair<Json, std::string> casos[] = {
        {{{"nome", "Ana"}, {"validade_dias", 3}, {"itens", Json::array()}}, "Leia as peças do orçamento."},
        {{{"nome", "Ana"}, {"validade_dias", 0}, {"itens", uma}},
         "A validade do orçamento vai de 1 a 30 dias."},
        {{{"nome", " a "}, {"validade_dias", 3}, {"itens", uma}},
         "Escolha o cliente ou escreva o nome de quem pediu o orçamento."},
        {{{"cliente_id", 77}, {"validade_dias", 3}, {"itens", uma}}, "Cliente não encontrado."},
        {{{"nome", "Ana"}, {"validade_dias", 3}, {"vendedor_id", 2}, {"itens", uma}},
         "Vendedor não encontrado ou desativado."},
        {{{"nome", "Ana"}, {"validade_dias", 3}, {"itens", Json::array({Json::array({loja.caneca, 1000})})}},
         "Quantidade inválida."},
        {{{"nome", "Ana"},
          {"validade_dias", 3},
          {"itens", Json::array({Json::array({loja.caneca, 1}), Json::array({9999, 1})})}},
         "Uma das peças da venda não foi encontrada. Leia de novo."},
        {{{"nome", "Ana"}, {"validade_dias", 3}, {"itens", Json::array({Json::array({bola, 1})})}},
         "Bola de futebol campo nº 5 está desativado no cadastro e não pode ser vendido."},
    };
    // An accepted request turns into "aceita: ..." and so fails the comparison with its content
    // shown.
    for (const auto& [pedido, esperado] : casos)
        EXPECT_EQ(frase(loja.criar(pedido)), esperado) << pedido.dump();
    // Header and items are counted separately, since a failure halfway could leave rows in just
    // one of the tables.
    EXPECT_EQ(loja.valor("SELECT count(*) FROM orcamentos"), "0");
    EXPECT_EQ(loja.valor("SELECT count(*) FROM orcamento_itens"), "0");
}

// Three equal quotes are made, one is cancelled and an expired one is added by hand, so that the
// list shows three different situations.
TEST(Orcamento, CancelarVencerEListar) {
    Orcamentos loja;
    const Json uma = Json::array({Json::array({loja.caneca, 2})});
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
        auto r = loja.criar(
            {{"nome", "  Ana   Paula  "}, {"validade_dias", 1}, {"reservar", true}, {"itens", uma}});
        ASSERT_TRUE(r) << r.error();
        ids.push_back(r->at("orcamento").at("id"));
    }
    // Spaces at the ends are removed and inner runs shrink to one.
    EXPECT_EQ(loja.valor("SELECT nome FROM orcamentos WHERE id = 1"), "Ana Paula");
    // Three quotes of 2 mugs reserve 6.
    EXPECT_EQ(loja.fora(loja.caneca), "6/0/6");
    EXPECT_EQ(frase(loja.chamar("orcamento_cancelar", {{"id", ids[0]}})), "aceita: null");
    // The audit detail holds just the id, and the user is stored by login.
    EXPECT_EQ(
        loja.valor("SELECT usuario || ' ' || detalhe FROM auditoria WHERE acao = 'orcamento_cancelado'"),
        "bruno {\"id\":1}");
    EXPECT_EQ(frase(loja.chamar("orcamento_cancelar", {{"id", ids[0]}})),
              "Orçamento não encontrado ou já fechado.");
    // A quote made two days ago with one day of validity: listed as expired, no longer reserving, still
    // cancellable.
    loja.executar(
        "INSERT INTO orcamentos (nome, validade, reservar, usuario) VALUES ('Velho', date('now', "
        "'localtime', "
        "'-1 days'), 1, 'ana'); INSERT INTO orcamento_itens VALUES (4, " +
        std::to_string(loja.caneca) + ", 5, 100)");
    // Cancelling took 2 from the 6. The expired quote's 5 pieces are left out, otherwise this
    // would read 9. Its items were inserted under id 4, which holds because three quotes came
    // before it.
    EXPECT_EQ(loja.fora(loja.caneca), "4/0/4");
    auto lista = loja.chamar("orcamentos_listar");
    ASSERT_TRUE(lista) << lista.error();
    // Each row is cut down to id, situation, pieces and total, so one comparison covers both order
    // and content.
    std::vector<std::string> resumo;
    for (const auto& r : *lista)
        resumo.push_back(r.at("id").dump() + " " + r.at("situacao").get<std::string>() + " " +
                         r.at("pecas").dump() + " " + r.at("total").dump());
    // Newest id first. The expired row totals 5 × 100 = 500 and the others 2 × 2990 = 5980; a
    // cancelled quote keeps its pieces and total. The hand-made row was given no situation, so
    // "vencido" follows from its validity date.
    EXPECT_EQ(resumo, (std::vector<std::string>{"4 vencido 5 500", "3 aberto 2 5980", "2 aberto 2 5980",
                                                "1 cancelado 2 5980"}));
    // Checks the order of the first keys and stops inside the third key's name, before its value.
    EXPECT_EQ(lista->at(1).dump().substr(0, 36), "{\"id\":3,\"cliente\":\"Ana Paula\",\"criad");
    EXPECT_EQ(frase(loja.chamar("orcamento_cancelar", {{"id", 4}})), "aceita: null");
}

// Covers printing with the demonstration printer, then with no printer configured, then the
// receipt's own text and bytes.
TEST(Orcamento, Impressao) {
    {
        Orcamentos loja;  // the demonstration printer prints nothing and succeeds
        ASSERT_TRUE(loja.criar({{"nome", "Ana"},
                                {"validade_dias", 3},
                                {"itens", Json::array({Json::array({loja.caneca, 3})})}}));
        EXPECT_EQ(frase(loja.chamar("orcamento_imprimir", {{"id", 1}})), "aceita: null");
        // A missing quote is reported by its number.
        EXPECT_EQ(frase(loja.chamar("orcamento_imprimir", {{"id", 9}})), "Orçamento nº 9 não encontrado.");
    }
    balcora::teste::AppTeste loja;  // outside demonstration mode, no printer ever configured
    // The permission to sell is enough to create and print quotes.
    loja.entrar({Permissao::vender});
    const auto ids =
        balcora::teste::cadastrar(*loja.estado->banco.pool, "Saia midi", 1000, {{"M", "Preta", "SAIA1"}});
    // This store is a plain AppTeste without the criar helper, so the full argument object is
    // written out.
    auto r = loja.chamar("orcamento_criar", {{"orcamento",
                                              {{"nome", "Ana"},
                                               {"validade_dias", 3},
                                               {"reservar", true},
                                               {"itens", Json::array({Json::array({ids.at(0), 3})})}}},
                                             {"imprimir", true}});
    // A printer failure doesn't undo the quote: creation succeeds and the printer's sentence comes
    // back as a notice. When printing is asked for by itself, as below, the same sentence is the
    // error.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("aviso_impressao"), "A impressora não está configurada.");
    EXPECT_EQ(frase(loja.chamar("orcamento_imprimir", {{"id", 1}})), "A impressora não está configurada.");

    // The answer's JSON is read back into the domain type, so the receipt is built from the same
    // data the interface receives.
    const auto cupom = cupom_do_orcamento(
        "Loja X", *balcora::dominio::registro::ler<balcora::dominio::Orcamento>(r->at("orcamento")));
    EXPECT_EQ(cupom.titulo, "ORÇAMENTO Nº 1");
    // The rest of the line depends on the day the test runs, so just the beginning is compared.
    EXPECT_TRUE(cupom.linha_2.starts_with("Válido até ")) << cupom.linha_2;
    // This quote was made with reservar on, which is what the second notice tells the customer.
    EXPECT_EQ(cupom.avisos,
              (std::vector<std::string>{"Preço garantido até a validade. Se baixar antes, vale o menor.",
                                        "As peças ficam separadas até a validade."}));
    balcora::impressora::ConfigImpressora config;
    const auto bytes = balcora::impressora::montar_cupom_de_pecas(config, cupom);
    const std::string texto(bytes.begin(), bytes.end());
    // The size follows the description on the item line; the next line has quantity, unit price
    // and code, 3 x 10,00, which makes the 30,00 looked for further down.
    EXPECT_NE(texto.find("Saia midi M "), std::string::npos);
    EXPECT_NE(texto.find("    3 x 10,00  SAIA1"), std::string::npos);
    EXPECT_NE(texto.find("30,00"), std::string::npos);
    // A quote's receipt must have no signature line.
    EXPECT_EQ(texto.find("Assinatura"), std::string::npos);
}
