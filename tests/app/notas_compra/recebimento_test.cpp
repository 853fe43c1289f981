/*
 * Tests how a purchase invoice is previewed and posted to stock. The fixture tests share an
 * in-memory store with one product and a two-item note: they edit the note's fields, render it
 * with g.xml(), and pass the text to previa_da_nota or confirmar_nota with a decision for its
 * items. A confirmation that succeeds writes the note and blocks the same note afterwards, so
 * expected refusals have to run before it. Later tests race two confirmations on a database file,
 * and use the nota_confirmar command to check how arguments are read and audit records written.
 */
#include "app/notas_compra/recebimento.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoio/gerador_nfe.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "app/ambiente_teste.hpp"
#include "dados/banco.hpp"
#include "dados/produtos/produtos.hpp"

namespace balcora::app::notas_compra {
namespace {

using teste::ItemGerado;
using teste::NotaGerada;

// The store row and the note's addressee share this value, so a generated note counts as bought by
// this store unless a test changes one of the two.
const std::string CNPJ_LOJA = teste::cnpj_com_digitos("998887770001");

// Reads the first column of the result as text, one entry per row. The statement is declared after
// the borrowed connection, so it is destroyed before the connection goes back. Results are
// dereferenced unchecked, so the SQL passed in must be valid.
std::vector<std::string> coluna(dados::Pool& pool, const std::string& sql) {
    auto c = pool.emprestar();
    auto st = (*c)->preparar(sql);
    std::vector<std::string> v;
    while (*st->passo()) v.push_back(st->texto(0));
    return v;
}

// Every test starts from a fresh database and a note not yet posted. pool refers into banco, so
// banco has to stay declared first.
struct RecebimentoNota : ::testing::Test {
    dados::Banco banco = *dados::abrir_memoria_sem_dados();
    dados::Pool& pool = *banco.pool;
    CopiaSessao ator{std::nullopt,
                     "ana",
                     "Ana",
                     {Permissao::movimentar_estoque, Permissao::cadastrar_produtos},
                     Perfil::gerente};
    NotaGerada g;

