#include "dados/migracoes.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace balcora::dados {

namespace {

ErroDados migrar(std::string causa) { return ErroDados::migrar(std::move(causa)); }
ErroDados migrar(const ErroDados& e) { return ErroDados::migrar(e); }

struct Registro {
    bool sucesso;
    Bytes checksum;
};

// One dangling reference as `PRAGMA foreign_key_check` reports it: table,
// row and referenced table (the constraint's number is left out, as a rebuilt
// table may number its constraints anew).
using Violacao = std::tuple<std::string, std::optional<std::int64_t>, std::string>;

Resultado<std::set<Violacao>> violacoes(const Conexao& c) {
    auto fk = c.preparar("PRAGMA foreign_key_check");
    if (!fk) return std::unexpected(migrar(fk.error()));
    std::set<Violacao> v;
    for (;;) {
        auto linha = fk->passo();
        if (!linha) return std::unexpected(migrar(linha.error()));
        if (!*linha) return v;
        v.emplace(fk->texto(0), fk->inteiro_opcional(1), fk->texto(2));
    }
}

// The migration's SQL, its foreign key check and its record, in one
// transaction: any failure leaves the transaction to roll back on return.
// Another instance may have applied it between the caller's reading of the
// records and this write lock, so the record is read again under the lock;
// false means it was already there.
Resultado<bool> executar_com_registro(const Conexao& c, const MigracaoEmbutida& m) {
    auto t = Transacao::imediata(c);
    if (!t) return std::unexpected(migrar(t.error()));
    {
        auto st = c.preparar("SELECT sucesso, checksum FROM migracoes_aplicadas WHERE versao = ?1");
        if (!st) return std::unexpected(migrar(st.error()));
        st->com(m.versao);
        auto r = st->passo();
        if (!r) return std::unexpected(migrar(r.error()));
        if (*r) {
            if (st->inteiro(0) == 0) return std::unexpected(migrar(fmt::format("versão {} não terminou", m.versao)));
            if (st->blob(1) != checksum_migracao(m.sql))
                return std::unexpected(migrar(fmt::format("versão {} foi alterada", m.versao)));
            return false;
        }
    }
    // Only references this migration left dangling stop it: an old orphan row
    // elsewhere must not keep the store from ever opening again.
    auto antes = violacoes(c);
    if (!antes) return std::unexpected(antes.error());
    if (auto r = c.executar_script(m.sql); !r)
        return std::unexpected(migrar(fmt::format("versão {}: {}", m.versao, r.error().causa)));
    auto depois = violacoes(c);
    if (!depois) return std::unexpected(depois.error());
    for (const auto& v : *depois)
        if (!antes->contains(v))
            return std::unexpected(migrar(fmt::format("versão {}: chave estrangeira inválida", m.versao)));
    auto ins = c.executar(
        "INSERT INTO migracoes_aplicadas (versao, descricao, sucesso, checksum, tempo_execucao_ms) "
        "VALUES (?1, ?2, 1, ?3, 0)",
        m.versao, std::string_view(m.descricao), checksum_migracao(m.sql));
    if (!ins) return std::unexpected(migrar(ins.error()));
    if (auto r = t->confirmar(); !r) return std::unexpected(migrar(r.error()));
    return true;
}

Resultado<void> aplicar_uma(const Conexao& c, const MigracaoEmbutida& m) {
    // Rebuilding a table inside a migration needs the foreign keys off (the
    // pragma is ignored inside a transaction), so they are switched off around
    // it and the references are checked before the commit. They are switched
    // back on only once the transaction has ended (committed or rolled back):
    // inside it the pragma would be ignored and the connection left without them.
    if (auto r = c.executar_script("PRAGMA foreign_keys = OFF"); !r) return std::unexpected(migrar(r.error()));
    auto inicio = std::chrono::steady_clock::now();
    auto feita = executar_com_registro(c, m);
    auto religar = c.executar_script("PRAGMA foreign_keys = ON");
    if (!feita) return std::unexpected(feita.error());
    if (!religar) return std::unexpected(migrar(religar.error()));
    if (!*feita) return {};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    (void)c.executar("UPDATE migracoes_aplicadas SET tempo_execucao_ms = ?1 WHERE versao = ?2",
                     static_cast<std::int64_t>(ms.count()), m.versao);
    return {};
}

}  // namespace

Bytes checksum_migracao(std::string_view sql) {
    Bytes saida(48);
    unsigned int n = 0;
    EVP_Digest(sql.data(), sql.size(), saida.data(), &n, EVP_sha384(), nullptr);
    saida.resize(n);
    return saida;
}

Resultado<void> aplicar_migracoes(const Conexao& c, const std::vector<MigracaoEmbutida>& lista) {
    auto criar = c.executar_script(
        "CREATE TABLE IF NOT EXISTS migracoes_aplicadas ("
        " versao INTEGER PRIMARY KEY,"
        " descricao TEXT NOT NULL,"
        " aplicada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),"
        " sucesso INTEGER NOT NULL,"
        " checksum BLOB NOT NULL,"
        " tempo_execucao_ms INTEGER NOT NULL DEFAULT 0)");
    if (!criar) return std::unexpected(migrar(criar.error()));

    std::map<std::int64_t, Registro> feitas;
    {
        auto st = c.preparar("SELECT versao, sucesso, checksum FROM migracoes_aplicadas ORDER BY versao");
        if (!st) return std::unexpected(migrar(st.error()));
        for (;;) {
            auto r = st->passo();
            if (!r) return std::unexpected(migrar(r.error()));
            if (!*r) break;
            feitas[st->inteiro(0)] = Registro{st->inteiro(1) != 0, st->blob(2)};
        }
    }
    for (const auto& [versao, reg] : feitas) {
        if (!reg.sucesso) return std::unexpected(migrar(fmt::format("versão {} não terminou", versao)));
        auto it = std::find_if(lista.begin(), lista.end(), [&](auto& m) { return m.versao == versao; });
        if (it == lista.end())
            return std::unexpected(migrar(fmt::format("versão {} desconhecida por este programa", versao)));
    }
    for (const auto& m : lista) {
        auto it = feitas.find(m.versao);
        if (it != feitas.end()) {
            if (it->second.checksum != checksum_migracao(m.sql))
                return std::unexpected(migrar(fmt::format("versão {} foi alterada", m.versao)));
            continue;
        }
        if (auto r = aplicar_uma(c, m); !r) return r;
    }
    return {};
}

Resultado<std::int64_t> versao_esquema(const Conexao& c) {
    auto existe = c.preparar("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'migracoes_aplicadas'");
    if (!existe) return std::unexpected(existe.error());
    auto r = existe->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return 0;
    auto st = c.preparar("SELECT coalesce(max(versao), 0) FROM migracoes_aplicadas");
    if (!st) return std::unexpected(st.error());
    auto p = st->passo();
    if (!p) return std::unexpected(p.error());
    return st->inteiro(0);
}

}  // namespace balcora::dados
