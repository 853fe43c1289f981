/*
 * Reads and writes the single rede_config row (id 1) and the estacoes table, which settle whether
 * this computer works alone, serves stations or is a station itself. Functions given a Conexao run
 * on the caller's connection, so a check such as exigir_servidor_sem_estacoes and the role write
 * after it can share one transaction; those given a Pool borrow a connection for themselves.
 * Removed stations stay as rows with removida_em set, and the lookups by certificate skip them.
 */
#include "dados/rede/rede.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "dados/acesso.hpp"

namespace balcora::dados {

using Texto = std::optional<std::string>;

// A missing row, an unknown role text or a port out of range is an error, so the initial values in
// ConfigRede never stand in for bad data.
Resultado<ConfigRede> ler_rede_config(const Conexao& c) {
    using Linha = std::tuple<std::string, std::int64_t, Texto, Texto, Texto, Texto, Texto>;
    auto linha = TRY(um<Linha>(c,
                               "SELECT papel, porta, servidor_endereco, servidor_impressao, servidor_nome, "
                               "estacao_id, pareado_em FROM rede_config WHERE id = 1"));
    if (!linha) return std::unexpected(ErroDados::consulta("rede_config sem linha"));
    auto& [papel, porta, endereco, impressao, nome, estacao, pareado] = *linha;
    ConfigRede r;
    if (papel == "sozinho") r.papel = 0;
    else if (papel == "servidor") r.papel = 1;
    else if (papel == "caixa") r.papel = 2;
    else return std::unexpected(ErroDados::invalido("papel de rede: " + papel));
    // Checked while still 64 bits wide, because the cast below would wrap: 65536 would become port
    // 0.
    if (porta < 0 || porta > 65535) return std::unexpected(ErroDados::invalido("porta da rede"));
    r.porta = static_cast<std::uint16_t>(porta);
    r.servidor_endereco = std::move(endereco);
    r.servidor_impressao = std::move(impressao);
    r.servidor_nome = std::move(nome);
    r.estacao_id = std::move(estacao);
    r.pareado_em = std::move(pareado);
    return r;
}

Resultado<std::optional<IdentidadeRede>> ler_identidade_rede(const Conexao& c) {
    // Each blob read on its own: GCC 12 warns, wrongly, that an optional tuple
    // of optional vectors may be read before it is set.
    auto cert = TRY(um<std::optional<Bytes>>(c, "SELECT cert_der FROM rede_config WHERE id = 1"));
    // Two levels can be empty: the outer when the row is missing, the inner when the column is
    // NULL. Both give no identity rather than an error.
    if (!cert || !*cert) return std::optional<IdentidadeRede>{};
    auto chave = TRY(um<std::optional<Bytes>>(c, "SELECT chave_protegida FROM rede_config WHERE id = 1"));
    if (!chave || !*chave) return std::optional<IdentidadeRede>{};
    return std::optional<IdentidadeRede>(IdentidadeRede{std::move(**cert), std::move(**chave)});
}

Resultado<std::vector<Estacao>> listar_estacoes(const Conexao& c) {
    using Linha = std::tuple<std::string, std::string, std::string, std::string, Texto, Texto, Texto>;
    // SQLite gives IS NOT NULL as 0 or 1, so active stations (0) sort ahead of removed ones (1).
    auto linhas = TRY(todas<Linha>(c,
                                   "SELECT id, nome, impressao, pareada_em, ultimo_ip, ultimo_contato, removida_em "
                                   "FROM estacoes ORDER BY removida_em IS NOT NULL, nome"));
    std::vector<Estacao> r;
    r.reserve(linhas.size());
    for (auto& [id, nome, impressao, pareada, ip, contato, removida] : linhas)
        r.push_back({std::move(id), std::move(nome), std::move(impressao), std::move(pareada), std::move(ip),
                     std::move(contato), std::move(removida)});
    return r;
}

Resultado<std::optional<std::pair<std::string, std::string>>> identificar_estacao(Pool& pool, const std::string& impressao,
                                                                                  const std::string& ip) {
    return com_conexao(pool, [&](const Conexao& c) -> Resultado<std::optional<std::pair<std::string, std::string>>> {
        auto linha = TRY((um<std::tuple<std::string, std::string>>(
            c, "SELECT id, nome FROM estacoes WHERE impressao = ?1 AND removida_em IS NULL", impressao)));
        if (!linha) return std::nullopt;
        auto& [id, nome] = *linha;
        (void)c.executar(
            "UPDATE estacoes SET ultimo_ip = ?2, ultimo_contato = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1",
            id, ip);
        return std::pair{std::move(id), std::move(nome)};
    });
}

Resultado<bool> estacao_pareada(Pool& pool, const std::string& impressao) {
    return com_conexao(pool, [&](const Conexao& c) -> Resultado<bool> {
        auto n = TRY(um<std::int64_t>(
            c, "SELECT count(*) FROM estacoes WHERE impressao = ?1 AND removida_em IS NULL", impressao));
        return n.value_or(0) > 0;
    });
}

// Refusals are recognised by their text, so the prefixes below must match the database's wording
// exactly. When codigo is 0 the text stays empty and no match can hit.
ErroDados traduzir_erro_rede(ErroDados e) {
    // Only the engine's own failures carry a message worth matching.
    const std::string msg = (e.tipo == ErroDados::Tipo::Consulta && e.codigo != 0) ? e.causa : std::string();
    if (msg.starts_with("caixa pareado não pode") || msg.starts_with("configuração da rede não pode"))
        return ErroDados::invalido(msg);
    // SQLite names the column, as in "UNIQUE constraint failed: estacoes.impressao", so the two
    // words together tell a repeated certificate from other unique clashes.
    if (msg.find("UNIQUE") != std::string::npos && msg.find("impressao") != std::string::npos)
        return ErroDados::invalido("esta estação já foi pareada");
    if (e.tipo == ErroDados::Tipo::Consulta) return e;
    // Other kinds, even an Invalido, leave as Consulta with the same code, carrying the cause or,
    // when that is empty, the message.
    return ErroDados::consulta(e.causa.empty() ? e.mensagem() : e.causa, e.codigo);
}

// None lets the change go ahead, a text is the refusal to show, and a failed read is the error
// side of Resultado.
Resultado<std::optional<std::string>> exigir_servidor_sem_estacoes(const Conexao& c) {
    auto config = TRY(ler_rede_config(c));
    if (config.papel != 1) return std::nullopt;
    auto estacoes = TRY(listar_estacoes(c));
    // The list includes removed stations, which must not block the change: with three rows, one of
    // them removed, the message says 2.
    auto ativas = std::ranges::count_if(estacoes, [](const Estacao& e) { return !e.removida_em; });
    if (ativas == 0) return std::nullopt;
    return fmt::format(
        "Este computador é o servidor de {} estação(ões). Remova as estações da lista antes de mudar o papel dele.",
        ativas);
}

// COALESCE keeps what is stored, so cert and chave count only where their column is NULL.
Resultado<void> gravar_papel_servidor(const Conexao& c, std::uint16_t porta, const Bytes& cert, const Bytes& chave) {
    return c.executar("UPDATE rede_config SET papel = 'servidor', porta = ?1, cert_der = COALESCE(cert_der, ?2), "
                      "chave_protegida = COALESCE(chave_protegida, ?3), servidor_endereco = NULL, "
                      "servidor_impressao = NULL, servidor_nome = NULL, estacao_id = NULL, pareado_em = NULL "
                      "WHERE id = 1",
                      std::int64_t{porta}, cert, chave);
}

// SQLite evaluates each right-hand side against the row as it was, so both CASE tests see the old
// role although the same statement sets 'sozinho'. Changing the role in an earlier UPDATE would
// leave a station's identity stored.
Resultado<void> gravar_papel_sozinho(const Conexao& c) {
    return c.executar("UPDATE rede_config SET cert_der = CASE WHEN papel = 'caixa' THEN NULL ELSE cert_der END, "
                      "chave_protegida = CASE WHEN papel = 'caixa' THEN NULL ELSE chave_protegida END, "
                      "papel = 'sozinho', servidor_endereco = NULL, servidor_impressao = NULL, servidor_nome = NULL, "
                      "estacao_id = NULL, pareado_em = NULL WHERE id = 1");
}

// Unlike gravar_papel_servidor, this overwrites any identity already stored.
Resultado<void> gravar_pareamento(const Conexao& c, const NovoPareamento& p) {
    return c.executar("UPDATE rede_config SET papel = 'caixa', cert_der = ?1, chave_protegida = ?2, "
                      "servidor_endereco = ?3, servidor_impressao = ?4, servidor_nome = ?5, estacao_id = ?6, "
                      "pareado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), catalogo_versao = 0 WHERE id = 1",
                      p.cert_der, p.chave_protegida, p.endereco, p.impressao, p.nome_servidor, p.estacao_id);
}

Resultado<std::optional<std::string>> remover_estacao(const Conexao& c, const std::string& id,
                                                      const std::string& login) {
    // RETURNING yields a row only when the UPDATE changed one, so a second removal gives none and
    // keeps the first date and login.
    return um<std::string>(c,
                           "UPDATE estacoes SET removida_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), removida_por = ?2 "
                           "WHERE id = ?1 AND removida_em IS NULL RETURNING nome",
                           id, login);
}

Resultado<std::optional<std::string>> ler_ultima_sinc(const Conexao& c) {
    auto v = TRY(um<Texto>(c, "SELECT ultima_sinc FROM rede_config WHERE id = 1"));
    // A missing row is an error, while a NULL column passes through as none: no synchronisation
    // recorded.
    if (!v) return std::unexpected(ErroDados::consulta("rede_config sem linha"));
    return *v;
}

Resultado<std::int64_t> contar_produtos(const Conexao& c) {
    auto v = TRY(um<std::int64_t>(c, "SELECT COUNT(*) FROM produtos"));
    if (!v) return std::unexpected(ErroDados::consulta("sem linha"));
    return *v;
}

}  // namespace balcora::dados