    void SetUp() override {
        sql("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', '" + CNPJ_LOJA + "')");
        // Money is in centavos: price 29.90, cost 10.00. The cost differs from what the note
        // yields, so a confirmation that updates it is visible.
        dominio::DadosProduto caneca{.descricao = "Caneca",
                                     .categoria_id = 1,
                                     .preco = 2990,
                                     .custo = 1000,
                                     .variacoes = {{.codigo = std::string("7891000100141")}}};
        ASSERT_TRUE(dados::gravar_produto(pool, std::nullopt, caneca, "ana"));
        // Its ean equals the code of the saved variation, which lets the preview suggest Caneca by
        // barcode.
        ItemGerado caneca_item;
        caneca_item.codigo = "CAN-1";
        caneca_item.descricao = "Caneca 350";
        caneca_item.ean = "7891000100141";
        caneca_item.qCom = "2.0000";
        caneca_item.vProd = "24.01";
        // Its barcode is given in ean_tributavel and matches no saved product, so this line gets
        // no suggestion.
        ItemGerado meia;
        meia.numero = 2;
        meia.codigo = "MEIA-9";
        meia.descricao = "Meia soquete";
        meia.ean_tributavel = "7891234567895";
        meia.qCom = "1.0000";
        meia.vProd = "10.00";
        g.itens = {caneca_item, meia};
        g.destinatario = CNPJ_LOJA;
    }
    // ASSERT_TRUE leaves this helper, not the calling test: after a failed statement the test is
    // marked as failed but goes on.
    void sql(const std::string& s) { ASSERT_TRUE((*pool.emprestar())->executar(s)) << s; }
    // Gives the error's message, or "(lançada)" when the note entered. This is no dry run: a
    // success writes the note, with the cost update on, and changes what later calls in the same
    // test meet.
    std::string recusa(const std::vector<Decisao>& d, const CopiaSessao& quem) {
        auto r = confirmar_nota(pool, g.xml(), d, true, quem);
        return r ? "(lançada)" : r.error().mensagem();
    }
};

TEST_F(RecebimentoNota, PreviaSugereECalcula) {
    // 24 taxable units over 2 commercial units give the note's factor, 24 ÷ 2 = 12, and the
    // suggestion takes over the same factor.
    g.itens[0].qTrib = "24.0000";
    g.itens[0].ean_tributavel = "7891000100141";
    // With no addressee on the note and no CNPJ on the store there is nothing to compare, so the
    // preview goes on with a warning instead of refusing.
    g.destinatario = std::nullopt;
    sql("UPDATE loja SET cnpj = NULL");
    auto previa = previa_da_nota(**pool.emprestar(), g.xml());
    ASSERT_TRUE(previa) << previa.error().mensagem();
    EXPECT_EQ(previa->aviso,
              "O CNPJ da loja não está cadastrado (Fiscal e PIX): não deu para conferir se a nota é mesmo "
              "desta loja.");
    ASSERT_EQ(previa->itens.size(), 2u);
    const auto& caneca = previa->itens[0];
    EXPECT_EQ(caneca.custo_total, 2401);
    EXPECT_EQ(caneca.fator_nota, 12u);
    ASSERT_TRUE(caneca.sugestao);
    EXPECT_EQ(caneca.sugestao->origem, "codigo_barras");
    EXPECT_EQ(caneca.sugestao->fator, 12);
    EXPECT_EQ(previa->itens[1].ean, "7891234567895");
    EXPECT_EQ(previa->itens[1].sugestao, std::nullopt);
    EXPECT_EQ(previa->ja_lancada, std::nullopt);

    // A line whose discount exceeds its value stops the preview.
    g.itens[1].vDesc = "10.01";
    auto ruim = previa_da_nota(**pool.emprestar(), g.xml());
    ASSERT_FALSE(ruim);
    EXPECT_EQ(ruim.error().mensagem(), "Meia soquete: quantidade ou valor fora do limite.");
}

TEST_F(RecebimentoNota, ConfirmaCriaLigaERecusaASegundaVez) {
    // The spaces around the first code must be trimmed for the product to be found. The final true
    // asks for the note's barcode on the new product. Item 99 is not on the note: its decision is
    // passed over and not counted, hence ignorados 0 below.
    const std::vector<Decisao> decisoes = {
        DecisaoExistente{1, " 7891000100141 ", 12},
        DecisaoNovo{2, "Meia soquete", 1, 1290, 1, "U", "Branca", true},
        DecisaoIgnorar{99},
    };
    auto r = confirmar_nota(pool, g.xml(), decisoes, true, ator);
    ASSERT_TRUE(r) << r.error().mensagem();
    EXPECT_EQ(r->lancada.lancados, 2);
    EXPECT_EQ(r->lancada.cadastrados, 1);
    EXPECT_EQ(r->lancada.ignorados, 0);
    ASSERT_EQ(r->produtos_criados.size(), 1u);
    // 2 boxes × 12 = 24 pieces; 2401 centavos ÷ 24 rounded half up = 100.
    EXPECT_EQ(
        coluna(pool,
               "SELECT descricao || ' ' || custo || ' ' || (SELECT sum(quantidade) FROM estoque_movimentos m "
               "JOIN variacoes v ON v.id = m.variacao_id WHERE v.produto_id = p.id) FROM produtos p ORDER BY "
               "id"),
        (std::vector<std::string>{"Caneca 100 24", "Meia soquete 1000 1"}));
    EXPECT_EQ(coluna(pool, "SELECT codigo FROM variacoes WHERE produto_id = " +
                               std::to_string(r->produtos_criados[0])),
              std::vector<std::string>{"7891234567895"});
    EXPECT_EQ(recusa(decisoes, ator), "Esta nota já foi lançada no estoque.");
    auto previa = previa_da_nota(**pool.emprestar(), g.xml());
    ASSERT_TRUE(previa && previa->ja_lancada);
    EXPECT_EQ(previa->ja_lancada->usuario, "ana");
    // The item still carries Caneca's barcode, so this shows that the supplier link saved by the
    // confirmation wins over a barcode match.
    EXPECT_EQ(previa->itens[0].sugestao->origem, "fornecedor");
}

TEST_F(RecebimentoNota, ProdutoNovoSemCodigoValidoGanhaCodigoInterno) {
    g.itens[1].ean_tributavel = "123";
    auto r = confirmar_nota(pool, g.xml(),
                            {DecisaoIgnorar{1}, DecisaoNovo{2, "Meia soquete", 1, 1290, 1, "", "", true}},
                            false, ator);
    ASSERT_TRUE(r) << r.error().mensagem();
    // variacoes lists posted items. Item 1 was ignored, so index 0 belongs to item 2.
    const auto codigo =
        coluna(pool, "SELECT codigo FROM variacoes WHERE id = " + std::to_string(r->lancada.variacoes[0]));
    ASSERT_EQ(codigo.size(), 1u);
    // The test fixes just the shape, 13 characters starting with 2, which in EAN-13 is the range
    // for codes used inside a store.
    EXPECT_EQ(codigo[0].size(), 13u);
    EXPECT_EQ(codigo[0][0], '2');
    // Without the cost update a new product still starts with the note's unit cost.
    EXPECT_EQ(coluna(pool, "SELECT custo FROM produtos WHERE descricao = 'Meia soquete'"),
              std::vector<std::string>{"1000"});
    EXPECT_EQ(r->lancada.ignorados, 1);
}

// The order matters: edits to g that would disturb later checks are put back, and the count of
// zero notes comes before the loop, whose last case posts the note.
TEST_F(RecebimentoNota, RecusasAntesDeGravar) {
    CopiaSessao sem_cadastro = ator;
    sem_cadastro.permissoes = {Permissao::movimentar_estoque};
    const DecisaoExistente caneca{1, "7891000100141", 1};
    struct Caso {
        std::vector<Decisao> decisoes;
        std::string frase;
    };
    // Built here but run at the end. In order: item 2 left without a decision, nothing to post, a
    // factor under the minimum of 1, a code no product has, and a valid set. The valid one must
    // stay last, because the others expect the note to be absent.
    const std::vector<Caso> casos = {
        {{caneca}, "Item 2 (Meia soquete): escolha o que fazer com ele."},
        {{DecisaoIgnorar{1}, DecisaoIgnorar{2}}, "Nenhum item foi ligado a um produto."},
        {{caneca, DecisaoExistente{2, "7891000100141", 0}},
         "Item 2: Fator de conversão deve ficar entre 1 e 10.000."},
        {{caneca, DecisaoExistente{2, "NADA", 1}}, "Item 2: nenhum produto ativo com o código NADA."},
        {{DecisaoExistente{1, "7891000100141", 3}, DecisaoIgnorar{2}}, "(lançada)"},
    };
    // 1.5000 × factor 1 = 1.5 pieces, and stock takes whole ones. A factor of 2 would give 3.
    g.itens[0].qCom = "1.5000";
    EXPECT_EQ(recusa({caneca, DecisaoIgnorar{2}}, ator),
              "Item 1: Caneca 350: a quantidade convertida não dá unidades inteiras. Confira o fator (ex.: "
              "caixa com 12 "
              "= fator 12).");
    g.itens[0].qCom = "2.0000";
    // A new product asked for by someone who may not create products, even for an item the note lacks.
    EXPECT_EQ(
        recusa({caneca, DecisaoIgnorar{2}, DecisaoNovo{7, "X", 1, 100, 1, "", "", false}}, sem_cadastro),
        "Seu usuário não pode cadastrar produtos. Ligue os itens a produtos que já existem.");
    // A new product with the note's barcode already in the catalogue.
    g.itens[1].ean_tributavel = "7891000100141";
    // With true the new product would take the note's barcode, which Caneca already has. The next
    // check passes false, so the barcode plays no part and the empty description is what gets
    // refused.
    EXPECT_EQ(recusa({caneca, DecisaoNovo{2, "Meia", 1, 100, 1, "", "", true}}, ator),
              "Item 2: já existe um produto com o código 7891000100141. Escolha \"Produto que já tenho\".");
    EXPECT_EQ(recusa({caneca, DecisaoNovo{2, "", 1, 100, 1, "", "", false}}, ator),
              "Item 2 (Meia soquete): Digite a descrição do produto (até 120 caracteres).");
    // Addressed to another store.
    g.destinatario = teste::cnpj_com_digitos("111111110001");
    EXPECT_EQ(recusa({caneca, DecisaoIgnorar{2}}, ator), "Esta nota foi emitida para outro destinatário (" +
                                                             *g.destinatario +
                                                             "). Só entram notas compradas por esta loja.");
    g.destinatario = CNPJ_LOJA;
    EXPECT_EQ(coluna(pool, "SELECT count(*) FROM notas_compra"), std::vector<std::string>{"0"});
    for (const auto& c : casos) EXPECT_EQ(recusa(c.decisoes, ator), c.frase);
}

}  // namespace
}  // namespace balcora::app::notas_compra

