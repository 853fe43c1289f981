// The catalogue through the headless command host, as the product screen
// uses it: a category, a product with two variations and opening stock, the
// product read back, found by code and by a word, and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/programa_cmd.hpp"

using balcora::teste::erro;
using balcora::teste::ok;
using balcora::teste::PastaTemporaria;
using balcora::teste::Programa;
using nlohmann::ordered_json;

namespace {

// Replies are compared whole, so this sentence must match the program's wording letter by letter,
// accents included.
const std::string SEM_PERMISSAO = "Seu usuário não tem permissão para esta ação.";

// The first day's owner ("ana", logged in) and a cashier ("caio").
void abrir_loja(Programa& cmd) {
    // Only the first six characters are compared, because the rest of the answer does not matter
    // here. A failed ASSERT leaves this function alone, not the test that called it, so later
    // failures in the test may start here.
    ASSERT_EQ(cmd("configurar_nome_loja", {{"nome", "Loja da Esquina"}}).substr(0, 6), "{\"ok\":");
    ASSERT_EQ(cmd("instalacao_criar_dono", {{"nome", "Ana Souza"}, {"login", "ana"}, {"senha", "segredo1"},
                                           {"eula", "1.5"}})
                  .substr(0, 6),
              "{\"ok\":");
    // The answer is the new user's id: ana took 1, so caio is 2. Both tests log in later with this
    // login and password.
    ASSERT_EQ(cmd("usuarios_criar", {{"usuario", {{"login", "caio"}, {"nome", "Caio Lima"}, {"perfil", "operador"},
                                                  {"senha", "1234"}}}}),
              ok("2"));
}

// The input is untidy on purpose: extra spaces, a lower-case size, a padded code and an `obs` key
// the wholesale rule does not know. The product read back shows what each becomes. Category 13
// exists only after a test creates it, so a test that does not must change `categoria_id` first.
const ordered_json CAMISETA = {
    {"descricao", "  Camiseta   Básica "},
    {"categoria_id", 13},
    {"preco", 4990},
    {"custo", 2000},
    {"variacoes",
     {{{"tamanho", "p"}, {"cor", "Azul"}, {"estoque_inicial", 5}},
      {{"tamanho", "M"}, {"cor", "Azul"}, {"codigo", " abc123 "}, {"estoque_minimo", 2}}}},
    {"atacado", {{"preco", 3990}, {"minimo", 6}, {"obs", "ignorada"}}},
};

}  // namespace

