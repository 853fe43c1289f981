// The store's categories: the list every screen offers and a new category
// whose name is normalised and unique by its search key.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/produtos/categorias.hpp"
#include "dominio/produto.hpp"

namespace balcora::app {

namespace {

Retorno<dados::Categoria> categoria_criar(const Chamada& ch, const std::string& nome) {
    auto normal = dominio::normalizar_nome_categoria(nome);
    if (!normal) return std::unexpected(Falha(dominio::mensagem(normal.error())));
    const std::string& login = ch.ator().login;
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::criar_categoria(c, *normal, login); },
        [&](const dados::Categoria& criada) {
            return Auditoria{"categoria_criada", {{"categoria_id", criada.id}, {"nome", criada.nome}}};
        });
}

Retorno<std::vector<dados::Categoria>> categorias_listar(const Chamada& ch) {
    return dados::com_conexao(ch.pool(), dados::listar_categorias);
}

}  // namespace

void registrar_comandos_categorias(Comandos& c) {
    c.implementar("categoria_criar", categoria_criar);
    c.implementar("categorias_listar", categorias_listar);
}

}  // namespace balcora::app