namespace balcora::app::notas_compra {
namespace {

// Two confirmations of one note at the same moment, on the file database's
// pool of several connections: the note enters once, the other is refused.
TEST(ConfirmacaoConcorrente, UmaNotaEntraUmaVez) {
    teste::PastaTemporaria pasta;
    auto banco = dados::abrir_banco((pasta.caminho() / "loja.db").string());
    ASSERT_TRUE(banco);
    dados::Pool& pool = *banco->pool;
    ASSERT_TRUE(
        (*pool.emprestar())->executar("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', ?1)", CNPJ_LOJA));
    dominio::DadosProduto caneca{.descricao = "Caneca",
                                 .categoria_id = 1,
                                 .preco = 2990,
                                 .variacoes = {{.codigo = std::string("CAN")}}};
    ASSERT_TRUE(dados::gravar_produto(pool, std::nullopt, caneca, "ana"));
    NotaGerada g;
    g.destinatario = CNPJ_LOJA;
    // Rendered once, before the threads start: both confirm the very same text and neither touches
    // g.
    const std::string xml = g.xml();
    const CopiaSessao ator{std::nullopt, "ana", "Ana", {Permissao::movimentar_estoque}, Perfil::gerente};
    // Sized beforehand so that each thread writes to its own element, with no lock and no growth
    // that could move them.
    std::vector<std::string> respostas(2);
    std::vector<std::thread> fios;
    for (std::size_t i = 0; i < 2; ++i) {
        // i is captured by value because the loop goes on changing it. What is captured by
        // reference outlives the threads, which are joined below.
        fios.emplace_back([&, i] {
            auto r = confirmar_nota(pool, xml, {DecisaoExistente{1, "CAN", 1}}, true, ator);
            respostas[i] = r ? "lançada" : r.error().mensagem();
        });
    }
    for (auto& f : fios) f.join();
    // Either thread may win. Sorting by bytes puts "E" before "l", which gives the expected pair a
    // fixed order.
    std::ranges::sort(respostas);
    EXPECT_EQ(respostas, (std::vector<std::string>{"Esta nota já foi lançada no estoque.", "lançada"}));
    auto c = pool.emprestar();
    auto n = (*c)->preparar(
        "SELECT (SELECT count(*) FROM notas_compra) || ' ' || (SELECT saldo FROM estoque_saldos)");
    ASSERT_TRUE(*n->passo());
    EXPECT_EQ(n->texto(0), "1 2");
}

// The decisions are read strictly, before the guard (no session here).
TEST(DecisoesDaNota, LeituraEstrita) {
    teste::AppTeste app;
    // texto gives the answer as JSON, so the sentence opens with an escaped quote here and gets
    // its closing quote in the comparison.
    const std::string prefixo = "\"invalid args `decisoes` for command `nota_confirmar`: ";
    struct Caso {
        const char* decisao;
        const char* detalhe;
    };
    // The fields allowed depend on acao: codigo belongs to existente but is refused for ignorar.
    // The other cases are an unknown action, a required field left out, a number below the u32
    // range and no action at all.
    const Caso casos[] = {
        {R"({"acao": "trocar", "item": 1})",
         "unknown variant `trocar`, expected one of `existente`, `novo`, `ignorar`"},
        {R"({"acao": "ignorar", "item": 1, "codigo": "x"})", "unknown field `codigo`, expected `item`"},
        {R"({"acao": "existente", "item": 1, "codigo": "x"})", "missing field `fator`"},
        {R"({"acao": "existente", "item": 1, "codigo": "x", "fator": -1})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"item": 1})", "missing field `acao`"},
    };
    for (const auto& c : casos) {
        const auto r = app.texto(
            "nota_confirmar",
            {{"xml", "<x/>"}, {"decisoes", Json::array({Json::parse(c.decisao)})}, {"atualizarCusto", true}});
        EXPECT_EQ(r, prefixo + c.detalhe + "\"") << c.decisao;
    }
    // An empty list reads well, so the call gets as far as the session check. <x/> is no invoice,
    // yet the answer is about the login: the XML is not judged before it.
    EXPECT_EQ(
        app.texto("nota_confirmar", {{"xml", "<x/>"}, {"decisoes", Json::array()}, {"atualizarCusto", true}}),
        "\"Entre com seu usuário e senha.\"");
}

}  // namespace
}  // namespace balcora::app::notas_compra