TEST(CatalogoCmd, ProdutoComGradeDoCadastroABusca) {
    // Both folders are declared before the program, so they are destroyed after it and still exist
    // while it shuts down.
    PastaTemporaria dados, cofre;
    Programa cmd(dados, cofre);
    ASSERT_TRUE(cmd.p.iniciou());
    abrir_loja(cmd);

    // The name loses its extra spaces and gains capitals. The id must come out as 13, the one
    // CAMISETA points at, so this call has to stay before the save.
    EXPECT_EQ(cmd("categoria_criar", {{"nome", " moda   praia "}}),
              ok(R"({"id":13,"nome":"Moda Praia","de_fabrica":false})"));
    EXPECT_EQ(cmd("produto_salvar", {{"produto", CAMISETA}}), ok("1"));

    // The first variation came without a code and gets a generated EAN-13: 200000000001 weighs 2x1
    // + 1x3 = 5, so the check digit is 10 - 5 = 5. The code typed as " abc123 " is stored trimmed
    // and in capitals, and `obs` is gone. Keys are compared in this exact order.
    const std::string salvo =
        R"({"id":1,"descricao":"Camiseta Básica","categoria_id":13,"preco":4990,"custo":2000,"garantia_meses":null,)"
        R"("ativo":true,"variacoes":[)"
        R"({"id":1,"tamanho":"P","cor":"Azul","codigo":"2000000000015","estoque_minimo":0,"saldo":5,"ativa":true,"fora":0},)"
        R"({"id":2,"tamanho":"M","cor":"Azul","codigo":"ABC123","estoque_minimo":2,"saldo":0,"ativa":true,"fora":0}],)"
        R"("atacado":{"preco":3990,"minimo":6}})";
    EXPECT_EQ(cmd("produto_obter", {{"id", 1}}), ok(salvo));
    EXPECT_EQ(cmd("produto_obter", {{"id", 2}}), erro("Produto não encontrado."));

    // The summary adds up the variations: stock is 5 + 0 = 5. One is in alert, the M, with a
    // balance of 0 against a minimum of 2; the P has 5 against 0.
    const std::string resumo =
        R"([{"id":1,"descricao":"Camiseta Básica","categoria_id":13,"categoria":"Moda Praia","preco":4990,"custo":2000,)"
        R"("ativo":true,"variacoes":2,"estoque":5,"em_alerta":1}])";
    EXPECT_EQ(cmd("produtos_listar", {{"busca", "abc123"}}), ok(resumo));
    EXPECT_EQ(cmd("produtos_listar", {{"busca", " CAMISETA "}}), ok(resumo));
    // A code has to match in full: "abc12" is only the start of ABC123 and finds nothing.
    EXPECT_EQ(cmd("produtos_listar", {{"busca", "abc12"}}), ok("[]"));

    // An update answers the same id; the audit keeps the price from before.
    auto alterado = CAMISETA;
    alterado["preco"] = 5990;
    // Only variation 1 is sent, by its id. Leaving variation 2 out does not remove it: the
    // cashier's search by its code further down still finds the product.
    alterado["variacoes"] = {{{"id", 1}, {"estoque_minimo", 1}}};
    EXPECT_EQ(cmd("produto_salvar", {{"id", 1}, {"produto", alterado}}), ok("1"));

    // A key the product does not declare is refused before the guard looks at the session.
    auto com_marca = CAMISETA;
    com_marca["marca"] = "X";
    const std::string chave_desconhecida = erro(
        "invalid args `produto` for command `produto_salvar`: unknown field `marca`, expected one of `descricao`, "
        "`categoria_id`, `preco`, `custo`, `garantia_meses`, `ativo`, `variacoes`, `atacado`");
    EXPECT_EQ(cmd("produto_salvar", {{"produto", com_marca}}), chave_desconhecida);

    // The cashier lists and reads, but saves nothing and creates no category.
    ASSERT_EQ(cmd.entrar("caio", "1234").substr(0, 6), "{\"ok\":");
    EXPECT_EQ(cmd("produto_salvar", {{"produto", CAMISETA}}), erro(SEM_PERMISSAO));
    // The same unknown key gives the cashier the same answer as the owner, while the well-formed
    // product above gets the permission refusal. The two lines together fix the order: arguments
    // first, guard second.
    EXPECT_EQ(cmd("produto_salvar", {{"produto", com_marca}}), chave_desconhecida);
    EXPECT_EQ(cmd("categoria_criar", {{"nome", "Inverno"}}), erro(SEM_PERMISSAO));
    // Only the start is compared, because the update changed the price and the minimum and
    // `resumo` no longer describes the product.
    EXPECT_EQ(cmd("produtos_listar", {{"busca", "abc123"}}).substr(0, 14), R"({"ok":[{"id":1)");

    // Back as the owner: the trail of the day, in order.
    ASSERT_EQ(cmd.entrar("ana", "segredo1").substr(0, 6), "{\"ok\":");
    EXPECT_EQ(cmd("auditoria_conferir"), ok("null"));
    // Closing the input tells the program that no more commands come, so it has to precede the
    // wait for its exit code.
    cmd.p.fechar_entrada();
    EXPECT_EQ(cmd.p.esperar(), 0) << cmd.p.erro_inteiro();
}

