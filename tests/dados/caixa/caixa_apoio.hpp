#pragma once
// Products and raw sale rows for the till's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dados/pool.hpp"
#include "dados/produtos.hpp"

namespace balcora::teste {

struct VariacaoTeste {
    std::string tamanho;
    std::string cor;
    std::string codigo;  // empty: the next internal code
    std::int64_t estoque = 0;
};

// A product of category 1 at `preco`; the ids of its variations in list order.
inline std::vector<std::int64_t> cadastrar(dados::Pool& pool, const std::string& descricao, std::int64_t preco,
                                           const std::vector<VariacaoTeste>& variacoes) {
    dominio::DadosProduto p{.descricao = descricao, .categoria_id = 1, .preco = preco, .custo = 100};
    for (const auto& v : variacoes) {
        p.variacoes.push_back(dominio::DadosVariacao{
            .tamanho = v.tamanho, .cor = v.cor, .codigo = v.codigo.empty() ? std::nullopt : std::optional(v.codigo), .estoque_inicial = v.estoque});
    }
    auto id = dados::gravar_produto(pool, std::nullopt, p, "teste");
    EXPECT_TRUE(id) << (id ? "" : id.error().depuracao());
    std::vector<std::int64_t> ids;
    auto c = pool.emprestar();
    auto st = (*c)->preparar("SELECT id FROM variacoes WHERE produto_id = ?1 ORDER BY id");
    st->com(id.value_or(0));
    while (st->passo().value_or(false)) ids.push_back(st->inteiro(0));
    return ids;
}

// Runs statements that must succeed.
inline void executar(dados::Pool& pool, const std::string& sql) {
    auto c = pool.emprestar();
    ASSERT_TRUE(c);
    auto r = (*c)->executar_script(sql);
    ASSERT_TRUE(r) << sql << ": " << (r ? "" : r.error().depuracao());
}

}  // namespace balcora::teste
