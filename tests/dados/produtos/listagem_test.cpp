#include "dados/produtos/listagem.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/produtos/produtos.hpp"

using namespace balcora::dados;
using balcora::dominio::DadosProduto;
using balcora::dominio::DadosVariacao;

namespace {

struct Lista : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    Pool& pool = *banco.pool;

    std::int64_t gravar(std::string descricao, std::vector<DadosVariacao> variacoes, bool ativo = true) {
        DadosProduto p{.descricao = std::move(descricao), .categoria_id = 3, .preco = 1000, .ativo = ativo,
                       .variacoes = std::move(variacoes)};
        auto id = gravar_produto(pool, std::nullopt, p, "x");
        EXPECT_TRUE(id) << id.error().depuracao();
        return id.value_or(0);
    }
    std::vector<ResumoDoProduto> listar(std::string_view busca) {
        auto c = pool.emprestar();
        auto r = listar_produtos(**c, busca);
        EXPECT_TRUE(r) << r.error().depuracao();
        return r.value_or(std::vector<ResumoDoProduto>{});
    }
    std::vector<std::string> descricoes(std::string_view busca) {
        std::vector<std::string> d;
        for (const auto& r : listar(busca)) d.push_back(r.descricao);
        return d;
    }
};

DadosVariacao var(std::string tamanho, std::optional<std::string> codigo = {}, std::int64_t inicial = 0,
                  std::int64_t minimo = 0, bool ativa = true) {
    return DadosVariacao{.tamanho = std::move(tamanho), .codigo = std::move(codigo), .estoque_minimo = minimo,
                         .estoque_inicial = inicial, .ativa = ativa};
}

using Nomes = std::vector<std::string>;

}  // namespace

TEST_F(Lista, BuscaPorPalavraEscapadaCortadaEPorCodigo) {
    gravar("Camiseta 50% algodão", {var("P")});
    gravar("Camiseta 500 fios", {var("P")});
    gravar("boné_aba reta", {var("", "ABC123", 0, 0, false)});
    gravar("Boné aba curva", {var("")});
    gravar("Antigo desativado", {var("")}, false);
    gravar("anel", {var("")});

    struct Caso {
        std::string busca;
        Nomes esperado;
    };
    const Caso casos[] = {
        // Blanks list everything: active first, then description without ASCII case.
        {"  \t ", {"anel", "Boné aba curva", "boné_aba reta", "Camiseta 50% algodão", "Camiseta 500 fios",
                   "Antigo desativado"}},
        {"50%", {"Camiseta 50% algodão"}},
        {"é_", {"boné_aba reta"}},
        {"CAMISETA", {"Camiseta 50% algodão", "Camiseta 500 fios"}},
        // A code in lower case finds its product, even through an inactive variation; part of it does not.
        {" abc123 ", {"boné_aba reta"}},
        {"ABC12", {}},
        // The term is the first 60 characters, so a code typed after them is not searched.
        {std::string(60, ' ') + "ABC123", {"anel", "Boné aba curva", "boné_aba reta", "Camiseta 50% algodão",
                                            "Camiseta 500 fios", "Antigo desativado"}},
        {"\\", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(descricoes(c.busca), c.esperado) << c.busca;
}

TEST_F(Lista, EstoqueEAlertaSoDasVariacoesAtivas) {
    const auto sem_ativas = gravar("Sem ativas", {var("P", std::nullopt, 5, 0, false)});
    const auto grade = gravar("Grade", {var("P", std::nullopt, 5, 5), var("M", std::nullopt, 6, 2), var("G"),
                                        var("GG", std::nullopt, 9, 0, false)});
    auto lista = listar("");
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0], (ResumoDoProduto{grade, "Grade", 3, "Bonés", 1000, 0, true, 3, 11, 2}));
    EXPECT_EQ(lista[1], (ResumoDoProduto{sem_ativas, "Sem ativas", 3, "Bonés", 1000, 0, true, 0, 0, 0}));
}

TEST_F(Lista, PaginaDeQuinhentos) {
    {
        auto c = pool.emprestar();
        // Cheap rows straight into the tables: the page limit is what is under test.
        ASSERT_TRUE((*c)->executar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
                                   "INSERT INTO produtos (descricao, categoria_id, preco) "
                                   "SELECT printf('Item %03d', i), 1, 100 FROM n"));
    }
    auto lista = listar("item");
    ASSERT_EQ(lista.size(), 500u);
    EXPECT_EQ(lista.front().descricao, "Item 001");
    EXPECT_EQ(lista.back().descricao, "Item 500");

    // A product found only by its code takes its place in the order: first
    // when it sorts first, out of the page when it sorts after 500 others.
    gravar("Aba", {var("", "ITEM")});
    gravar("Zinco", {var("", "ITEM2")}, false);
    lista = listar("item");
    ASSERT_EQ(lista.size(), 500u);
    EXPECT_EQ(lista.front().descricao, "Aba");
    EXPECT_EQ(lista.back().descricao, "Item 499");
    EXPECT_EQ(descricoes("item2"), (Nomes{"Zinco"}));
}

TEST(EscaparLike, TresSinais) { EXPECT_EQ(escapar_like(R"(a%b_c\d)"), R"(a\%b\_c\\d)"); }
