// Creating, ending and listing promotions through the dispatcher, and a
// promotion priced into a sale at the till.
#include <gtest/gtest.h>

#include "app/moda/moda_apoio.hpp"

using namespace balcora::app;
using balcora::teste::frase;
using balcora::teste::LojaModa;

namespace {

// Creates, ends and lists promotions through the dispatcher, then sells a promoted piece at the
// till. Requests are built as JSON by small helpers, sent with an optional authorisation, and
// checked by the sentence returned, the promocoes table and the audit trail. Days are offsets from
// the store's local date, so the expected situations hold whenever the tests run. Rows that the
// creation command would refuse, or that are needed in bulk, are inserted by SQL.
const std::string ACIMA_DO_GERENTE = "Só o dono autoriza promoção acima do limite do gerente.";

// The value is in hundredths of a percent: 1000 is 10% and 3001 is 30,01%.
Json percentual(std::uint32_t p) {
    return {{"tipo", "percentual"}, {"percentual", p}};
}
// To compare with a profile's limit, the rule counts as the share not paid: 3 for 2 is 1/3, or
// 33,33%, and 2 for 1 is 50%.
Json leve_pague(std::uint32_t leve, std::uint32_t pague) {
    return {{"tipo", "leve_pague"}, {"leve", leve}, {"pague", pague}};
}

// The inherited constructors let a test pick the profile and permissions, which decide the
// discount limit being tried.
struct Promocoes : LojaModa {
    using LojaModa::LojaModa;
    // Promotions point at the product, while sales point at the variation, so this id can't be
    // used in a sale. The lookup runs after the base constructor has logged in.
    std::int64_t produto = item("7891000100141").at("produto_id");  // Caneca porcelana 350 ml, 29,90
    // Builds a valid request, by default from today to ten days ahead. Tests change or erase one
    // field of the result to get a single error.
    Json nova(Json regra, int inicio = 0, int fim = 10) {
        return {{"nome", "Semana da caneca"},
                {"regra", std::move(regra)},
                {"produto_id", produto},
                {"inicio", dia(inicio)},
                {"fim", dia(fim)}};
    }
    // A null authorisation means that nobody else's password was given.
    Resposta criar(Json promocao, Json autorizacao = nullptr) {
        return chamar("promocao_criar",
                      {{"promocao", std::move(promocao)}, {"autorizacao", std::move(autorizacao)}});
    }
    // Takes the highest id, so it must be read before another audited command runs. In SQL a NULL
    // in any of the three columns would turn the whole text into "".
    std::string ultima_auditoria() {
        return valor(
            "SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria ORDER BY id DESC LIMIT 1");
    }
};

Json senha(const char* login, const char* s) {
    return {{"login", login}, {"senha", s}};
}

}  // namespace

// Tries rules on both sides of each profile's limit, with and without someone else's password.
TEST(PromocaoCriar, LimiteDoPerfilEAutorizacao) {
    // The permissions stay the same for all cases, so differences in the outcome come from the
    // profile, the rule and the password.
    const std::vector<Permissao> cadastro{Permissao::vender, Permissao::cadastrar_produtos};
    // 3000 is exactly the manager's limit and passes alone; 3001 is one step over and needs the
    // owner. A login that isn't the owner's gets its own sentence, different from the one for a
    // wrong password. The operator's limit is 10%, far below the 50% of a 2 for 1.
    const struct {
        Perfil perfil;
        Json regra;
        Json autorizacao;
        std::string esperado;  // the sentence, or "autorizado_por" of the audit record
    } casos[] = {
        {Perfil::gerente, percentual(3000), nullptr, "null"},
        {Perfil::gerente, percentual(3001), nullptr,
         "Promoção de 30,01% passa do seu limite de desconto (30%). Peça a senha do dono."},
        {Perfil::gerente, percentual(3001), senha("diego", "3333"), ACIMA_DO_GERENTE},
        {Perfil::gerente, percentual(3001), senha("helena", "errada"), "Usuário ou senha incorretos."},
        {Perfil::gerente, percentual(3001), senha("helena", "444444"), "\"helena\""},
        {Perfil::operador, leve_pague(2, 1), nullptr,
         "Promoção de 50% passa do seu limite de desconto (10%). Peça a senha do dono."},
        {Perfil::operador, leve_pague(2, 1), senha("diego", "3333"), ACIMA_DO_GERENTE},
        {Perfil::operador, leve_pague(2, 1), senha("helena", "444444"), "\"helena\""},
        {Perfil::gerente, leve_pague(3, 2), nullptr,
         "Promoção de 33,33% passa do seu limite de desconto (30%). Peça a senha do dono."},
        // Whatever the owner passes along is ignored.
        {Perfil::dono, leve_pague(3, 2), senha("ninguem", "x"), "null"},
        // The limit comes before the rule's range.
        {Perfil::gerente, percentual(9500), nullptr,
         "Promoção de 95% passa do seu limite de desconto (30%). Peça a senha do dono."},
    };
    // A new store per case keeps the table count and the single audit record free of earlier
    // cases.
    for (const auto& c : casos) {
        Promocoes loja(c.perfil, cadastro);
        auto r = loja.criar(loja.nova(c.regra), c.autorizacao);
        // Both kinds of surprise fail: an unexpected refusal is compared with "null" or a login,
        // and an unexpected acceptance is compared with a sentence.
        if (!r) {
            EXPECT_EQ(r.error(), c.esperado) << c.regra.dump();
            EXPECT_EQ(loja.valor("SELECT count(*) FROM promocoes"), "0");
            continue;
        }
        // The dumped value keeps its JSON quotes, which tells a login in quotes apart from a bare
        // null.
        const auto detalhe =
            Json::parse(loja.valor("SELECT detalhe FROM auditoria WHERE acao = 'promocao_criada'"));
        EXPECT_EQ(detalhe.at("autorizado_por").dump(), c.esperado) << c.regra.dump();
    }
}

