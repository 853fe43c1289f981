/*
 * Saves products through gravar_produto on a fresh in-memory database and then checks what was
 * stored, either by raw SQL through linhas or by reading the product back with reler. The builders
 * produto and variacao supply a plausible request, so a test spells out just the fields it is
 * about. A save without an id creates a product; one with an id edits it. The cases cover internal
 * code numbering, the rollback of refused saves, the limits of an edit and how a product reads
 * back.
 */
#include "dados/produtos/produtos.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"
#include "dominio/texto.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;
using balcora::dominio::DadosProduto;
using balcora::dominio::DadosVariacao;
using balcora::dominio::soma_digito_gtin;

namespace {

DadosProduto produto(std::vector<DadosVariacao> variacoes, std::int64_t categoria = 1) {
    return DadosProduto{.descricao = "Camiseta", .categoria_id = categoria, .preco = 4990, .custo = 2000,
                        .variacoes = std::move(variacoes)};
}

// Without a code, gravar_produto generates an internal one; an opening stock of 0 leaves no stock
// movement behind.
DadosVariacao variacao(std::string tamanho, std::optional<std::string> codigo = {}, std::int64_t inicial = 0) {
    return DadosVariacao{.tamanho = std::move(tamanho), .codigo = std::move(codigo), .estoque_inicial = inicial};
}


}  // namespace

TEST(Produtos, CodigosInternosSeguemOContadorEPulamOsDigitados) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    // A generated code is 2, the counter in eleven digits and a check digit. Counter 1 gives
    // 200000000001, whose weighted sum 2 + 1 * 3 = 5 needs 5 more to reach 10, hence
    // 2000000000015.
    auto id = gravar_produto(pool, std::nullopt,
                             produto({variacao("P", std::nullopt, 12), variacao("M", "2000000000039"), variacao("G"),
                                      variacao("GG", std::nullopt, 0)}),
                             "demonstracao");
    ASSERT_TRUE(id) << id.error().depuracao();
    // The typed code takes number 3, so the third internal code skips it.
    EXPECT_EQ(linhas(pool, "SELECT tamanho || ' ' || codigo FROM variacoes ORDER BY id"),
              (std::vector<std::string>{"P 2000000000015", "M 2000000000039", "G 2000000000022", "GG 2000000000046"}));
    // The counter holds the last number used, 4, though just three codes were generated: the
    // skipped 3 is passed over for good.
    EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"4"});
    // P alone opened with stock, so it has the single movement; the explicit 0 of GG writes none,
    // like the default of G.
    EXPECT_EQ(linhas(pool, "SELECT tipo || ' ' || quantidade || ' ' || motivo || ' ' || usuario FROM estoque_movimentos"),
              std::vector<std::string>{"inicial 12 Estoque inicial no cadastro demonstracao"});
    EXPECT_EQ(linhas(pool, "SELECT group_concat(saldo) FROM estoque_saldos"), std::vector<std::string>{"12,0,0,0"});
}

TEST(Produtos, RecusaDesfazTudoInclusiveOContador) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    // A typed code and no opening stock leave the counter and the movements at zero, which the
    // final count relies on.
    ASSERT_TRUE(gravar_produto(pool, std::nullopt, produto({variacao("", "ABC123")}), "x"));
    {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar("UPDATE categorias SET ativa = 0 WHERE id = 5"));
    }
    struct Caso {
        DadosProduto produto;
        std::optional<std::int64_t> id;
        const char* frase;
    };
    // The first case puts the faulty variation second: P alone would take number 1 and record 3
    // pieces, so a partial save would show in the final count. An inactive category (5) and an
    // unknown one (99) get the same sentence. Variation 1 exists, but belongs to the product saved
    // above.
    const Caso casos[] = {
        {produto({variacao("P", std::nullopt, 3), variacao("M", "ABC123")}), std::nullopt,
         "O código ABC123 já está em outro produto."},
        {produto({variacao("P")}, 5), std::nullopt, "Categoria não encontrada. Escolha outra."},
        {produto({variacao("P")}, 99), std::nullopt, "Categoria não encontrada. Escolha outra."},
        {produto({variacao("P")}), 42, "Produto não encontrado."},
        {produto({DadosVariacao{.id = 1}}), std::nullopt, "Uma das variações não pertence a este produto."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.frase);
        auto r = gravar_produto(pool, caso.id, caso.produto, "x");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Regra);
        EXPECT_EQ(r.error().mensagem(), caso.frase);
    }
    EXPECT_EQ(linhas(pool, "SELECT count(*) || ' ' || (SELECT count(*) FROM variacoes) || ' ' || "
                           "(SELECT count(*) FROM estoque_movimentos) || ' ' || (SELECT ultimo FROM codigo_interno_seq) "
                           "FROM produtos"),
              std::vector<std::string>{"1 1 0 0"});
}

