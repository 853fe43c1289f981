/*
 * Keeps the `usuarios` rows: creating and changing users, replacing passwords, and counting
 * sign-in attempts up to a timed block. Writes of a password, profile or other account data go
 * through `gravar_e_selar`, which seals the row in the same transaction. The attempt counter and
 * block are changed by single UPDATE statements that leave the seal alone, since the row the seal
 * reads back holds neither. For a sign-in, `contar_tentativa` comes before the password check, and
 * then `descontar_tentativa` or `zerar_falhas` may undo the count.
 */
#include "dados/usuarios.hpp"

#include <array>

#include "dados/acesso.hpp"
#include "dados/selo.hpp"
#include "dados/senha.hpp"

namespace balcora::dados {

namespace {

constexpr std::array<std::string_view, 4> PERFIS = {"operador", "fiscal", "gerente", "dono"};

bool perfil_conhecido(std::string_view p) {
    for (auto n : PERFIS)
        if (n == p) return true;
    return false;
}

// Gives callers one error kind for database trouble: a Consulta passes through, and another kind
// is rebuilt as Consulta with its code kept. When the cause is empty the debug text stands in, so
// the message is not lost.
ErroDados so_consulta(const ErroDados& e) {
    if (e.tipo == ErroDados::Tipo::Consulta) return e;
    return ErroDados::consulta(e.causa.empty() ? e.depuracao() : e.causa, e.codigo);
}

// Runs one write of a user row and the re-seal of that row in a single
// transaction. `escrita` answers the id it wrote; a failure of either undoes both.
template <class F>
Resultado<std::int64_t> gravar_e_selar(const Banco& banco, F&& escrita) {
    // The key is read before the transaction opens, so the write lock is not held meanwhile. With
    // no key, only the write is done.
    auto chave = banco.chave_selo ? banco.chave_selo->ler() : std::nullopt;
    return com_transacao(*banco.pool, [&](const Conexao& c) -> Resultado<std::int64_t> {
        auto id = TRY(escrita(c));
        // The seal has to follow the write, because it covers the values just stored under this
        // id; an error here returns early and the transaction undoes the write too.
        if (chave) TRY(gravar_selos(c, *chave, id));
        return id;
    });
}

// One count, read as a number.
Resultado<std::int64_t> contar(const Conexao& c, std::string_view sql) {
    auto n = TRY(um<std::int64_t>(c, sql));
    if (!n) return std::unexpected(ErroDados::consulta("sem linha"));
    return *n;
}

}  // namespace

// Sorts by the text of the constraint error. SQLite names the column in a duplicate ("UNIQUE
// constraint failed: usuarios.login"), hence the two searches. The trigger messages are matched by
// their opening words, so rewording one in the schema means rewording it here. A constraint
// failure that matches nothing is returned unchanged.
ErroDados traduzir_erro_usuario(const ErroDados& e) {
    if (!e.restricao()) return so_consulta(e);
    const auto& m = e.causa;
    if (m.find("UNIQUE") != std::string::npos && m.find("login") != std::string::npos)
        return ErroDados::invalido("já existe um usuário com este login");
    for (std::string_view gatilho : {"a loja precisa de pelo menos um dono ativo", "usuário não pode ser apagado",
                                     "o login não pode ser alterado"})
        if (m.starts_with(gatilho)) return ErroDados::invalido(m);
    return e;
}

Resultado<LoginEPerfil> ler_login_e_perfil(Pool& pool, std::int64_t id) {
    return com_conexao(pool, [id](const Conexao& c) -> Resultado<LoginEPerfil> {
        auto lp = TRY(um<LoginEPerfil>(c, "SELECT login, perfil FROM usuarios WHERE id = ?1", id));
        if (!lp) return std::unexpected(ErroDados::regra("Usuário não encontrado."));
        // A stored profile outside `PERFIS` stops here, so callers receive only one of the four
        // names.
        if (!perfil_conhecido(lp->perfil))
            return std::unexpected(ErroDados::invalido("perfil desconhecido: " + lp->perfil));
        return *lp;
    });
}

Resultado<void> gravar_nova_senha(const Banco& banco, std::int64_t id, std::string_view senha) {
    // Hashing happens before the transaction, so it holds no lock and a failure leaves the
    // database untouched.
    auto hash = proteger_senha(senha);
    if (!hash) return std::unexpected(hash.error());
    auto r = gravar_e_selar(banco, [&](const Conexao& c) -> Resultado<std::int64_t> {
        auto u = c.executar(
            "UPDATE usuarios SET senha_hash = ?2, tentativas_falhas = 0, bloqueado_ate = NULL WHERE id = ?1", id,
            *hash);
        if (!u) return std::unexpected(so_consulta(u.error()));
        if (c.alteradas() == 0) return std::unexpected(ErroDados::invalido("usuário não encontrado"));
        return id;
    });
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<void> conferir_vendedor_ligado(Pool& pool, std::optional<std::int64_t> vendedor_id) {
    if (!vendedor_id) return {};
    // `SELECT 1` yields a value only when the row exists, so an empty result means an unknown id.
    // `ativo` is not tested, which lets a user stay linked to a deactivated salesperson.
    auto existe = TRY(com_conexao(
        pool, [&](const Conexao& c) { return um<std::int64_t>(c, "SELECT 1 FROM vendedores WHERE id = ?1", *vendedor_id); }));
    if (!existe) return std::unexpected(ErroDados::regra("Vendedor não encontrado."));
    return {};
}

Resultado<std::int64_t> inserir_usuario(const Banco& banco, const NovaLinhaUsuario& n) {
    return gravar_e_selar(banco, [&](const Conexao& c) -> Resultado<std::int64_t> {
        auto r = c.executar(
            "INSERT INTO usuarios (login, nome, perfil, senha_hash, permissoes, vendedor_id) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            n.login, n.nome, n.perfil, n.senha_hash, n.permissoes, n.vendedor_id);
        if (!r) return std::unexpected(traduzir_erro_usuario(r.error()));
        // Read on the same connection straight after the INSERT, before sealing runs any other
        // statement.
        return c.ultimo_id();
    });
}

// The login is not among the replaced values. Zero changed rows means the id does not exist:
// SQLite counts a matched row even when its new values equal the old ones.
Resultado<void> alterar_usuario(const Banco& banco, std::int64_t id, const AlteracaoLinhaUsuario& a) {
    auto r = gravar_e_selar(banco, [&](const Conexao& c) -> Resultado<std::int64_t> {
        auto u = c.executar(
            "UPDATE usuarios SET nome = ?2, perfil = ?3, ativo = ?4, permissoes = ?5, vendedor_id = ?6 WHERE id = ?1",
            id, a.nome, a.perfil, a.ativo, a.permissoes, a.vendedor_id);
        if (!u) return std::unexpected(traduzir_erro_usuario(u.error()));
        if (c.alteradas() == 0) return std::unexpected(ErroDados::invalido("usuário não encontrado"));
        return id;
    });
    if (!r) return std::unexpected(r.error());
    return {};
}

// Answers yes or no despite its name: 0 rows gives false, 3 rows gives true.
Resultado<bool> contar_usuarios(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) -> Resultado<bool> {
        return TRY(contar(c, "SELECT COUNT(*) FROM usuarios")) > 0;
    });
}

Resultado<std::int64_t> inserir_primeiro_dono(const Banco& banco, const std::string& login, const std::string& nome,
                                              const std::string& senha_hash) {
    return gravar_e_selar(banco, [&](const Conexao& c) -> Resultado<std::int64_t> {
        // Both checks run inside the write transaction, so of two simultaneous first-owner
        // requests the second waits, then counts 1 user and is refused.
        auto usuarios = contar(c, "SELECT COUNT(*) FROM usuarios");
        if (!usuarios) return std::unexpected(usuarios.error());
        if (*usuarios > 0) return std::unexpected(ErroDados::regra(FRASE_JA_TEM_USUARIOS));
        // No users but existing records means the users were lost, not that the store is new: 12
        // products and 3 sales add up to 15, and the request is refused.
        auto movimento =
            contar(c, "SELECT (SELECT COUNT(*) FROM vendas) + (SELECT COUNT(*) FROM produtos)");
        if (!movimento) return std::unexpected(movimento.error());
        if (*movimento > 0) return std::unexpected(ErroDados::regra(FRASE_USUARIOS_SUMIRAM));
        auto r = c.executar("INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES (?1, ?2, 'dono', ?3)",
                            login, nome, senha_hash);
        if (!r) return std::unexpected(so_consulta(r.error()));
        return c.ultimo_id();
    });
}

// An unknown login and a deactivated user both give an empty result. The block test compares text,
// which works because both sides are UTC in the same fixed-width format. The numeric column
// positions below must follow the SELECT order.
Resultado<std::optional<UsuarioParaEntrar>> ler_usuario_para_entrar(Pool& pool, const std::string& login) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(so_consulta(c.error()));
    auto st = (*c)->preparar(
        "SELECT id, login, nome, perfil, senha_hash, permissoes, vendedor_id, "
        "(bloqueado_ate IS NOT NULL AND bloqueado_ate > strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) AS bloqueado "
        "FROM usuarios WHERE login = ?1 AND ativo = 1");
    if (!st) return std::unexpected(so_consulta(st.error()));
    st->com(login);
    auto r = st->passo();
    if (!r) return std::unexpected(so_consulta(r.error()));
    if (!*r) return std::optional<UsuarioParaEntrar>{};
    return std::optional<UsuarioParaEntrar>(UsuarioParaEntrar{st->inteiro(0), st->texto(1), st->texto(2),
                                                              st->texto(3), st->texto(4), st->texto_opcional(5),
                                                              st->inteiro_opcional(6), st->inteiro(7) != 0});
}

