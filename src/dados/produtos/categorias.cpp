#include "dados/produtos/categorias.hpp"

#include "dominio/produto.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados {

Resultado<Categoria> criar_categoria(const Conexao& transacao, std::string_view nome, std::string_view usuario) {
    const std::string chave = dominio::chave_de_busca(nome);
    {
        auto st = transacao.preparar("SELECT nome FROM categorias WHERE chave = ?1");
        if (!st) return std::unexpected(st.error());
        st->com(chave);
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (*r)
            return std::unexpected(de_regra(dominio::ErroCategoria{dominio::ErroCategoria::Tipo::ja_existe, st->texto(0)}));
    }
    if (auto r = transacao.executar("INSERT INTO categorias (nome, chave, de_fabrica, criado_por) VALUES (?1, ?2, 0, ?3)",
                                    nome, chave, usuario);
        !r)
        return std::unexpected(r.error());
    return Categoria{transacao.ultimo_id(), std::string(nome), false};
}

Resultado<std::vector<Categoria>> listar_categorias(const Conexao& conexao) {
    auto st = conexao.preparar(
        "SELECT id, nome, de_fabrica FROM categorias WHERE ativa = 1 "
        "ORDER BY de_fabrica DESC, CASE WHEN de_fabrica = 1 THEN id END, nome");
    if (!st) return std::unexpected(st.error());
    std::vector<Categoria> lista;
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) break;
        if (st->tipo(0) != SQLITE_INTEGER || st->tipo(1) != SQLITE_TEXT || st->tipo(2) != SQLITE_INTEGER)
            return std::unexpected(ErroDados::consulta("categoria com coluna ilegível"));
        lista.push_back(Categoria{st->inteiro(0), st->texto(1), st->inteiro(2) != 0});
    }
    return lista;
}

}  // namespace balcora::dados
