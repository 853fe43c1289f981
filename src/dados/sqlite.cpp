/*
 * Implements the connection, statement and transaction wrappers over SQLite's C calls, turning
 * result codes into ErroDados. Conexao::preparar looks the SQL text up in a per-connection cache
 * and lends the kept statement to an Instrucao, marking it through a flag that the Instrucao
 * clears when it is destroyed. Statements borrowed this way belong to the cache, so they must be
 * gone before the connection is closed. Transacao only borrows its connection, which must stay in
 * place until the transaction ends.
 */
#include "dados/sqlite.hpp"

#include "dados/relogio_banco.hpp"

#include <fmt/format.h>

#include <cstring>
#include <unordered_map>

namespace balcora::dados {

namespace {
// With a connection, the message and codes come from its latest call, so this has to run before
// another SQLite call replaces them. Without one, only the text for `rc` is available.
ErroDados erro_de(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int codigo = db ? sqlite3_extended_errcode(db) : rc;
    return ErroDados::consulta(msg ? msg : "sqlite", codigo, db ? sqlite3_system_errno(db) : 0);
}
}  // namespace

Resultado<bool> Instrucao::passo() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is captured before the reset, which is itself a call on the same connection.
    auto e = erro_de(sqlite3_db_handle(stmt_), rc);
    sqlite3_reset(stmt_);
    return std::unexpected(std::move(e));
}

Resultado<void> Instrucao::executar() {
    for (;;) {
        auto r = passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) return {};
    }
}

std::string Instrucao::texto(int c) const {
    std::string s;
    texto_em(c, s);
    return s;
}

void Instrucao::texto_em(int c, std::string& destino) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    if (!p) {
        destino.clear();
        return;
    }
    // sqlite3_column_bytes comes after sqlite3_column_text because the text call may convert the
    // value, changing its length. Using the length keeps embedded NULs.
    destino.assign(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)));
}

Bytes Instrucao::blob(int c) const {
    auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, c));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come out
    // empty here; blob_opcional tells them apart.
    if (!p) return {};
    return Bytes(p, p + sqlite3_column_bytes(stmt_, c));
}

struct CacheInstrucoes {
    struct Guardada {
        sqlite3_stmt* stmt = nullptr;
        bool em_uso = false;
    };
    // Statement texts run to hundreds of bytes and many begin alike, and a scan
    // looks up several of them: the hash reads the length, the first 16 bytes
    // and the last 48, where texts of one length part (their tables,
    // conditions and order); a match is still confirmed on the whole text.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            constexpr std::size_t COMECO = 16, FIM = 48;
            if (s.size() <= COMECO + FIM) return std::hash<std::string_view>{}(s);
            char amostra[COMECO + FIM];
            std::memcpy(amostra, s.data(), COMECO);
            std::memcpy(amostra + COMECO, s.data() + s.size() - FIM, FIM);
            return std::hash<std::string_view>{}(std::string_view(amostra, sizeof amostra)) ^
                   (s.size() * 0x9e3779b97f4a7c15ULL);
        }
    };
    // The transparent hash and comparison allow lookup by string_view without building a string.
    // References to elements of an unordered_map survive rehashing, which the em_uso pointers held
    // by statements depend on.
    std::unordered_map<std::string, Guardada, Hash, std::equal_to<>> por_sql;
};

Conexao::Conexao(sqlite3* db) : db_(db), cache_(std::make_unique<CacheInstrucoes>()) {}
// Moving the unique_ptr leaves the cache at the same address, so statements already lent keep
// valid flags.
Conexao::Conexao(Conexao&& o) noexcept : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)) {}
Conexao& Conexao::operator=(Conexao&& o) noexcept {
    if (this != &o) {
        fechar();
        db_ = std::exchange(o.db_, nullptr);
        cache_ = std::move(o.cache_);
    }
    return *this;
}
Conexao::~Conexao() { fechar(); }

