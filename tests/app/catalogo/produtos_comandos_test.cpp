// produtos_listar, produto_obter, produto_salvar and the photo commands, called
// through the dispatcher as the window calls them.
#include <gtest/gtest.h>

#include "app/catalogo/base64.hpp"
#include "app/catalogo/apoio_catalogo.hpp"

using balcora::app::Json;
using balcora::teste::Catalogo;
using balcora::teste::frase;

namespace {

// The default is one variation with every field left out, the least a save accepts in these tests,
// so a case can spoil a single field and be sure of what is refused.
Json produto(Json variacoes = Json::array({Json::object()})) {
    return {{"descricao", "Camiseta"}, {"categoria_id", 1}, {"preco", 4990}, {"custo", 2000}, {"variacoes", variacoes}};
}

// A JPEG-shaped byte string of `n` bytes.
std::vector<std::uint8_t> jpeg(std::size_t n) {
    // `n` must be at least 3 or the writes below fall outside the vector, and at least 5 for the
    // start and end marks not to overlap.
    std::vector<std::uint8_t> b(n);
    // Since 31 is odd, the filler runs through all 256 byte values before repeating, so a byte
    // changed on the way to the database and back would show. At i = 9, 286 wraps to 30.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    b[0] = 0xFF, b[1] = 0xD8, b[2] = 0xFF, b[n - 2] = 0xFF, b[n - 1] = 0xD9;
    return b;
}

}  // namespace

TEST(ProdutosComandos, RecusasNaoGravamNemAuditam) {
    Catalogo cat;
    // This product owns the code ABC1 and the id 1 that two of the cases need.
    ASSERT_EQ(cat("produto_salvar", {{"produto", produto({{{"codigo", "ABC1"}}})}}), "1");
    // Switched off directly in the database: an inactive category is refused with the same words
    // as a missing one.
    cat.sql("UPDATE categorias SET ativa = 0 WHERE id = 5");
    // Each case starts from a fresh valid product and changes one thing, so cases cannot affect
    // each other.
    auto com = [](auto&& mudar) {
        Json p = produto();
        mudar(p);
        return p;
    };
    struct Caso {
        Json argumentos;
        std::string resposta;
    };
    // Several cases sit just past a rule. Sizes "p" and "P" are the same once in capitals.
    // 789123456789 weighs 36 + 3 x 33 = 135, so its check digit is 5, not 0. A wholesale price
    // equal to the normal 4990 is not lower. " abc1 " becomes the ABC1 already taken.
    const Caso casos[] = {
        {{{"produto", com([](Json& p) { p["descricao"] = " \t "; })}},
         frase("Digite a descrição do produto (até 120 caracteres).")},
        {{{"produto", com([](Json& p) { p["preco"] = 0; })}}, frase("O preço de venda precisa ser maior que zero.")},
        {{{"produto", com([](Json& p) { p["variacoes"] = {{{"tamanho", "p"}}, {{"tamanho", "P"}}}; })}},
         frase("A variação P aparece duas vezes.")},
        {{{"produto", com([](Json& p) { p["variacoes"] = {{{"codigo", "7891234567890"}}}; })}},
         frase("Código de barras 7891234567890 inválido: confira os números (o último dígito não confere).")},
        {{{"produto", com([](Json& p) { p["atacado"] = {{"preco", 4990}, {"minimo", 2}}; })}},
         frase("O preço de atacado precisa ser menor que o preço normal.")},
        {{{"produto", com([](Json& p) { p["variacoes"] = {{{"codigo", " abc1 "}}}; })}},
         frase("O código ABC1 já está em outro produto.")},
        {{{"produto", com([](Json& p) { p["categoria_id"] = 5; })}}, frase("Categoria não encontrada. Escolha outra.")},
        {{{"id", 9}, {"produto", produto()}}, frase("Produto não encontrado.")},
        {{{"id", 1}, {"produto", com([](Json& p) { p["variacoes"] = {{{"id", 7}}}; })}},
         frase("Uma das variações não pertence a este produto.")},
    };
    // One text holds the counts of products, variations and audit records and the last internal
    // code handed out. The code matters because a refused save must not use up a number from the
    // sequence.
    const auto antes = cat.linhas("SELECT count(*) || ' ' || (SELECT count(*) FROM variacoes) || ' ' || "
                                  "(SELECT ultimo FROM codigo_interno_seq) || ' ' || (SELECT count(*) FROM auditoria) "
                                  "FROM produtos");
    for (const auto& c : casos) EXPECT_EQ(cat("produto_salvar", c.argumentos), c.resposta) << c.argumentos.dump();
    EXPECT_EQ(cat.linhas("SELECT count(*) || ' ' || (SELECT count(*) FROM variacoes) || ' ' || "
                         "(SELECT ultimo FROM codigo_interno_seq) || ' ' || (SELECT count(*) FROM auditoria) "
                         "FROM produtos"),
              antes);
}