TEST(CatalogoCmd, EstoqueFotoPoliticaEExclusao) {
    PastaTemporaria dados, cofre;
    Programa cmd(dados, cofre);
    ASSERT_TRUE(cmd.p.iniciou());
    abrir_loja(cmd);
    auto sem_categoria = CAMISETA;
    // This run never creates category 13, so the product moves to category 1.
    sem_categoria["categoria_id"] = 1;
    ASSERT_EQ(cmd("produto_salvar", {{"produto", sem_categoria}}), ok("1"));
    // A single variation without opening stock. It becomes variation 3 of product 2, and the same
    // object is saved again later as product 3.
    sem_categoria["variacoes"] = {{{"tamanho", "U"}}};
    ASSERT_EQ(cmd("produto_salvar", {{"produto", sem_categoria}}), ok("2"));

    // The answer counts the lines recorded. The line with quantity 0 is dropped, so it is 1, and
    // variation 2 goes from 0 to 10.
    EXPECT_EQ(cmd("estoque_lancar", {{"lancamento", {{"tipo", "entrada"}, {"motivo", "NF 123"},
                                                     {"itens", {{{"variacao_id", 2}, {"quantidade", 10}},
                                                                {{"variacao_id", 1}, {"quantidade", 0}}}}}}}),
              ok("1"));
    // Taking 6 from a balance of 5 would leave -1, so nothing is written and the next count still
    // starts from 5.
    EXPECT_EQ(cmd("estoque_lancar", {{"lancamento", {{"tipo", "ajuste"}, {"motivo", "peça avariada"},
                                                     {"itens", {{{"variacao_id", 1}, {"quantidade", -6}}}}}}}),
              erro("O ajuste deixaria Camiseta Básica (P · Azul) com estoque negativo: o saldo atual é 5."));
    // Variation 1 is counted as 4 against 5, one piece missing; variation 2 matches its 10 and
    // needs no adjustment.
    EXPECT_EQ(cmd("estoque_inventario", {{"inventario", {{"contagens", {{{"variacao_id", 1}, {"contado", 4}},
                                                                        {{"variacao_id", 2}, {"contado", 10}}}}}}}),
              ok(R"({"conferidas":2,"ajustadas":1,"sobras":0,"faltas":1})"));
    auto historico = ordered_json::parse(cmd("estoque_historico", {{"produtoId", 1}}))["ok"];
    // Three movements: the opening 5, the entry of 10 and the inventory's -1. The zero line and
    // the refused adjustment left none. The newest comes first.
    ASSERT_EQ(historico.size(), 3u);
    EXPECT_EQ(historico[0]["motivo"], "Inventário");
    EXPECT_EQ(historico[0]["quantidade"], -1);

    // A photo comes back as it went; a product with history stays, one without goes.
    const std::string foto = "/9j/" + std::string(132, 'A') + "/9k=";
    EXPECT_EQ(cmd("produto_foto_salvar", {{"id", 3}, {"jpeg", foto}}), erro("Produto não encontrado."));
    EXPECT_EQ(cmd("produto_foto_salvar", {{"id", 1}, {"jpeg", foto}}), ok("null"));
    EXPECT_EQ(cmd("produto_foto", {{"id", 1}}), ok("\"" + foto + "\""));
    // A refused removal is still an `ok` answer, with the reasons listed, so the caller has to
    // look at `resultado`. The photo read further down shows that the product was kept.
    EXPECT_EQ(cmd("cadastro_excluir", {{"qual", "produto"}, {"id", 1}}),
              ok(R"({"resultado":"tem_historico","historico":["entradas, ajustes ou vendas no estoque"]})"));
    // Product 3 has no opening stock and so no movement, which is what lets it be removed.
    ASSERT_EQ(cmd("produto_salvar", {{"produto", sem_categoria}}), ok("3"));
    EXPECT_EQ(cmd("cadastro_excluir", {{"qual", "produto"}, {"id", 3}}), ok(R"({"resultado":"excluido"})"));
    EXPECT_EQ(cmd("produto_obter", {{"id", 3}}), erro("Produto não encontrado."));

    // The ends are trimmed and the Windows line break becomes a single \n, shown here in its JSON
    // escape.
    EXPECT_EQ(cmd("politica_troca_salvar", {{"texto", " Trocas em 30 dias.\r\nTraga a etiqueta. "}}),
              ok(R"("Trocas em 30 dias.\nTraga a etiqueta.")"));
    ASSERT_EQ(cmd.entrar("caio", "1234").substr(0, 6), "{\"ok\":");
    EXPECT_EQ(cmd("politica_troca_obter"), ok(R"("Trocas em 30 dias.\nTraga a etiqueta.")"));
    EXPECT_EQ(cmd("produto_foto", {{"id", 1}}), ok("\"" + foto + "\""));
    // An empty list of counts is readable as an argument, so the answer comes from the guard.
    EXPECT_EQ(cmd("estoque_inventario", {{"inventario", {{"contagens", ordered_json::array()}}}}), erro(SEM_PERMISSAO));
    ASSERT_EQ(cmd.entrar("ana", "segredo1").substr(0, 6), "{\"ok\":");
    EXPECT_EQ(cmd("auditoria_conferir"), ok("null"));
    cmd.p.fechar_entrada();
    EXPECT_EQ(cmd.p.esperar(), 0) << cmd.p.erro_inteiro();
}
