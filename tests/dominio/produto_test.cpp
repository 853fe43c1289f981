/*
 * Checks the rules for products, their variations and codes, category names and search terms, with
 * the sentences for refusals. The refusal cases start from the valid record of produto(), change
 * it and compare the error's kind and detail, the detail being the text that the sentence quotes.
 * Accepted input is compared with what is to be stored, or just shown to pass at its limits.
 * Several cases depend on order, such as whether length is measured before or after a change of
 * letter case, and fix that order.
 */
#include "dominio/produto.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

using T = ErroProduto::Tipo;

// Leaves id and the stock fields at their defaults, so a test sets just what it is about. Without
// a third argument the variation has no code.
DadosVariacao variacao(std::string tamanho, std::string cor, std::optional<std::string> codigo = {}) {
    return DadosVariacao{.tamanho = std::move(tamanho), .cor = std::move(cor), .codigo = std::move(codigo)};
}

// The valid base of the product tests. Other cases rely on its values: the wholesale limits are
// set around the price of 4990, and the repeated variation clashes with "p" and "Azul".
DadosProduto produto() {
    return DadosProduto{.descricao = "Camiseta polo",
                        .categoria_id = 1,
                        .preco = 4990,
                        .custo = 2000,
                        .variacoes = {variacao("p", "Azul")}};
}

// EXPECT_FALSE records a failure but doesn't stop the test, and reading error() from a success is
// undefined. So an accepted product returns a made-up error whose detail, "aceito", matches none
// of the expected ones, and the caller's comparison fails as well.
ErroProduto erro(const DadosProduto& p) {
    auto r = normalizar_produto(p);
    EXPECT_FALSE(r);
    return r ? ErroProduto{T::descricao, "aceito"} : r.error();
}

TEST(NormalizarProduto, NormalizaDescricaoTamanhoCorECodigo) {
    DadosProduto p = produto();
    p.descricao = "  Camiseta \t polo   lisa ";
    p.garantia_meses = 0;
    // Sizes go to upper case, while colours keep their case and lose just the extra spaces. The
    // blank code of the last variation becomes no code at all, not an invalid one.
    p.variacoes = {variacao(" p ", "azul  marinho", " 7896543210982 "), variacao("gg", "", "abc1"),
                   variacao("", "", "   ")};
    auto r = normalizar_produto(p);
    // Must be an ASSERT, since the lines below read the value. The streamed message is evaluated
    // only on failure, when there is an error to read.
    ASSERT_TRUE(r) << mensagem(r.error());
    EXPECT_EQ(r->descricao, "Camiseta polo lisa");
    // A guarantee of zero months is stored as no guarantee.
    EXPECT_EQ(r->garantia_meses, std::nullopt);
    EXPECT_EQ(r->variacoes[0].tamanho, "P");
    EXPECT_EQ(r->variacoes[0].cor, "azul marinho");
    EXPECT_EQ(r->variacoes[0].codigo, "7896543210982");
    EXPECT_EQ(r->variacoes[1].codigo, "ABC1");
    EXPECT_EQ(r->variacoes[2].codigo, std::nullopt);
}