namespace balcora::app::notas_compra {
namespace {

// A note of three items, each to become a new product, and its decisions.
std::pair<NotaGerada, Json> nota_de_tres_novos(std::uint64_t numero) {
    NotaGerada g;
    g.destinatario = CNPJ_LOJA;
    g.numero = numero;
    // The generator starts with an item of its own, cleared here so that items and decisions match
    // one to one.
    g.itens.clear();
    Json decisoes = Json::array();
    for (std::uint32_t n = 1; n <= 3; ++n) {
        ItemGerado i;
        i.numero = n;
        i.codigo = "F-" + std::to_string(n);
        g.itens.push_back(i);
        decisoes.push_back({{"acao", "novo"}, {"item", n}, {"descricao", "Novo " + std::to_string(n)},
                            {"categoria_id", 1}, {"preco", 990}, {"fator", 1}, {"tamanho", ""}, {"cor", ""},
                            {"usar_codigo_da_nota", false}});
    }
    return {g, decisoes};
}

// The command's audit records of a note that created products: one
// "produto_criado" per product in creation order, then "nota_compra_lancada",
// all written in one transaction after the note's. When one of them cannot
// be written none is, the note stays and the command answers the failure.
TEST(RegistrosDaNota, TodosNumaTransacaoDepoisDaNota) {
    teste::AppTeste app;
    app.entrar({Permissao::movimentar_estoque, Permissao::cadastrar_produtos});
    dados::Pool& pool = *app.estado->banco.pool;
    auto sql = [&](const std::string& s) { ASSERT_TRUE((*pool.emprestar())->executar_script(s)); };
    sql("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', '" + CNPJ_LOJA + "')");
    auto confirmar = [&](const std::pair<NotaGerada, Json>& n) {
        return app.texto("nota_confirmar",
                         {{"xml", n.first.xml()}, {"decisoes", n.second}, {"atualizarCusto", false}});
    };
    const auto registros = [&] {
        return coluna(pool,
                      "SELECT acao || ' ' || detalhe FROM auditoria WHERE acao IN ('produto_criado', "
                      "'nota_compra_lancada') ORDER BY id");
    };

    const auto primeira = nota_de_tres_novos(7);
    EXPECT_EQ(confirmar(primeira),
              R"({"notaId":1,"lancados":3,"cadastrados":3,"ignorados":0,"variacoes":[1,2,3]})");
    // In produto_criado, "nota" is the number on the invoice, 7; in the last record "nota_id" is
    // the id of the saved row, 1.
    EXPECT_EQ(registros(), (std::vector<std::string>{
                               R"(produto_criado {"nota":7,"origem":"nota_compra","produto_id":1})",
                               R"(produto_criado {"nota":7,"origem":"nota_compra","produto_id":2})",
                               R"(produto_criado {"nota":7,"origem":"nota_compra","produto_id":3})",
                               R"(nota_compra_lancada {"cadastrados":3,"chave":")" + primeira.first.chave() +
                                   R"(","fornecedor":")" + primeira.first.cnpj +
                                   R"(","ignorados":0,"itens":3,"nota_id":1})"}));

    // RAISE(ABORT) undoes just the failing insert and leaves the transaction open. The three
    // produto_criado rows are written before it, so they disappear only if the whole transaction
    // is rolled back.
    sql("CREATE TRIGGER recusa_o_ultimo BEFORE INSERT ON auditoria WHEN NEW.acao = 'nota_compra_lancada' "
        "BEGIN SELECT RAISE(ABORT, 'cheio'); END");
    EXPECT_EQ(confirmar(nota_de_tres_novos(8)), R"("Erro ao ler ou gravar no banco de dados.")");
    // Still the 3 + 1 records of the first note; records committed one by one would have made 7.
    EXPECT_EQ(registros().size(), 4u);
    // Note 8 was saved by its own earlier transaction, so it remains although the command answered
    // with an error.
    EXPECT_EQ(coluna(pool, "SELECT numero FROM notas_compra ORDER BY id"), (std::vector<std::string>{"7", "8"}));
}

}  // namespace
}  // namespace balcora::app::notas_compra