void Conexao::fechar() {
    if (cache_) {
        for (auto& [sql, g] : cache_->por_sql) sqlite3_finalize(g.stmt);
        cache_->por_sql.clear();
    }
    // close_v2 accepts a connection with unfinished statements and delays the real release until
    // they are finalised.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Resultado<void> Conexao::fechar_conferindo() {
    if (cache_) {
        for (auto& [sql, g] : cache_->por_sql) sqlite3_finalize(g.stmt);
        cache_->por_sql.clear();
    }
    sqlite3* db = std::exchange(db_, nullptr);
    // Unlike close_v2, sqlite3_close refuses while a statement is open, for instance an uncached
    // one still held by an Instrucao. That refusal is the result reported, and close_v2 then takes
    // over the handle.
    if (db && sqlite3_close(db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::unexpected(ErroDados::consulta("fechar a conexão"));
    }
    return {};
}

void configurar_sqlite_do_processo() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

Resultado<Conexao> Conexao::abrir(const std::string& caminho, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(caminho.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, vfs_do_programa());
    // SQLite usually supplies a handle even when opening fails; owning it before the check gets it
    // closed on the error path too.
    Conexao c(db);
    if (rc != SQLITE_OK) {
        auto e = erro_de(db, rc);
        return std::unexpected(ErroDados::abrir(e));
    }
    return c;
}

Resultado<Instrucao> Conexao::preparar(std::string_view sql) const {
    CacheInstrucoes::Guardada* guardada = nullptr;
    if (cache_) {
        auto it = cache_->por_sql.find(sql);
        if (it != cache_->por_sql.end() && !it->second.em_uso) {
            it->second.em_uso = true;
            return Instrucao(it->second.stmt, &it->second.em_uso);
        }
        // A text whose kept statement is busy leaves `guardada` null, so the new statement belongs
        // to its Instrucao alone and is finalised with it.
        if (it == cache_->por_sql.end()) guardada = &cache_->por_sql.try_emplace(std::string(sql)).first->second;
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                guardada ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        // The entry was added before compiling, so it must go again: otherwise the next lookup
        // would hand out its null statement. Blank or comment-only SQL also ends here, with
        // SQLITE_OK but no statement.
        if (guardada) cache_->por_sql.erase(cache_->por_sql.find(sql));
        if (rc != SQLITE_OK) return std::unexpected(erro_de(db_, rc));
        return Instrucao(st);
    }
    if (!guardada) return Instrucao(st);
    guardada->stmt = st;
    guardada->em_uso = true;
    return Instrucao(st, &guardada->em_uso);
}

Resultado<void> Conexao::executar_script(const std::string& sql) const {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it.
        std::string texto = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return std::unexpected(ErroDados::consulta(texto, sqlite3_extended_errcode(db_), sqlite3_system_errno(db_)));
    }
    return {};
}

ErroDados Conexao::erro_atual() const { return erro_de(db_, sqlite3_errcode(db_)); }

Resultado<Transacao> Transacao::imediata(const Conexao& c) {
    auto r = c.executar("BEGIN IMMEDIATE");
    if (!r) return std::unexpected(r.error());
    return Transacao(&c);
}

Resultado<Transacao> Transacao::leitura(const Conexao& c) {
    auto r = c.executar("BEGIN");
    if (!r) return std::unexpected(r.error());
    return Transacao(&c);
}

Transacao::~Transacao() {
    // SQLite rolls back by itself after some errors and returns to autocommit, leaving nothing to
    // undo. A confirmed or moved-from object has a null c_.
    if (c_ && !sqlite3_get_autocommit(c_->bruto())) {
        sqlite3_exec(c_->bruto(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

Resultado<void> Transacao::confirmar() {
    auto r = c_->executar("COMMIT");
    if (!r) return r;  // the destructor rolls back what is left open
    c_ = nullptr;
    return {};
}

}  // namespace balcora::dados
