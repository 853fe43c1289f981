#pragma once
// Products and raw rows for the till's tests, written straight into the
// tables so the tests do not depend on how the catalogue saves a product.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dados/acesso.hpp"
#include "dados/pool.hpp"

namespace balcora::teste {

struct VariacaoTeste {
    std::string tamanho;
    std::string cor;
    std::string codigo;  // empty: "P<produto>V<n>"
    std::int64_t estoque = 0;
};

// A product of category 1 at `preco`; the ids of its variations in list order.
inline std::vector<std::int64_t> cadastrar(dados::Pool& pool, const std::string& descricao, std::int64_t preco,
                                           const std::vector<VariacaoTeste>& variacoes) {
    auto c = pool.emprestar();
    EXPECT_TRUE(c);
    if (!c) return {};
    EXPECT_TRUE((*c)->executar("INSERT INTO produtos (descricao, categoria_id, preco, custo) VALUES (?1, 1, ?2, 100)",
                               descricao, preco));
    const std::int64_t produto = (*c)->ultimo_id();
    std::vector<std::int64_t> ids;
    for (const auto& v : variacoes) {
        const std::string codigo =
            v.codigo.empty() ? "P" + std::to_string(produto) + "V" + std::to_string(ids.size() + 1) : v.codigo;
        auto r = (*c)->executar("INSERT INTO variacoes (produto_id, tamanho, cor, codigo) VALUES (?1, ?2, ?3, ?4)",
                                produto, v.tamanho, v.cor, codigo);
        EXPECT_TRUE(r) << (r ? "" : r.error().depuracao());
        ids.push_back((*c)->ultimo_id());
        if (v.estoque != 0) {
            EXPECT_TRUE((*c)->executar("INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) "
                                       "VALUES (?1, 'inicial', ?2, 'teste')",
                                       ids.back(), v.estoque));
        }
    }
    return ids;
}

// f(const Conexao&) inside a BEGIN IMMEDIATE, committed when it succeeds.
template <class F>
auto em_transacao(dados::Pool& pool, F&& f) {
    return dados::com_transacao(pool, std::forward<F>(f));
}

// Runs statements that must succeed.
inline void executar(dados::Pool& pool, const std::string& sql) {
    auto c = pool.emprestar();
    ASSERT_TRUE(c);
    auto r = (*c)->executar_script(sql);
    ASSERT_TRUE(r) << sql << ": " << (r ? "" : r.error().depuracao());
}

}  // namespace balcora::teste