// Checks the start day, the target and the name, then the exact row and audit record of an
// accepted promotion.
TEST(PromocaoCriar, DiaEAlvoDentroDaTransacao) {
    Promocoes loja;
    auto sem_alvo = loja.nova(percentual(1000));
    // A promotion needs exactly one target. This copy has none, and it is also the base of the
    // unknown-category case, which must carry a category and no product.
    sem_alvo.erase("produto_id");
    auto dois_alvos = loja.nova(percentual(1000));
    dois_alvos["categoria_id"] = 1;
    auto outro_produto = loja.nova(percentual(1000));
    outro_produto["produto_id"] = 9999;
    auto outra_categoria = sem_alvo;
    outra_categoria["categoria_id"] = 9999;
    auto nome_ruim = loja.nova(percentual(1000));
    nome_ruim["nome"] = "x";
    const std::pair<Json, std::string> recusas[] = {
        {loja.nova(percentual(1000), -1, 3),
         "A promoção começa hoje ou depois: o que já foi vendido não muda de preço."},
        {sem_alvo, "Escolha o produto ou a categoria da promoção."},
        {dois_alvos, "Escolha o produto ou a categoria da promoção."},
        {outro_produto, "Produto não encontrado."},
        {outra_categoria, "Categoria não encontrada."},
        {nome_ruim, "Dê um nome à promoção (2 a 40 letras)."},
    };
    // The owner is logged in here, so the discount limit stays out of the way and the other checks
    // are reached.
    for (const auto& [p, esperado] : recusas) EXPECT_EQ(frase(loja.criar(p)), esperado) << p.dump();
    // An unexpected key is refused instead of being ignored. Just a fragment is compared, as the
    // message may carry more text around it.
    auto chave_a_mais = loja.nova(percentual(1000));
    chave_a_mais["cor"] = "azul";
    EXPECT_NE(frase(loja.criar(chave_a_mais)).find("unknown field `cor`"), std::string::npos);
    EXPECT_EQ(loja.valor("SELECT count(*) FROM promocoes"), "0");

    // First and last day may be the same; a one-day promotion starting today is accepted.
    auto hoje = loja.nova(leve_pague(3, 2), 0, 0);
    hoje["nome"] = "  Leve   3  ";
    auto id = loja.criar(hoje);
    ASSERT_TRUE(id) << id.error();
    // The stored name has lost its extra spaces, and the creator is kept by login.
    EXPECT_EQ(
        loja.valor(
            "SELECT nome || '|' || tipo || '|' || leve || '|' || pague || '|' || criada_por FROM promocoes"),
        "Leve 3|leve_pague|3|2|bruno");
    // Keys in the audit detail are in alphabetical order, even inside the rule, unlike the
    // listing, where tipo comes first. The authorisation is null because the owner needed none.
    EXPECT_EQ(loja.ultima_auditoria(), "bruno promocao_criada {\"autorizado_por\":null,\"fim\":\"" +
                                           loja.dia() + "\",\"id\":" + id->dump() + ",\"inicio\":\"" +
                                           loja.dia() +
                                           "\",\"regra\":{\"leve\":3,\"pague\":2,\"tipo\":\"leve_pague\"}}");
}