TEST(Produtos, ContadorNoFimRecusaSemAvancar) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    {
        auto c = pool.emprestar();
        // The largest number that fits the eleven digits of a code; the next one would make the
        // code a digit too long.
        ASSERT_TRUE((*c)->executar("UPDATE codigo_interno_seq SET ultimo = 99999999999"));
    }
    auto r = gravar_produto(pool, std::nullopt, produto({variacao("P")}), "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "Acabaram os códigos internos. Fale com o suporte.");
    EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"99999999999"});
}

namespace {

// Runs one statement on a pooled connection (fixtures that no command writes).
void executar(Pool& pool, const std::string& sql) {
    auto c = pool.emprestar();
    // A failed ASSERT leaves just this helper, not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(c);
    auto r = (*c)->executar(sql);
    ASSERT_TRUE(r) << sql << ": " << r.error().depuracao();
}

// ASSERT macros need a void function, so this one uses EXPECT. A missing product comes back empty
// without a failure; a read error also comes back empty but fails the test.
std::optional<balcora::dados::ProdutoCompleto> reler(Pool& pool, std::int64_t id) {
    auto c = pool.emprestar();
    EXPECT_TRUE(c);
    auto p = ler_produto(**c, id);
    EXPECT_TRUE(p) << p.error().depuracao();
    return p ? *p : std::nullopt;
}

}  // namespace

TEST(Produtos, AlteracaoSoMexeNoMinimoENaAtivaDasVariacoesNomeadas) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto id = gravar_produto(pool, std::nullopt, produto({variacao("P", "ABC123", 5), variacao("M")}), "ana");
    ASSERT_TRUE(id);
    auto antes = reler(pool, *id);
    ASSERT_TRUE(antes);
    const std::int64_t p_id = antes->variacoes[0].id;

    // The existing variation comes back with another size, code and opening
    // stock: only its minimum and active flag are written. M is left out.
    auto alterado = produto({DadosVariacao{.id = p_id, .tamanho = "XG", .codigo = "OUTRO1", .estoque_minimo = 2,
                                           .estoque_inicial = 9, .ativa = false},
                             variacao("G", std::nullopt, 4)});
    alterado.preco = 5990;
    alterado.atacado = balcora::dominio::Atacado{4000, 3};
    ASSERT_TRUE(gravar_produto(pool, *id, alterado, "bia"));

    auto depois = reler(pool, *id);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->preco, 5990);
    EXPECT_EQ(depois->atacado, (balcora::dominio::Atacado{4000, 3}));
    ASSERT_EQ(depois->variacoes.size(), 3u);
    // Size, code and balance stay P, ABC123 and 5; the minimum 2 and the inactive flag come from
    // the request.
    EXPECT_EQ(depois->variacoes[0],
              (balcora::dados::VariacaoComSaldo{p_id, "P", "", "ABC123", 2, 5, false, 0}));
    EXPECT_EQ(depois->variacoes[1], antes->variacoes[1]);
    EXPECT_EQ(depois->variacoes[2].tamanho, "G");
    EXPECT_EQ(depois->variacoes[2].saldo, 4);
    // The movement by bia is the opening stock of the new G; the 9 sent for P moved nothing.
    EXPECT_EQ(linhas(pool, "SELECT usuario || ' ' || quantidade FROM estoque_movimentos ORDER BY id"),
              (std::vector<std::string>{"ana 5", "bia 4"}));

    // A new variation with the size of the omitted M collides with it: the
    // generic failure, and nothing of the request stays (the price included).
    alterado.preco = 7000;
    // The size m clashes with the stored M, so sizes are compared without regard to case.
    alterado.variacoes = {variacao("m")};
    auto r = gravar_produto(pool, *id, alterado, "bia");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "Erro ao ler ou gravar no banco de dados.");
    EXPECT_EQ(reler(pool, *id)->preco, 5990);
}