TEST(NormalizarProduto, Recusas) {
    struct Caso {
        const char* nome;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*mudar)(DadosProduto&);
        ErroProduto esperado;
    };
    // A detail is given where the sentence has to quote something, and it shows the normalized
    // text: "P · azul" for a repeated variation, "ABC1" for "abc1" and "ABC1". The size of eleven
    // ß has 11 characters as typed but 22 after upper-casing to SS, beyond the limit of 20, so
    // length is measured after the change of case. A wholesale minimum outside 2 to 999 and a
    // wholesale price that isn't between zero and the normal price share one kind and differ in
    // their phrase.
    const Caso casos[] = {
        {"descrição só de espaços", [](DadosProduto& p) { p.descricao = " \t "; }, {T::descricao, {}}},
        {"descrição de 121", [](DadosProduto& p) { p.descricao = std::string(121, 'a'); }, {T::descricao, {}}},
        {"descrição com controle", [](DadosProduto& p) { p.descricao = "Meia\x01"; }, {T::descricao, {}}},
        {"sem categoria", [](DadosProduto& p) { p.categoria_id = 0; }, {T::categoria, {}}},
        {"preço zero", [](DadosProduto& p) { p.preco = 0; }, {T::preco, {}}},
        {"custo negativo", [](DadosProduto& p) { p.custo = -1; }, {T::custo, {}}},
        {"garantia 61", [](DadosProduto& p) { p.garantia_meses = 61; }, {T::garantia, {}}},
        {"sem variação", [](DadosProduto& p) { p.variacoes.clear(); }, {T::sem_variacao, {}}},
        {"201 variações",
         [](DadosProduto& p) {
             p.variacoes.clear();
             // The number serves as the size, so no two variations are equal and the count, one
             // above 200, is the sole reason for refusal.
             for (int i = 0; i < 201; ++i) p.variacoes.push_back(variacao(std::to_string(i), ""));
         },
         {T::variacoes_demais, {}}},
        {"tamanho de 21", [](DadosProduto& p) { p.variacoes[0].tamanho = std::string(21, 'x'); }, {T::tamanho_cor, {}}},
        {"cor com símbolo", [](DadosProduto& p) { p.variacoes[0].cor = "Azul*"; }, {T::tamanho_cor, {}}},
        {"tamanho que cresce ao ir para maiúsculas",
         [](DadosProduto& p) { p.variacoes[0].tamanho = "ßßßßßßßßßßß"; }, {T::tamanho_cor, {}}},
        {"mesma variação em outra caixa",
         [](DadosProduto& p) { p.variacoes.push_back(variacao("P", "azul")); },
         {T::variacao_repetida, "P · azul"}},
        {"duas únicas",
         [](DadosProduto& p) { p.variacoes = {variacao("", ""), variacao(" ", "")}; },
         {T::variacao_repetida, "Único"}},
        {"EAN-13 com dígito errado",
         [](DadosProduto& p) { p.variacoes[0].codigo = "7896543210983"; },
         {T::codigo_barras, "7896543210983"}},
        {"código com hífen", [](DadosProduto& p) { p.variacoes[0].codigo = "AB-1"; }, {T::codigo_invalido, "AB-1"}},
        {"código de 21", [](DadosProduto& p) { p.variacoes[0].codigo = std::string(21, 'A'); },
         {T::codigo_invalido, std::string(21, 'A')}},
        {"código repetido noutra caixa",
         [](DadosProduto& p) {
             // The sizes differ, so the variations are distinct and the clash is in the codes
             // alone, once both are in upper case.
             p.variacoes = {variacao("P", "", "abc1"), variacao("M", "", "ABC1")};
         },
         {T::codigo_repetido, "ABC1"}},
        {"estoque negativo", [](DadosProduto& p) { p.variacoes[0].estoque_minimo = -1; }, {T::estoque, {}}},
        {"estoque acima de um milhão", [](DadosProduto& p) { p.variacoes[0].estoque_inicial = 1'000'001; },
         {T::estoque, {}}},
        {"atacado mínimo 1", [](DadosProduto& p) { p.atacado = Atacado{100, 1}; },
         {T::atacado, std::string(frase_atacado_minimo)}},
        {"atacado mínimo 1000", [](DadosProduto& p) { p.atacado = Atacado{100, 1000}; },
         {T::atacado, std::string(frase_atacado_minimo)}},
        {"atacado igual ao preço", [](DadosProduto& p) { p.atacado = Atacado{4990, 2}; },
         {T::atacado, std::string(frase_atacado_preco)}},
        {"atacado zero", [](DadosProduto& p) { p.atacado = Atacado{0, 2}; },
         {T::atacado, std::string(frase_atacado_preco)}},
    };
    for (const Caso& c : casos) {
        // A new base for each case, so that changes don't add up.
        DadosProduto p = produto();
        c.mudar(p);
        EXPECT_EQ(erro(p), c.esperado) << c.nome;
    }
}

TEST(NormalizarProduto, LimitesAceitos) {
    DadosProduto p = produto();
    p.descricao = std::string(120, 'a');
    p.garantia_meses = 60;
    p.custo = 0;
    // The highest values accepted: one below the price of 4990, and 999 pieces. The line with
    // Atacado{1, 2} tests the other end of both ranges.
    p.atacado = Atacado{4989, 999};
    // The colour holds the signs accepted besides letters and digits. The code has seven digits, a
    // length for which no check digit is required.
    p.variacoes = {variacao(std::string(20, 'x'), "Açaí, 1/2-3.5"), variacao("", "", "1234567")};
    p.variacoes[0].estoque_inicial = 1'000'000;
    EXPECT_TRUE(normalizar_produto(p));
    p.atacado = Atacado{1, 2};
    EXPECT_TRUE(normalizar_produto(p));
}

