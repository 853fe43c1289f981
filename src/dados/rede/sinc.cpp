/*
 * Carries the store row and the users from server to station as one JSON text, and keeps the
 * version numbers and upload queue that go with it. montar_catalogo writes the field names that
 * aplicar_catalogo reads back under '$.catalogo', so a field added to one must be added to the
 * other. The version is read from '$.versao', beside the catalogue and not inside it.
 */
#include "dados/rede/sinc.hpp"

namespace balcora::dados {

namespace {

// For queries that must give a row: an empty result becomes a Consulta error instead of passing as
// 0.
Resultado<std::int64_t> numero(const Conexao& c, std::string_view sql) {
    auto v = TRY(um<std::int64_t>(c, sql));
    if (!v) return std::unexpected(ErroDados::consulta("sem linha"));
    return *v;
}

}  // namespace

Resultado<std::int64_t> ler_versao_catalogo(const Conexao& c) {
    return numero(c, "SELECT versao FROM sinc_versao WHERE id = 1");
}

// Without a store row 'loja' is null, and aplicar_catalogo then leaves its own store row alone.
// Inactive users are included, with their ativo.
Resultado<std::string> montar_catalogo(const Conexao& c) {
    auto v = TRY(um<std::string>(
        c, "SELECT json_object('loja', (SELECT json_object('nome', nome, 'razao_social', razao_social, 'cnpj', cnpj, "
           "'telefone', telefone, 'cep', cep) FROM loja WHERE id = 1), 'usuarios', (SELECT "
           "json_group_array(json_object('login', login, 'nome', nome, 'perfil', perfil, 'senha_hash', senha_hash, "
           "'ativo', ativo, 'permissoes', permissoes)) FROM usuarios))"));
    if (!v) return std::unexpected(ErroDados::consulta("sem linha"));
    return *v;
}

Resultado<std::int64_t> ler_catalogo_versao(const Conexao& c) {
    return numero(c, "SELECT catalogo_versao FROM rede_config WHERE id = 1");
}

Resultado<std::int64_t> contar_pendentes(const Conexao& c) { return numero(c, "SELECT COUNT(*) FROM sinc_fila"); }

// The bound is inclusive: with seq 7, row 7 goes too, and a row 8 queued meanwhile stays.
Resultado<void> apagar_fila_ate(const Conexao& c, std::int64_t seq) {
    return c.executar("DELETE FROM sinc_fila WHERE seq <= ?1", seq);
}

Resultado<void> aplicar_catalogo(Pool& pool, const std::string& resposta, bool com_catalogo) {
    // Owners first and active before inactive: an active owner of the
    // catalogue is in place before any local owner is demoted.
    static constexpr std::string_view CATALOGO[] = {
        "INSERT INTO loja (id, nome, razao_social, cnpj, telefone, cep) SELECT 1, json_extract(?1, "
        "'$.catalogo.loja.nome'), json_extract(?1, '$.catalogo.loja.razao_social'), json_extract(?1, "
        "'$.catalogo.loja.cnpj'), json_extract(?1, '$.catalogo.loja.telefone'), json_extract(?1, "
        "'$.catalogo.loja.cep') WHERE json_extract(?1, '$.catalogo.loja.nome') IS NOT NULL ON CONFLICT (id) DO "
        "UPDATE SET nome = excluded.nome, razao_social = excluded.razao_social, cnpj = excluded.cnpj, telefone = "
        "excluded.telefone, cep = excluded.cep, atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        "INSERT INTO usuarios (login, nome, perfil, senha_hash, ativo, permissoes) SELECT json_extract(value, "
        "'$.login'), json_extract(value, '$.nome'), json_extract(value, '$.perfil'), json_extract(value, "
        "'$.senha_hash'), json_extract(value, '$.ativo'), json_extract(value, '$.permissoes') FROM json_each(?1, "
        "'$.catalogo.usuarios') WHERE true ORDER BY json_extract(value, '$.perfil') = 'dono' DESC, "
        "json_extract(value, '$.ativo') DESC ON CONFLICT (login) DO UPDATE SET nome = excluded.nome, perfil = "
        "excluded.perfil, senha_hash = excluded.senha_hash, ativo = excluded.ativo, permissoes = excluded.permissoes",
        "UPDATE usuarios SET ativo = 0 WHERE ativo = 1 AND login NOT IN (SELECT json_extract(value, '$.login') FROM "
        "json_each(?1, '$.catalogo.usuarios'))",
        "UPDATE rede_config SET catalogo_versao = json_extract(?1, '$.versao') WHERE id = 1",
    };
    return com_transacao(pool, [&](const Conexao& c) -> Resultado<void> {
        // Each statement gets the whole answer as ?1, and their order counts: users are written
        // first, then those absent from the catalogue are set inactive, not deleted, and the
        // version comes last. The first refusal stops the loop. WHERE true in the users' INSERT
        // keeps SQLite from reading ON CONFLICT as a join's ON.
        if (com_catalogo)
            for (auto sql : CATALOGO)
                if (auto r = c.executar(sql, resposta); !r)
                    return std::unexpected(ErroDados::invalido("dados do servidor recusados: " + r.error().causa));
        // Runs without a catalogue too; catalogo_versao then stays as it was.
        return c.executar("UPDATE rede_config SET ultima_sinc = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = 1");
    });
}

}  // namespace balcora::dados
