#include "dados/produtos/produtos.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;
using balcora::dominio::DadosProduto;
using balcora::dominio::DadosVariacao;

namespace {

DadosProduto produto(std::vector<DadosVariacao> variacoes, std::int64_t categoria = 1) {
    return DadosProduto{.descricao = "Camiseta", .categoria_id = categoria, .preco = 4990, .custo = 2000,
                        .variacoes = std::move(variacoes)};
}

DadosVariacao variacao(std::string tamanho, std::optional<std::string> codigo = {}, std::int64_t inicial = 0) {
    return DadosVariacao{.tamanho = std::move(tamanho), .codigo = std::move(codigo), .estoque_inicial = inicial};
}


}  // namespace

TEST(Produtos, CodigosInternosSeguemOContadorEPulamOsDigitados) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto id = gravar_produto(pool, std::nullopt,
                             produto({variacao("P", std::nullopt, 12), variacao("M", "2000000000039"), variacao("G"),
                                      variacao("GG", std::nullopt, 0)}),
                             "demonstracao");
    ASSERT_TRUE(id) << id.error().depuracao();
    // The typed code takes number 3, so the third internal code skips it.
    EXPECT_EQ(linhas(pool, "SELECT tamanho || ' ' || codigo FROM variacoes ORDER BY id"),
              (std::vector<std::string>{"P 2000000000015", "M 2000000000039", "G 2000000000022", "GG 2000000000046"}));
    EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"4"});
    EXPECT_EQ(linhas(pool, "SELECT tipo || ' ' || quantidade || ' ' || motivo || ' ' || usuario FROM estoque_movimentos"),
              std::vector<std::string>{"inicial 12 Estoque inicial no cadastro demonstracao"});
    EXPECT_EQ(linhas(pool, "SELECT group_concat(saldo) FROM estoque_saldos"), std::vector<std::string>{"12,0,0,0"});
}

TEST(Produtos, RecusaDesfazTudoInclusiveOContador) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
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
        ASSERT_TRUE((*c)->executar("UPDATE codigo_interno_seq SET ultimo = 99999999999"));
    }
    auto r = gravar_produto(pool, std::nullopt, produto({variacao("P")}), "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "Acabaram os códigos internos. Fale com o suporte.");
    EXPECT_EQ(linhas(pool, "SELECT ultimo FROM codigo_interno_seq"), std::vector<std::string>{"99999999999"});
}