TEST(ProdutosComandos, ArgumentosLidosAntesDaGuarda) {
    Catalogo cat;
    cat.app.entrar({});  // no permission at all: the reader still answers first
    auto com = [](auto&& mudar) {
        Json p = produto();
        mudar(p);
        return Json{{"produto", p}};
    };
    const std::string inicio = "invalid args `produto` for command `produto_salvar`: ";
    // Each case stops at the reader. 49.9 is refused rather than rounded, 65536 is one above the
    // largest u16, and a null size is an error although the size may be left out.
    const std::pair<Json, std::string> casos[] = {
        {com([](Json& p) { p["variacoes"][0]["peso"] = 1; }),
         inicio + "unknown field `peso`, expected one of `id`, `tamanho`, `cor`, `codigo`, `estoque_minimo`, "
                  "`estoque_inicial`, `ativa`"},
        {com([](Json& p) { p.erase("custo"); }), inicio + "missing field `custo`"},
        {com([](Json& p) { p["preco"] = 49.9; }), inicio + "invalid type: floating point `49.9`, expected i64"},
        {com([](Json& p) { p["variacoes"][0]["tamanho"] = nullptr; }),
         inicio + "invalid type: null, expected a string"},
        {com([](Json& p) { p["garantia_meses"] = 65536; }),
         inicio + "invalid value: integer `65536`, expected u16"},
    };
    for (const auto& [args, erro] : casos) EXPECT_EQ(cat("produto_salvar", args), frase(erro)) << args.dump();
    // A missing `busca` is an error, not a search for everything.
    EXPECT_EQ(cat("produtos_listar"), frase("invalid args `busca` for command `produtos_listar`: command produtos_listar missing required key busca"));
    // Keys of the wholesale rule it does not know are ignored; the guard then refuses.
    EXPECT_EQ(cat("produto_salvar", com([](Json& p) { p["atacado"] = {{"preco", 1}, {"minimo", 2}, {"x", 1}}; })),
              frase("Seu usuário não tem permissão para esta ação."));
}

TEST(ProdutosComandos, AuditoriaDaCriacaoEDaAlteracao) {
    Catalogo cat;
    Json p = produto({{{"tamanho", "P"}}, {{"tamanho", "M"}}});
    // A warranty of 0 months is accepted and reads back as null at the end of the test.
    p["garantia_meses"] = 0;
    ASSERT_EQ(cat("produto_salvar", {{"produto", p}}), "1");
    p["preco"] = 5990;
    p["atacado"] = {{"preco", 3000}, {"minimo", 3}};
    // Only variation 2 is sent, and it is switched off. The audit's `variacoes` counts the
    // variations sent, 1, not the two the product has.
    p["variacoes"] = {{{"id", 2}, {"ativa", false}}};
    ASSERT_EQ(cat("produto_salvar", {{"id", 1}, {"produto", p}}), "1");
    // A null wholesale rule removes the one in force; the audit keeps the removed values in
    // `atacado_antes`.
    p["atacado"] = nullptr;
    ASSERT_EQ(cat("produto_salvar", {{"id", 1}, {"produto", p}}), "1");
    EXPECT_EQ(cat.auditorias(),
              (std::vector<std::string>{
                  R"(produto_criado {"atacado":null,"atacado_antes":null,"descricao":"Camiseta","preco":4990,"preco_antes":null,"produto_id":1,"variacoes":2})",
                  R"(produto_alterado {"atacado":{"minimo":3,"preco":3000},"atacado_antes":null,"descricao":"Camiseta","preco":5990,"preco_antes":4990,"produto_id":1,"variacoes":1})",
                  R"(produto_alterado {"atacado":null,"atacado_antes":{"minimo":3,"preco":3000},"descricao":"Camiseta","preco":5990,"preco_antes":5990,"produto_id":1,"variacoes":1})",
              }));
    auto lido = Json::parse(cat("produto_obter", {{"id", 1}}));
    EXPECT_EQ(lido["garantia_meses"], nullptr);
    // Both variations are still there: the one left out of the updates keeps its place, and the
    // inactive one is still read.
    EXPECT_EQ(lido["variacoes"][1]["ativa"], false);
}