// Within an UPDATE SQLite reads the old column values, so the CASE repeats the + 1. With a limit
// of 5, a stored 3 becomes 4 without a block, and a stored 4 becomes 5 and blocks. The count stays
// after a block runs out, so the next failure makes 6 and blocks again.
Resultado<void> contar_falha(Pool& pool, std::int64_t id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(so_consulta(c.error()));
    auto r = (*c)->executar(
        "UPDATE usuarios SET tentativas_falhas = tentativas_falhas + 1, "
        "bloqueado_ate = CASE WHEN tentativas_falhas + 1 >= ?2 "
        "THEN strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?3) ELSE bloqueado_ate END WHERE id = ?1",
        id, LIMITE_FALHAS, "+" + std::to_string(MINUTOS_BLOQUEIO) + " minutes");
    if (!r) return std::unexpected(so_consulta(r.error()));
    return {};
}

// The WHERE clause skips a user whose block is still running, so no row comes back and nothing is
// counted; an id that does not exist looks the same. RETURNING gives the count after the
// increment, which the caller keeps for `descontar_tentativa`.
Resultado<std::optional<std::int64_t>> contar_tentativa(Pool& pool, std::int64_t id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(so_consulta(c.error()));
    auto st = (*c)->preparar(
        "UPDATE usuarios SET tentativas_falhas = tentativas_falhas + 1, "
        "bloqueado_ate = CASE WHEN tentativas_falhas + 1 >= ?2 "
        "THEN strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?3) ELSE bloqueado_ate END "
        "WHERE id = ?1 AND (bloqueado_ate IS NULL OR bloqueado_ate <= strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) "
        "RETURNING tentativas_falhas");
    if (!st) return std::unexpected(so_consulta(st.error()));
    st->com(id, LIMITE_FALHAS, "+" + std::to_string(MINUTOS_BLOQUEIO) + " minutes");
    auto r = st->passo();
    if (!r) return std::unexpected(so_consulta(r.error()));
    if (!*r) return std::optional<std::int64_t>{};
    auto contagem = st->inteiro(0);
    // Stepping to the end completes the statement, which is when SQLite commits it outside a
    // transaction; a commit error shows up here.
    if (auto fim = st->passo(); !fim) return std::unexpected(so_consulta(fim.error()));
    return std::optional<std::int64_t>(contagem);
}