TEST(NormalizarProduto, VariacaoExistenteNaoCriaEstoque) {
    DadosProduto p = produto();
    p.variacoes = {variacao("P", ""), variacao("M", "")};
    // An id marks a variation that already exists. Its initial stock is set to 0 without an error,
    // while the new one beside it keeps its 50.
    p.variacoes[0].id = 7;
    p.variacoes[0].estoque_inicial = 50;
    p.variacoes[1].estoque_inicial = 50;
    auto r = normalizar_produto(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->variacoes[0].estoque_inicial, 0);
    EXPECT_EQ(r->variacoes[1].estoque_inicial, 50);
}

TEST(ValidarCodigoProduto, GtinPorTamanho) {
    struct Caso {
        const char* codigo;
        std::optional<T> erro;
    };
    // A code of digits alone has its last digit checked when its length is 8, 12, 13 or 14; with
    // 7, 9 or 20 digits it is taken as it is. For 7896543210982 the first twelve digits, weighted
    // 1 and 3 in turn, add up to 118, and 2 more reach 120, so the last digit must be 2. Letters
    // must be ASCII, and an empty code is an error here, although a blank one in a product counts
    // as none.
    for (auto c : {Caso{"7896543210982", {}}, Caso{"7896543210983", T::codigo_barras},
                   Caso{"036000291452", {}}, Caso{"036000291453", T::codigo_barras}, Caso{"96385074", {}},
                   Caso{"96385075", T::codigo_barras}, Caso{"17896543210989", {}},
                   Caso{"17896543210980", T::codigo_barras}, Caso{"1234567", {}}, Caso{"123456789", {}},
                   Caso{"ABC123", {}}, Caso{"", T::codigo_invalido}, Caso{"AB 1", T::codigo_invalido},
                   Caso{"ÇA", T::codigo_invalido}, Caso{"12345678901234567890", {}}}) {
        auto r = validar_codigo_produto(c.codigo);
        if (c.erro) {
            ASSERT_FALSE(r) << c.codigo;
            // The detail is the code exactly as passed, since the sentence quotes it.
            EXPECT_EQ(r.error(), (ErroProduto{*c.erro, c.codigo}));
        } else {
            EXPECT_TRUE(r) << c.codigo;
        }
    }
}

TEST(RotuloVariacao, Formas) {
    EXPECT_EQ(rotulo_variacao("P", "Azul"), "P · Azul");
    EXPECT_EQ(rotulo_variacao("P", ""), "P");
    EXPECT_EQ(rotulo_variacao("", "Azul"), "Azul");
    EXPECT_EQ(rotulo_variacao("", ""), "Único");
}

TEST(NormalizarNomeCategoria, RecaseiaEJunta) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    // Words get an initial capital, but short ones in capitals such as TV, PET and 2XL stay, while
    // 3D becomes "3d". Just blanks start a new word: "pet-SHOP" gives "Pet-shop", with no capital
    // after the hyphen, and the slash acts likewise. Tabs and non-breaking spaces count as blanks
    // and are joined into one space.
    for (auto c : {Caso{"moda  PRAIA", "Moda Praia"}, Caso{"TV & Som", "TV & Som"}, Caso{"camisetas", "Camisetas"},
                   Caso{"INFANTIL", "Infantil"}, Caso{"3D", "3d"}, Caso{"A", "A"}, Caso{"PET", "PET"},
                   Caso{"óculos", "Óculos"}, Caso{"ÓCULOS", "Óculos"}, Caso{"cama/mesa-banho", "Cama/mesa-banho"},
                   Caso{"\tbonés \u00A0 e  chapéus ", "Bonés E Chapéus"}, Caso{"usb DVDs e", "Usb Dvds E"},
                   Caso{"pet-SHOP & 2XL", "Pet-shop & 2XL"},
                   // Letters and digits of any script; full case mapping, so a word may grow.
                   Caso{"ОДЕЖДА детская", "Одежда Детская"}, Caso{"ΣΟΦΙΑ", "Σοφια"}, Caso{"東京 ٣", "東京 ٣"},
                   Caso{"ßport ﬁlmes", "SSport FIlmes"}}) {
        auto r = normalizar_nome_categoria(c.entrada);
        ASSERT_TRUE(r) << c.entrada;
        EXPECT_EQ(*r, c.saida);
    }
}

