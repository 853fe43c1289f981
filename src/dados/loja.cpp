/*
 * Reads and writes the one row of `loja`, with every statement pinned to id 1. The functions on a
 * Conexao hold the SQL and run inside whatever transaction the caller has open; those on a Pool
 * borrow a connection through com_conexao and hand over to them.
 */
#include "dados/loja.hpp"

namespace balcora::dados {

Resultado<std::optional<DadosLoja>> ler_loja(const Conexao& c) {
    return um<DadosLoja>(c, "SELECT nome, razao_social, cnpj, telefone, cep FROM loja WHERE id = 1");
}

Resultado<void> gravar_nome_loja(const Conexao& c, const std::string& nome) {
    // On conflict just the name and the time stamp change, so the row's other settings survive a
    // renaming.
    return c.executar(
        "INSERT INTO loja (id, nome) VALUES (1, ?1) "
        "ON CONFLICT(id) DO UPDATE SET nome = excluded.nome, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        nome);
}

Resultado<bool> criar_loja_com_nome(const Conexao& c, const std::string& nome) {
    TRY(c.executar("INSERT INTO loja (id, nome) VALUES (1, ?1) ON CONFLICT(id) DO NOTHING", nome));
    // DO NOTHING on an existing row changes 0 rows, so the count tells the two outcomes apart;
    // read it before any other write on this connection.
    return c.alteradas() == 1;
}

Resultado<std::string> ler_politica_troca(const Conexao& c) {
    auto texto = TRY(um<std::string>(c, "SELECT politica_troca FROM loja WHERE id = 1"));
    return texto.value_or(std::string{});
}

Resultado<void> gravar_politica_troca(const Conexao& c, const std::string& texto) {
    TRY(c.executar(
        "UPDATE loja SET politica_troca = ?1, atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = 1",
        texto));
    // An UPDATE that matches no row is no SQL error; the count is what reveals it.
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("A loja ainda não foi configurada."));
    return {};
}

Resultado<std::uint32_t> ler_sessao_minutos(const Conexao& c) {
    auto v = TRY(um<std::int64_t>(c, "SELECT sessao_minutos FROM loja WHERE id = 1"));
    // Checked before narrowing: 4294967297 would otherwise wrap to 1 minute.
    if (!v || *v < 0 || *v > 4294967295LL) return 0u;
    return static_cast<std::uint32_t>(*v);
}

Resultado<void> gravar_sessao_minutos(const Conexao& c, std::uint32_t minutos) {
    return c.executar("UPDATE loja SET sessao_minutos = ?1 WHERE id = 1", minutos);
}

Resultado<std::optional<DadosLoja>> ler_loja(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) { return ler_loja(c); });
}
Resultado<void> gravar_nome_loja(Pool& pool, const std::string& nome) {
    return com_conexao(pool, [&](const Conexao& c) { return gravar_nome_loja(c, nome); });
}
Resultado<std::string> ler_politica_troca(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) { return ler_politica_troca(c); });
}
Resultado<std::uint32_t> ler_sessao_minutos(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) { return ler_sessao_minutos(c); });
}

}  // namespace balcora::dados