TEST(Produtos, LeituraComAtacadoForaEInativos) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto p = produto({variacao("P"), variacao("M")});
    p.ativo = false;
    p.garantia_meses = 3;
    auto id = gravar_produto(pool, std::nullopt, p, "x");
    ASSERT_TRUE(id);
    // An unknown id is a successful read with no product, not an error.
    EXPECT_FALSE(reler(pool, *id + 1));

    // Only one of the two wholesale columns set reads as no wholesale rule.
    executar(pool, "UPDATE produtos SET preco_atacado = 100");
    // Two pieces out on an open consignment, one reserved by a valid quote.
    executar(pool, "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725')");
    // The far dates keep the consignment within its term and the quote valid whenever the test
    // runs. Variation 2 is M, the second one saved in this new database.
    executar(pool, "INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2999-01-01', 'x')");
    executar(pool, "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) "
                   "VALUES (1, 2, 2, 4990)");
    executar(pool, "INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES (1, '2999-01-01', 1, 'x')");
    executar(pool, "INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) "
                   "VALUES (1, 2, 1, 4990)");

    auto lido = reler(pool, *id);
    ASSERT_TRUE(lido);
    EXPECT_FALSE(lido->ativo);
    EXPECT_EQ(lido->garantia_meses, 3);
    EXPECT_FALSE(lido->atacado);
    ASSERT_EQ(lido->variacoes.size(), 2u);
    EXPECT_EQ(lido->variacoes[0].fora, 0);
    // 2 pieces on consignment plus 1 reserved give 3, even though M opened with no stock.
    EXPECT_EQ(lido->variacoes[1].fora, 3);
}

// The internal codes of counters `de` to `ate`, typed by hand on one product.
void tomar_codigos(Pool& pool, int de, int ate) {
    std::vector<DadosVariacao> vs;
    for (int n = de; n <= ate; ++n) {
        auto doze = fmt::format("2{:011}", n);
        std::vector<std::uint8_t> d;
        for (char c : doze) d.push_back(static_cast<std::uint8_t>(c - '0'));
        // For n = 3 the digits 200000000003 get check digit 9, so the code is 2000000000039. The
        // outer % 10 turns a 10 into 0 when the sum is already a multiple of ten, as for n = 6 (2
        // + 6 * 3 = 20).
        vs.push_back(variacao("T" + std::to_string(n), doze + std::to_string((10 - soma_digito_gtin(d) % 10) % 10)));
    }
    // Typed codes do not advance the counter, so the next generated code still starts trying at 1.
    ASSERT_TRUE(gravar_produto(pool, std::nullopt, produto(vs), "x"));
}

TEST(Produtos, CinquentaCandidatosTomadosRecusamSemGastarNumeros) {
    // Both sides of the limit of fifty attempts, each on its own database: with 1 to 50 taken the
    // save is refused, with 1 to 49 taken the last attempt succeeds.
    for (int tomados : {50, 49}) {
        auto banco = abrir_memoria_sem_dados();
        ASSERT_TRUE(banco);
        Pool& pool = *banco->pool;
        tomar_codigos(pool, 1, tomados);
        auto r = gravar_produto(pool, std::nullopt, produto({variacao("P")}), "x");
        if (tomados == 50) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().mensagem(), "Não foi possível gerar o código interno. Fale com o suporte.");
            EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"0"});
        } else {
            ASSERT_TRUE(r);  // the fiftieth attempt finds number 50 free
            EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"50"});
        }
    }
}