TEST(NormalizarNomeCategoria, Recusas) {
    using C = ErroCategoria::Tipo;
    struct Caso {
        // A std::string rather than a const char*, because some entries are built at run time and
        // a pointer into such a temporary would dangle.
        std::string entrada;
        C tipo;
    };
    for (const auto& c : {Caso{"   ", C::vazio}, Caso{"Moda, praia", C::caracteres}, Caso{"Moda!", C::caracteres},
                          Caso{std::string(41, 'a'), C::longo}, Caso{std::string(20, 'a') + " " + std::string(20, 'b'), C::longo}}) {
        auto r = normalizar_nome_categoria(c.entrada);
        ASSERT_FALSE(r) << c.entrada;
        EXPECT_EQ(r.error().tipo, c.tipo) << c.entrada;
    }
    EXPECT_TRUE(normalizar_nome_categoria(std::string(40, 'a')));
    // The sign is checked before the length; the length after re-casing.
    EXPECT_EQ(normalizar_nome_categoria(std::string(41, 'a') + "!").error().tipo, C::caracteres);
    // The ligature turns into the two letters "FI" when capitalized, so 40 characters typed become
    // 41, one over the limit.
    EXPECT_EQ(normalizar_nome_categoria("\uFB01" + std::string(39, 'a')).error().tipo, C::longo);
}

TEST(TermoDaBusca, SessentaCaracteresDepoisApara) {
    EXPECT_EQ(termo_da_busca("  calça \t"), "calça");
    // The cut comes before the trim: the 59 spaces use up all but one of the 60 characters, so
    // just "ç" is left. In the next case nothing is.
    EXPECT_EQ(termo_da_busca(std::string(59, ' ') + "ção"), "ç");
    EXPECT_EQ(termo_da_busca(std::string(60, ' ') + "X"), "");
    std::string clave;  // four bytes a character
    for (int i = 0; i < 70; ++i) clave += "\U0001D11E";
    // 60 characters of four bytes are 240 bytes, so the cut counts characters and doesn't split
    // one.
    EXPECT_EQ(termo_da_busca(clave), clave.substr(0, 240));
}

TEST(Frases, ProdutoECategoria) {
    const std::pair<T, const char*> fixas[] = {
        {T::descricao, "Digite a descrição do produto (até 120 caracteres)."},
        {T::categoria, "Escolha a categoria do produto."},
        {T::preco, "O preço de venda precisa ser maior que zero."},
        {T::custo, "O custo não pode ser negativo."},
        {T::garantia, "A garantia pode ser de até 60 meses."},
        {T::sem_variacao, "O produto precisa de pelo menos uma variação (ou deixe tamanho e cor em branco)."},
        {T::variacoes_demais, "Um produto pode ter no máximo 200 variações."},
        {T::tamanho_cor, "Tamanho e cor podem ter até 20 caracteres, sem símbolos estranhos."},
        {T::estoque, "Estoque inválido: use números inteiros de 0 a 1.000.000."},
    };
    // These kinds need no detail; their sentence is fixed by the kind alone.
    for (const auto& [tipo, frase] : fixas) EXPECT_EQ(mensagem(ErroProduto{tipo}), frase);
    // For atacado the kind isn't enough: the detail carries the phrase that tells the minimum
    // quantity from the price.
    EXPECT_EQ(mensagem(ErroProduto{T::atacado, std::string(frase_atacado_minimo)}),
              "O atacado vale a partir de 2 a 999 peças.");
    using C = ErroCategoria::Tipo;
    EXPECT_EQ(mensagem(ErroCategoria{C::vazio}), "Digite o nome da categoria.");
    EXPECT_EQ(mensagem(ErroCategoria{C::longo}), "O nome da categoria pode ter no máximo 40 caracteres.");
    EXPECT_EQ(mensagem(ErroCategoria{C::caracteres}),
              "Use só letras, números, espaço e os sinais - & / no nome da categoria.");
    EXPECT_EQ(mensagem(ErroProduto{T::variacao_repetida, "P · azul"}), "A variação P · azul aparece duas vezes.");
    EXPECT_EQ(mensagem(ErroProduto{T::codigo_barras, "7896543210983"}),
              "Código de barras 7896543210983 inválido: confira os números (o último dígito não confere).");
    EXPECT_EQ(mensagem(ErroProduto{T::codigo_invalido, "AB-1"}), "Código AB-1 inválido: use até 20 letras ou números.");
    EXPECT_EQ(mensagem(ErroProduto{T::codigo_repetido, "ABC1"}), "O código ABC1 aparece em duas variações.");
    EXPECT_EQ(mensagem(ErroProduto{T::atacado, std::string(frase_atacado_preco)}),
              "O preço de atacado precisa ser menor que o preço normal.");
    EXPECT_EQ(mensagem(ErroCategoria{ErroCategoria::Tipo::ja_existe, "Óculos"}), "Já existe a categoria \"Óculos\".");
}

}  // namespace
}  // namespace balcora::dominio
