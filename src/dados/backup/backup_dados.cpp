#include "dados/backup/backup_dados.hpp"

#include "dados/migracoes.hpp"
#include "dados/selo.hpp"

namespace balcora::dados {

namespace {

// The settings row must exist: a missing row is Consulta, like any read failure.
template <class T>
Resultado<T> exigir(Resultado<std::optional<T>> r) {
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(ErroDados::consulta("linha de backup_config não encontrada"));
    return std::move(**r);
}

}  // namespace

Resultado<ConfigBackup> ler_config_backup(const Conexao& c) {
    using Linha = std::tuple<std::int64_t, std::int64_t, std::optional<std::string>,
                             std::optional<std::string>, std::optional<std::string>>;
    auto l =
        TRY(exigir(um<Linha>(c,
                             "SELECT ativo, intervalo_horas, pasta_extra, chave_id, recuperacao_vista_em "
                             "FROM backup_config WHERE id = 1")));
    const auto h = std::get<1>(l);
    return ConfigBackup{std::get<0>(l) == 1,
                        std::in_range<std::uint32_t>(h) ? static_cast<std::uint32_t>(h) : 4u,
                        std::move(std::get<2>(l)), std::move(std::get<3>(l)), std::move(std::get<4>(l))};
}

Resultado<void> gravar_config_backup(const Conexao& c, bool ativo, std::uint32_t intervalo_horas,
                                     const std::optional<std::string>& pasta_extra) {
    auto r =
        c.executar("UPDATE backup_config SET ativo = ?1, intervalo_horas = ?2, pasta_extra = ?3 WHERE id = 1",
                   ativo, intervalo_horas, pasta_extra);
    if (!r && r.error().causa.find("CHECK") != std::string::npos)
        return std::unexpected(
            ErroDados::invalido("intervalo de 1 a 24 horas e pasta extra com até 500 letras"));
    return r;
}

Resultado<SituacaoNuvem> ler_estado_nuvem(const Conexao& c) {
    using Texto = std::optional<std::string>;
    auto l = TRY(exigir(um<std::tuple<std::int64_t, Texto, Texto, Texto, Texto, Texto>>(
        c,
        "SELECT nuvem_ativa, nuvem_texto, nuvem_por, nuvem_em, nuvem_ultimo_envio_em, nuvem_ultimo_erro "
        "FROM backup_config WHERE id = 1")));
    auto& [ativa, texto, por, em, envio, erro] = l;
    return SituacaoNuvem{ativa == 1,    std::move(texto), std::move(por),
                         std::move(em), std::move(envio), std::move(erro)};
}

Resultado<std::optional<Bytes>> ler_chave_protegida(const Conexao& c) {
    auto r =
        um<std::tuple<std::optional<Bytes>>>(c, "SELECT chave_protegida FROM backup_config WHERE id = 1");
    return std::get<0>(TRY(exigir(std::move(r))));
}

Resultado<void> gravar_chave_backup(const Conexao& c, const Bytes& protegida, const std::string& chave_id) {
    return c.executar("UPDATE backup_config SET chave_protegida = ?1, chave_id = ?2 WHERE id = 1", protegida,
                      chave_id);
}

Resultado<bool> gravar_primeira_chave_backup(const Conexao& c, const Bytes& protegida,
                                             const std::string& chave_id) {
    TRY(
        c.executar("UPDATE backup_config SET chave_protegida = ?1, chave_id = ?2 WHERE id = 1 AND "
                   "chave_protegida IS NULL",
                   protegida, chave_id));
    return c.alteradas() == 1;
}

Resultado<void> marcar_recuperacao_vista(const Conexao& c, const std::string& login) {
    return c.executar(
        "UPDATE backup_config SET recuperacao_vista_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
        "recuperacao_vista_por = ?1 WHERE id = 1",
        login);
}

std::int64_t versao_do_programa() {
    const auto& lista = migracoes_embutidas();
    return lista.empty() ? 0 : lista.back().versao;
}

Resultado<std::int64_t> versao_do_esquema(const Conexao& c) {
    return versao_esquema(c);
}

Resultado<void> fotografar_banco(const Conexao& c, const std::filesystem::path& destino) {
    // The copy reads every page of the store. Through this connection's
    // memory map they would all stay mapped into the program afterwards: its
    // resident memory grew by the store's size at the day's first backup
    // (2.7 MB for a store of 10,000 sales, the whole file for a big one). Read
    // through the file with a small cache, and that cache let go before the
    // connection's own (larger) one comes back: otherwise the pages the copy
    // read stayed cached for the connection's life, 2 MB more for good after
    // the first backup. The settings come back afterwards, whatever failed.
    const auto mapa = TRY(um<std::int64_t>(c, "PRAGMA mmap_size"));
    const auto cache = TRY(um<std::int64_t>(c, "PRAGMA cache_size"));
    if (!mapa || !cache) return std::unexpected(ErroDados::consulta("ajustes da conexão não lidos"));
    auto feito = c.executar_script("PRAGMA mmap_size = 0; PRAGMA cache_size = -2048");
    if (feito) feito = c.executar("VACUUM INTO ?1", destino.string());
    (void)c.executar_script("PRAGMA shrink_memory");  // only memory: a failure here loses nothing
    auto volta = c.executar_script("PRAGMA cache_size = " + std::to_string(*cache) + "; PRAGMA mmap_size = " +
                                   std::to_string(*mapa));
    if (!feito) return feito;
    return volta;
}

Resultado<void> conferir_integridade(const std::filesystem::path& arquivo) {
    auto c = Conexao::abrir(arquivo.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!c) return std::unexpected(c.error());
    auto primeira = um<std::string>(*c, "PRAGMA integrity_check");
    TRY(c->fechar_conferindo());
    if (!primeira) return std::unexpected(primeira.error());
    const auto texto = primeira->value_or("");
    if (texto != "ok") return std::unexpected(ErroDados::invalido("banco danificado: " + texto));
    return {};
}

Resultado<std::vector<LinhaProtegida>> ler_config_protegida(const Conexao& c) {
    auto linhas = TRY(
        todas<std::tuple<std::string, Bytes>>(c, "SELECT chave, valor FROM config_protegida ORDER BY chave"));
    std::vector<LinhaProtegida> r;
    for (auto& [chave, valor] : linhas) r.emplace_back(std::move(chave), std::move(valor));
    return r;
}

Resultado<void> ajustar_banco_restaurado(const std::filesystem::path& arquivo,
                                         const std::vector<LinhaProtegida>& linhas,
                                         const std::optional<ChaveSelo>& chave_selo,
                                         const std::optional<std::string>& enviado_a_nuvem_em) {
    auto c = Conexao::abrir(arquivo.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!c) return std::unexpected(c.error());
    // One file, no companions: the start-up swap moves a single file into place.
    TRY(c->executar_script("PRAGMA journal_mode = DELETE"));
    TRY(c->executar_script("BEGIN"));
    auto editar = [&]() -> Resultado<void> {
        TRY(c->executar("DELETE FROM config_protegida"));
        for (const auto& [chave, valor] : linhas)
            TRY(c->executar("INSERT INTO config_protegida (chave, valor) VALUES (?1, ?2)", chave, valor));
        if (chave_selo) {
            TRY(gravar_selos(*c, *chave_selo, std::nullopt));
            TRY(
                c->executar("INSERT INTO selo_usuarios (id, chave_id) VALUES (1, ?1) "
                            "ON CONFLICT(id) DO UPDATE SET chave_id = excluded.chave_id",
                            id_da_chave_do_selo(*chave_selo)));
        }
        // The copy was sent after its snapshot, so its row still names an
        // earlier send (or none) and maybe that send's failure: the cloud
        // block would say no copy went. A database without the cloud columns
        // has nothing to say, and the statement's failure is dropped.
        if (enviado_a_nuvem_em)
            (void)c->executar(
                "UPDATE backup_config SET nuvem_ultimo_envio_em = ?1, nuvem_ultimo_erro = NULL "
                "WHERE id = 1 AND (nuvem_ultimo_envio_em IS NULL OR nuvem_ultimo_envio_em < ?1)",
                *enviado_a_nuvem_em);
        return c->executar_script("COMMIT");
    };
    if (auto r = editar(); !r) {
        (void)c->executar_script("ROLLBACK");
        return r;
    }
    return c->fechar_conferindo();
}

Resultado<void> tornar_sozinho(const Conexao& c) {
    return c.executar(
        "UPDATE rede_config SET papel = 'sozinho', cert_der = NULL, chave_protegida = NULL, "
        "servidor_endereco = NULL, "
        "servidor_impressao = NULL, servidor_nome = NULL, estacao_id = NULL, pareado_em = NULL WHERE id = 1");
}

}  // namespace balcora::dados
