#include "dados/vendedores.hpp"
#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

constexpr std::int64_t maior_codigo = 999;

Vendedor ler_vendedor(const Instrucao& st) {
    return Vendedor{st.inteiro(0), st.inteiro(1), st.texto(2), st.inteiro(3), st.inteiro(4) != 0};
}

Resultado<Vendedor> reler(const Conexao& c, std::int64_t id) {
    auto st = c.preparar("SELECT id, codigo, nome, comissao, ativo FROM vendedores WHERE id = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(ErroDados::consulta("vendedor gravado não foi encontrado"));
    return ler_vendedor(*st);
}

Resultado<std::int64_t> inserir(const Conexao& c, const dominio::DadosVendedor& d) {
    auto st = c.preparar("SELECT COALESCE(MAX(codigo), 0) + 1 FROM vendedores");
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    const auto codigo = st->inteiro(0);
    if (codigo > maior_codigo) return std::unexpected(ErroDados::regra("A loja já tem 999 vendedores cadastrados."));
    if (auto i = c.executar("INSERT INTO vendedores (codigo, nome, comissao, ativo) VALUES (?1, ?2, ?3, ?4)", codigo,
                            d.nome, static_cast<std::int64_t>(d.comissao), d.ativo);
        !i)
        return std::unexpected(i.error());
    return c.ultimo_id();
}

Resultado<std::int64_t> alterar(const Conexao& c, std::int64_t id, const dominio::DadosVendedor& d) {
    if (auto u = c.executar("UPDATE vendedores SET nome = ?2, comissao = ?3, ativo = ?4 WHERE id = ?1", id, d.nome,
                            static_cast<std::int64_t>(d.comissao), d.ativo);
        !u)
        return std::unexpected(u.error());
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Vendedor não encontrado. Atualize a tela."));
    return id;
}

}  // namespace

Resultado<std::vector<Vendedor>> listar_vendedores(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT id, codigo, nome, comissao, ativo FROM vendedores ORDER BY ativo DESC, codigo");
    if (!st) return std::unexpected(st.error());
    std::vector<Vendedor> lista;
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) break;
        lista.push_back(ler_vendedor(*st));
    }
    return lista;
}

Resultado<Vendedor> salvar_vendedor(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosVendedor& dados) {
    return com_transacao(pool, [&](const Conexao& c) -> Resultado<Vendedor> {
        return reler(c, TRY(id ? alterar(c, *id, dados) : inserir(c, dados)));
    });
}

}  // namespace balcora::dados
