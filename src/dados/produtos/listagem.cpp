#include "dados/produtos/listagem.hpp"

#include "dados/acesso.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados {

// The page is chosen first, straight from the ordering index, and stock is
// summed only for the products kept: summing a whole large catalogue to show
// 500 rows is what made this list slow.
//
// The page is the first 500, in list order, of the products whose description
// contains the term or one of whose variations has it as code. It is taken as
// the first 500 description matches (the index scan stops there) joined with
// the one product that the code names (codes are unique), then ordered and cut
// again: the same products as testing both conditions on every row, without
// paying the code test on each of them. An empty term makes the pattern "%%",
// which every description matches.
const std::string_view SQL_LISTA_DE_PRODUTOS =
    "SELECT p.id, p.descricao, p.categoria_id, c.nome, p.preco, p.custo, p.ativo, COUNT(v.id), "
    "COALESCE(SUM(s.saldo), 0), "
    "COALESCE(SUM(CASE WHEN s.saldo <= 0 OR s.saldo <= v.estoque_minimo THEN 1 ELSE 0 END), 0) "
    "FROM (SELECT id, ativo, descricao FROM ("
    "          SELECT x.id, x.ativo, x.descricao FROM produtos x "
    "          WHERE x.descricao LIKE '%' || ?2 || '%' ESCAPE '\\' "
    "          ORDER BY x.ativo DESC, x.descricao COLLATE NOCASE LIMIT ?3) "
    "      UNION "
    "      SELECT x.id, x.ativo, x.descricao FROM produtos x "
    "      WHERE x.id = (SELECT y.produto_id FROM variacoes y WHERE y.codigo = upper(?1)) "
    "      ORDER BY 2 DESC, 3 COLLATE NOCASE LIMIT ?3) pagina "
    "JOIN produtos p ON p.id = pagina.id "
    "JOIN categorias c ON c.id = p.categoria_id "
    "LEFT JOIN variacoes v ON v.produto_id = p.id AND v.ativa = 1 "
    "LEFT JOIN estoque_saldos s ON s.variacao_id = v.id "
    "GROUP BY p.id "
    "ORDER BY p.ativo DESC, p.descricao COLLATE NOCASE";

std::string escapar_like(std::string_view termo) {
    std::string padrao;
    padrao.reserve(termo.size());
    for (char c : termo) {
        if (c == '%' || c == '_' || c == '\\') padrao += '\\';
        padrao += c;
    }
    return padrao;
}

Resultado<std::vector<ResumoDoProduto>> listar_produtos(const Conexao& conexao, std::string_view busca) {
    const std::string termo = dominio::termo_da_busca(busca);
    return todas<ResumoDoProduto>(conexao, SQL_LISTA_DE_PRODUTOS, termo, escapar_like(termo), produtos_por_pagina);
}

}  // namespace balcora::dados
