/*
 * Adds a store category after testing its search key, and lists the active ones. The test and the
 * insert share the caller's transaction, and the stored key must come from the same chave_de_busca
 * as the tested one, or duplicates would pass.
 */
#include "dados/produtos/categorias.hpp"

#include "dados/acesso.hpp"
#include "dominio/produto.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados {

Resultado<Categoria> criar_categoria(const Conexao& transacao, std::string_view nome, std::string_view usuario) {
    const std::string chave = dominio::chave_de_busca(nome);
    if (auto guardada = TRY(um<std::string>(transacao, "SELECT nome FROM categorias WHERE chave = ?1", chave)))
        return std::unexpected(de_regra(dominio::ErroCategoria{dominio::ErroCategoria::Tipo::ja_existe, *guardada}));
    TRY(transacao.executar("INSERT INTO categorias (nome, chave, de_fabrica, criado_por) VALUES (?1, ?2, 0, ?3)", nome,
                           chave, usuario));
    return Categoria{transacao.ultimo_id(), std::string(nome), false};
}

Resultado<std::vector<Categoria>> listar_categorias(const Conexao& conexao) {
    // The CASE is NULL for store rows, so id orders only the factory ones and nome decides among
    // the rest.
    return todas<Categoria>(conexao,
                            "SELECT id, nome, de_fabrica FROM categorias WHERE ativa = 1 "
                            "ORDER BY de_fabrica DESC, CASE WHEN de_fabrica = 1 THEN id END, nome");
}

}  // namespace balcora::dados