TEST(ProdutosComandos, FotoIdaEVoltaEOrdemDasRecusas) {
    Catalogo cat;
    ASSERT_EQ(cat("produto_salvar", {{"produto", produto()}}), "1");
    // 200 x 1024 bytes, the largest photo accepted.
    const auto maior = jpeg(204'800);
    const std::string texto = balcora::app::para_base64(maior);
    // Base64 writes 4 characters for each 3 bytes begun: 204,800 / 3 rounds up to 68,267 groups,
    // and 68,267 x 4 = 273,068.
    ASSERT_EQ(texto.size(), 273'068u);
    EXPECT_EQ(cat("produto_foto_salvar", {{"id", 1}, {"jpeg", texto}}), "null");
    EXPECT_EQ(cat("produto_foto", {{"id", 1}}), Json(texto).dump());
    {
        // The connection and the statement live only in this block, so neither is held while the
        // later commands use the pool.
        auto c = cat.app.estado->banco.pool->emprestar();
        auto st = (*c)->preparar("SELECT jpeg FROM produto_fotos WHERE produto_id = 1");
        // A failed step and a missing row both count as false here.
        ASSERT_TRUE(st->passo().value_or(false));
        EXPECT_EQ(st->blob(0), maior);  // byte for byte
    }
    const std::string menor = balcora::app::para_base64(jpeg(100));
    // One byte of the opening mark is changed, so the text decodes well but the content is not a
    // JPEG.
    auto png = jpeg(500);
    png[1] = 0x50;
    auto sem_fim = jpeg(500);
    sem_fim.back() = 0;
    const std::string grande = frase("A foto passou de 200 KB. Escolha outra imagem.");
    const std::string ilegivel = frase("Não deu para ler a imagem. Escolha outra.");
    const std::string nao_jpeg = frase("A foto precisa ser uma imagem JPEG de até 200 KB. Escolha outra imagem.");
    const std::string sem_produto = frase("Produto não encontrado.");
    struct Caso {
        Json args;
        std::string resposta;
    };
    // The order fixed here is length of the text, decoding, existence of the product, JPEG rules.
    // A photo of 204,801 bytes also gives 68,267 groups and the same 273,068 characters, so its
    // one extra byte can only be caught by counting after decoding. At the other end, 99 bytes are
    // too few, while the 100 of `menor` are accepted.
    const Caso casos[] = {
        {{{"id", 9}, {"jpeg", std::string(273'075, 'A')}}, grande},  // size before existence
        {{{"id", 9}, {"jpeg", "data:image/jpeg;base64," + menor}}, ilegivel},
        {{{"id", 1}, {"jpeg", menor.substr(0, menor.size() - 1)}}, ilegivel},  // padding cut
        {{{"id", 9}, {"jpeg", balcora::app::para_base64(png)}}, sem_produto},  // existence before the JPEG rules
        {{{"id", 1}, {"jpeg", balcora::app::para_base64(png)}}, nao_jpeg},
        {{{"id", 1}, {"jpeg", balcora::app::para_base64(sem_fim)}}, nao_jpeg},
        {{{"id", 1}, {"jpeg", balcora::app::para_base64(jpeg(99))}}, nao_jpeg},
        {{{"id", 1}, {"jpeg", balcora::app::para_base64(jpeg(204'801))}}, nao_jpeg},
        {{{"id", 1}, {"jpeg", ""}}, nao_jpeg},  // an empty text is not a removal
    };
    // Some arguments run to hundreds of thousands of characters, so the failure message shows only
    // the first 80.
    for (const auto& c : casos) EXPECT_EQ(cat("produto_foto_salvar", c.args), c.resposta) << c.args.dump().substr(0, 80);
    // None of the refusals touched the photo saved before them.
    EXPECT_EQ(cat("produto_foto", {{"id", 1}}), Json(texto).dump());

    EXPECT_EQ(cat("produto_foto_salvar", {{"id", 1}, {"jpeg", menor}}), "null");  // replaces
    EXPECT_EQ(cat("produto_foto", {{"id", 1}}), Json(menor).dump());
    // A missing `jpeg` and a null one both remove the photo. The second call finds nothing to
    // remove and still succeeds, with its own audit record.
    EXPECT_EQ(cat("produto_foto_salvar", {{"id", 1}}), "null");
    EXPECT_EQ(cat("produto_foto_salvar", {{"id", 1}, {"jpeg", nullptr}}), "null");
    EXPECT_EQ(cat("produto_foto", {{"id", 1}}), "null");
    // Reading the photo of a product that does not exist gives null, the same as a product without
    // one.
    EXPECT_EQ(cat("produto_foto", {{"id", 9}}), "null");
    EXPECT_EQ(cat.auditorias(1),
              (std::vector<std::string>{R"(produto_foto {"foto":true,"produto_id":1})",
                                        R"(produto_foto {"foto":true,"produto_id":1})",
                                        R"(produto_foto {"foto":false,"produto_id":1})",
                                        R"(produto_foto {"foto":false,"produto_id":1})"}));
}