// Builds one promotion for each situation, plus one whose days have passed, and checks how the
// list names and orders them.
TEST(PromocaoEncerrarEListar, SituacaoPeloDiaLocal) {
    Promocoes loja;
    // This store starts with no promotions, so the three created here get ids 1 to 3 and the row
    // inserted by SQL gets 4, the number written out in the expected list.
    const auto em_vigor = *loja.criar(loja.nova(percentual(1000), 0, 5));
    const auto agendada = *loja.criar(loja.nova(percentual(1500), 1, 5));
    auto de_categoria = loja.nova(leve_pague(2, 1), 0, 2);
    de_categoria.erase("produto_id");
    de_categoria["categoria_id"] = 1;
    const auto encerrada = *loja.criar(de_categoria);
    // One whose last day was yesterday, still active.
    loja.executar(
        "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) "
        "VALUES ('Passada', 'percentual', 500, " +
        std::to_string(loja.produto) + ", '" + loja.dia(-3) + "', '" + loja.dia(-1) + "', 'ana')");

    EXPECT_EQ(frase(loja.chamar("promocao_encerrar", {{"id", encerrada}})), "aceita: null");
    EXPECT_EQ(loja.ultima_auditoria(), "bruno promocao_encerrada {\"id\":" + encerrada.dump() + "}");
    // An ended promotion and an unknown id get the same sentence, and neither attempt adds an
    // audit record, as the count below shows.
    for (Json id : {encerrada, Json(999)})
        EXPECT_EQ(frase(loja.chamar("promocao_encerrar", {{"id", id}})),
                  "Promoção não encontrada ou já encerrada.");
    // The past one is ended like any other.
    EXPECT_EQ(loja.valor("SELECT count(*) FROM auditoria WHERE acao = 'promocao_encerrada'"), "1");

    auto lista = loja.chamar("promocoes_listar");
    ASSERT_TRUE(lista) << lista.error();
    std::vector<std::string> linhas;
    for (const auto& p : *lista)
        linhas.push_back(p.at("id").dump() + " " + p.at("situacao").get<std::string>() + " " +
                         p.at("alvo").get<std::string>());
    // The scheduled one leads. The ended one has a higher id than the one in force and the same
    // start day, yet comes after it, so id alone doesn't set the order. The last row was never
    // ended by command: it shows as "encerrada" because its last day was yesterday.
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          agendada.dump() + " agendada Produto: Caneca porcelana 350 ml",
                          em_vigor.dump() + " em_vigor Produto: Caneca porcelana 350 ml",
                          encerrada.dump() + " encerrada Categoria: " +
                              loja.valor("SELECT nome FROM categorias WHERE id = 1"),
                          "4 encerrada Produto: Caneca porcelana 350 ml",
                      }));
    // The cut falls right after the "alvo" key, which holds while the id has one digit. It fixes
    // the key order, also inside the rule.
    EXPECT_EQ(lista->at(0).dump().substr(0, 89),
              "{\"id\":" + agendada.dump() +
                  ",\"nome\":\"Semana da "
                  "caneca\",\"regra\":{\"tipo\":\"percentual\",\"percentual\":1500},\"alvo\":");
    // The list gives the login, not the person's full name.
    EXPECT_EQ(lista->at(0).at("criada_por"), "bruno");
}

// Takes a promotion from creation to the receipt line of a sale.
TEST(PromocaoNaVenda, PrecoComPromocaoDoDia) {
    Promocoes loja;
    loja.abrir_caixa();
    ASSERT_TRUE(loja.criar(loja.nova(percentual(1000))));
    // Read after the promotion is created, so the item already carries it; the till has what it
    // needs to show the price before selling.
    auto item = loja.item("7891000100141");
    ASSERT_EQ(item.at("promocoes").size(), 1U);
    // 2990 less 10% is 2691, and two of them make the 5382 paid in cash, with no change due.
    auto venda = loja.vender("promo-1", Json::array({Json::array({item.at("variacao_id"), 2})}),
                             R"([["dinheiro",5382]])");
    ASSERT_TRUE(venda) << venda.error();
    const auto& linha = venda->at("venda").at("itens").at(0);
    // The line keeps the charged price and the full price side by side, so the discount can still
    // be shown after the promotion ends.
    EXPECT_EQ(linha.at("preco_unitario"), 2691);
    EXPECT_EQ(linha.at("preco_cheio"), 2990);
    // The label joins the promotion's name with a description of its rule.
    EXPECT_EQ(linha.at("promocao"), "Semana da caneca · 10% de desconto");
    EXPECT_EQ(venda->at("venda").at("resumo").at("total"), 5382);
}

// Checks that the list is cut at 200 rows and which ones are dropped.
TEST(PromocaoEncerrarEListar, NoMaximoDuzentas) {
    Promocoes loja;
    // The recursive query counts from 1 to 250 and inserts one row per number, so ids match the
    // count. All share the same days, which leaves the id to decide the order.
    loja.executar(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
        "INSERT INTO promocoes (nome, tipo, percentual, categoria_id, inicio, fim, criada_por) "
        "SELECT 'P' || i, 'percentual', 1000, 1, date('now', 'localtime'), date('now', 'localtime'), 'ana' "
        "FROM n");
    auto lista = loja.chamar("promocoes_listar");
    ASSERT_TRUE(lista) << lista.error();
    ASSERT_EQ(lista->size(), 200U);
    EXPECT_EQ(lista->front().at("id"), 250);  // same start: newest first
    // Rows 250 down to 51 are 200 rows; the 50 oldest are left out.
    EXPECT_EQ(lista->back().at("id"), 51);
}
