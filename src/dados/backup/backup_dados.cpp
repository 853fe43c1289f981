#include "dados/backup/backup_dados.hpp"

#include "dados/migracoes.hpp"
#include "dados/selo.hpp"

namespace balcora::dados {

namespace {

// Runs a statement that must give exactly one row; a missing row is Consulta.
template <class F>
auto uma_linha(Pool& pool, std::string_view sql, F&& ler) -> Resultado<std::invoke_result_t<F, const Instrucao&>> {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar(sql);
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(ErroDados::consulta("linha de backup_config não encontrada"));
    return std::forward<F>(ler)(*st);
}

}  // namespace

Resultado<ConfigBackup> ler_config_backup(Pool& pool) {
    return uma_linha(pool,
                     "SELECT ativo, intervalo_horas, pasta_extra, chave_id, recuperacao_vista_em FROM backup_config "
                     "WHERE id = 1",
                     [](const Instrucao& st) {
                         ConfigBackup c;
                         c.ativo = st.inteiro(0) == 1;
                         const auto h = st.inteiro(1);
                         c.intervalo_horas = h >= 0 && h <= UINT32_MAX ? static_cast<std::uint32_t>(h) : 4;
                         c.pasta_extra = st.texto_opcional(2);
                         c.chave_id = st.texto_opcional(3);
                         c.recuperacao_vista_em = st.texto_opcional(4);
                         return c;
                     });
}

Resultado<void> gravar_config_backup(Pool& pool, bool ativo, std::uint32_t intervalo_horas,
                                     const std::optional<std::string>& pasta_extra) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto r = (*c)->executar("UPDATE backup_config SET ativo = ?1, intervalo_horas = ?2, pasta_extra = ?3 WHERE id = 1",
                            ativo, intervalo_horas, pasta_extra);
    if (!r && r.error().causa.find("CHECK") != std::string::npos)
        return std::unexpected(ErroDados::invalido("intervalo de 1 a 24 horas e pasta extra com até 500 letras"));
    return r;
}

Resultado<SituacaoNuvem> ler_estado_nuvem(Pool& pool) {
    return uma_linha(pool,
                     "SELECT nuvem_ativa, nuvem_texto, nuvem_por, nuvem_em, nuvem_ultimo_envio_em, nuvem_ultimo_erro "
                     "FROM backup_config WHERE id = 1",
                     [](const Instrucao& st) {
                         return SituacaoNuvem{st.inteiro(0) == 1,     st.texto_opcional(1), st.texto_opcional(2),
                                              st.texto_opcional(3),   st.texto_opcional(4), st.texto_opcional(5)};
                     });
}

Resultado<std::optional<Bytes>> ler_chave_protegida(Pool& pool) {
    return uma_linha(pool, "SELECT chave_protegida, chave_id FROM backup_config WHERE id = 1",
                     [](const Instrucao& st) -> std::optional<Bytes> {
                         if (st.nulo(0)) return std::nullopt;
                         return st.blob(0);
                     });
}

Resultado<void> gravar_chave_backup(Pool& pool, const Bytes& protegida, const std::string& chave_id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar("UPDATE backup_config SET chave_protegida = ?1, chave_id = ?2 WHERE id = 1", protegida,
                          chave_id);
}

Resultado<bool> gravar_primeira_chave_backup(Pool& pool, const Bytes& protegida, const std::string& chave_id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto r = (*c)->executar(
        "UPDATE backup_config SET chave_protegida = ?1, chave_id = ?2 WHERE id = 1 AND chave_protegida IS NULL",
        protegida, chave_id);
    if (!r) return std::unexpected(r.error());
    return (*c)->alteradas() == 1;
}

Resultado<void> marcar_recuperacao_vista(Pool& pool, const std::string& login) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar(
        "UPDATE backup_config SET recuperacao_vista_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
        "recuperacao_vista_por = ?1 WHERE id = 1",
        login);
}

std::int64_t versao_do_programa() {
    const auto& lista = migracoes_embutidas();
    return lista.empty() ? 0 : lista.back().versao;
}

Resultado<std::int64_t> versao_do_esquema(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return versao_esquema(**c);
}

Resultado<void> fotografar_banco(Pool& pool, const std::filesystem::path& destino) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar("VACUUM INTO ?1", destino.string());
}

Resultado<void> conferir_integridade(const std::filesystem::path& arquivo) {
    auto c = Conexao::abrir(arquivo.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!c) return std::unexpected(c.error());
    std::string primeira;
    {
        auto st = c->preparar("PRAGMA integrity_check");
        if (!st) return std::unexpected(st.error());
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (*r) primeira = st->texto(0);
    }
    if (auto r = c->fechar_conferindo(); !r) return r;
    if (primeira != "ok") return std::unexpected(ErroDados::invalido("banco danificado: " + primeira));
    return {};
}

Resultado<std::vector<LinhaProtegida>> ler_config_protegida(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT chave, valor FROM config_protegida ORDER BY chave");
    if (!st) return std::unexpected(st.error());
    std::vector<LinhaProtegida> linhas;
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) break;
        linhas.emplace_back(st->texto(0), st->blob(1));
    }
    return linhas;
}

Resultado<void> ajustar_banco_restaurado(const std::filesystem::path& arquivo, const std::vector<LinhaProtegida>& linhas,
                                         const std::optional<ChaveSelo>& chave_selo) {
    auto c = Conexao::abrir(arquivo.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!c) return std::unexpected(c.error());
    // One file, no companions: the start-up swap moves a single file into place.
    if (auto r = c->executar_script("PRAGMA journal_mode = DELETE"); !r) return r;
    if (auto r = c->executar_script("BEGIN"); !r) return r;
    auto editar = [&]() -> Resultado<void> {
        if (auto r = c->executar("DELETE FROM config_protegida"); !r) return r;
        for (const auto& [chave, valor] : linhas)
            if (auto r = c->executar("INSERT INTO config_protegida (chave, valor) VALUES (?1, ?2)", chave, valor); !r)
                return r;
        if (chave_selo) {
            if (auto r = gravar_selos(*c, *chave_selo, std::nullopt); !r) return r;
            if (auto r = c->executar("INSERT INTO selo_usuarios (id, chave_id) VALUES (1, ?1) "
                                     "ON CONFLICT(id) DO UPDATE SET chave_id = excluded.chave_id",
                                     id_da_chave_do_selo(*chave_selo));
                !r)
                return r;
        }
        return c->executar_script("COMMIT");
    };
    if (auto r = editar(); !r) {
        (void)c->executar_script("ROLLBACK");
        return r;
    }
    return c->fechar_conferindo();
}

Resultado<std::optional<IdentidadeRede>> ler_identidade_rede(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT cert_der, chave_protegida FROM rede_config WHERE id = 1");
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r || st->nulo(0) || st->nulo(1)) return std::optional<IdentidadeRede>{};
    return std::optional<IdentidadeRede>(IdentidadeRede{st->blob(0), st->blob(1)});
}

Resultado<void> tornar_sozinho(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar(
        "UPDATE rede_config SET papel = 'sozinho', cert_der = NULL, chave_protegida = NULL, servidor_endereco = NULL, "
        "servidor_impressao = NULL, servidor_nome = NULL, estacao_id = NULL, pareado_em = NULL WHERE id = 1");
}

}  // namespace balcora::dados