// With `contagem` 5 the count goes back to 4 and the block is cleared. With `contagem` 4 a block
// set meanwhile by another attempt stays. The floor of 0 covers a reset that ran in between.
Resultado<void> descontar_tentativa(Pool& pool, std::int64_t id, std::int64_t contagem) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(so_consulta(c.error()));
    // A block this attempt set is lifted with it; the count then says again
    // what it said before (a block that ran out stays run out).
    auto r = (*c)->executar(
        "UPDATE usuarios SET tentativas_falhas = max(tentativas_falhas - 1, 0), "
        "bloqueado_ate = CASE WHEN ?2 >= ?3 THEN NULL ELSE bloqueado_ate END WHERE id = ?1",
        id, contagem, LIMITE_FALHAS);
    if (!r) return std::unexpected(so_consulta(r.error()));
    return {};
}

Resultado<void> zerar_falhas(Pool& pool, std::int64_t id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(so_consulta(c.error()));
    auto r = (*c)->executar("UPDATE usuarios SET tentativas_falhas = 0, bloqueado_ate = NULL WHERE id = ?1", id);
    if (!r) return std::unexpected(so_consulta(r.error()));
    return {};
}

// Active users come first, then dono, gerente, fiscal and the rest, by name within each group.
Resultado<std::vector<LinhaListagem>> ler_listagem_usuarios(Pool& pool) {
    return com_conexao(pool, [](const Conexao& c) {
        return todas<LinhaListagem>(
            c,
            "SELECT id, login, nome, perfil, ativo = 1 AS ativo, permissoes, vendedor_id, "
            "(bloqueado_ate IS NOT NULL AND bloqueado_ate > strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) AS bloqueado "
            "FROM usuarios ORDER BY ativo DESC, "
            "CASE perfil WHEN 'dono' THEN 0 WHEN 'gerente' THEN 1 WHEN 'fiscal' THEN 2 ELSE 3 END, nome");
    });
}

}  // namespace balcora::dados
