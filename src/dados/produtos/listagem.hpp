#pragma once
// The product list of the catalogue screen: a page of at most 500 products
// found by a word of the description or by a variation's code, each with the
// stock of its active variations.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dados {

struct ResumoDoProduto {
    std::int64_t id = 0;
    std::string descricao{};
    std::int64_t categoria_id = 0;
    std::string categoria{};
    dominio::Dinheiro preco = 0;
    dominio::Dinheiro custo = 0;
    bool ativo = true;
    std::int64_t variacoes = 0;   // active variations
    std::int64_t estoque = 0;     // sum of their balances
    std::int64_t em_alerta = 0;   // active variations at or below 0 or their minimum

    bool operator==(const ResumoDoProduto&) const = default;
};

inline auto descrever(dominio::registro::De<ResumoDoProduto>) {
    namespace r = dominio::registro;
    using R = ResumoDoProduto;
    return r::estrito("ResumoDoProduto", r::campo("id", &R::id), r::campo("descricao", &R::descricao),
                      r::campo("categoria_id", &R::categoria_id), r::campo("categoria", &R::categoria),
                      r::campo("preco", &R::preco), r::campo("custo", &R::custo), r::campo("ativo", &R::ativo),
                      r::campo("variacoes", &R::variacoes), r::campo("estoque", &R::estoque),
                      r::campo("em_alerta", &R::em_alerta));
}

inline constexpr std::int64_t produtos_por_pagina = 500;

// "%", "_" and "\" preceded by "\", so that in LIKE … ESCAPE '\' they match themselves.
std::string escapar_like(std::string_view termo);

// The list's one statement: ?1 the term, ?2 the LIKE pattern, ?3 the page size.
extern const std::string_view SQL_LISTA_DE_PRODUTOS;

// `busca` as typed: the term is its first 60 characters, trimmed. An empty
// term lists every product. Active products first, then by description
// without regard to ASCII case.
Resultado<std::vector<ResumoDoProduto>> listar_produtos(const Conexao& conexao, std::string_view busca);

}  // namespace balcora::dados
