/*
 * Stores the salespeople and looks up their commission rate for a sale. A save inserts or updates,
 * then reads the row back on the same connection, so the caller gets what the database holds. The
 * overloads taking a `Pool` supply the connection or transaction and hand over to those taking a
 * `Conexao`.
 */
#include "dados/vendedores.hpp"
#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

constexpr std::int64_t maior_codigo = 999;

constexpr const char* colunas = "SELECT id, codigo, nome, comissao, ativo FROM vendedores";

Resultado<Vendedor> reler(const Conexao& c, std::int64_t id) {
    auto v = TRY(um<Vendedor>(c, std::string(colunas) + " WHERE id = ?1", id));
    if (!v) return std::unexpected(ErroDados::consulta("vendedor gravado não foi encontrado"));
    return *v;
}

// The next number is the highest plus one, so gaps are not filled: 1, 2 and 7 give 8, and an empty
// table gives 1. Once 999 is taken the result is 1000 and the insert is refused.
Resultado<std::int64_t> inserir(const Conexao& c, const dominio::DadosVendedor& d) {
    const auto codigo = TRY(um<std::int64_t>(c, "SELECT COALESCE(MAX(codigo), 0) + 1 FROM vendedores")).value_or(1);
    if (codigo > maior_codigo) return std::unexpected(ErroDados::regra("A loja já tem 999 vendedores cadastrados."));
    TRY(c.executar("INSERT INTO vendedores (codigo, nome, comissao, ativo) VALUES (?1, ?2, ?3, ?4)", codigo, d.nome,
                   static_cast<std::int64_t>(d.comissao), d.ativo));
    return c.ultimo_id();
}

Resultado<std::int64_t> alterar(const Conexao& c, std::int64_t id, const dominio::DadosVendedor& d) {
    TRY(c.executar("UPDATE vendedores SET nome = ?2, comissao = ?3, ativo = ?4 WHERE id = ?1", id, d.nome,
                   static_cast<std::int64_t>(d.comissao), d.ativo));
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Vendedor não encontrado. Atualize a tela."));
    return id;
}

}  // namespace

Resultado<std::vector<Vendedor>> listar_vendedores(const Conexao& c) {
    return todas<Vendedor>(c, std::string(colunas) + " ORDER BY ativo DESC, codigo");
}

Resultado<std::vector<Vendedor>> listar_vendedores(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) { return listar_vendedores(c); });
}

Resultado<Vendedor> salvar_vendedor(const Conexao& c, std::optional<std::int64_t> id,
                                    const dominio::DadosVendedor& dados) {
    // The write runs first, and its error returns before `reler` is reached.
    return reler(c, TRY(id ? alterar(c, *id, dados) : inserir(c, dados)));
}

Resultado<Vendedor> salvar_vendedor(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosVendedor& dados) {
    return com_transacao(pool, [&](const Conexao& c) { return salvar_vendedor(c, id, dados); });
}

// No salesperson means rate 0, while an id that is missing or inactive is an error, so a sale
// cannot silently lose its commission.
Resultado<std::int64_t> taxa_de_comissao(const Conexao& c, std::optional<std::int64_t> vendedor_id) {
    if (!vendedor_id) return 0;
    auto taxa = TRY(um<std::int64_t>(c, "SELECT comissao FROM vendedores WHERE id = ?1 AND ativo = 1", *vendedor_id));
    if (!taxa) return std::unexpected(ErroDados::regra("Vendedor não encontrado ou desativado. Escolha outro."));
    return *taxa;
}

}  // namespace balcora::dados
