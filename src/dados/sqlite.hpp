#pragma once
// A thin RAII layer over the SQLite C interface. Every statement is prepared
// and bound by position (?1, ?2, …); no text from outside is ever spliced
// into SQL. Each connection keeps the statements it prepared and hands them
// out again, reset, the next time the same SQL text is asked for.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dados/erro.hpp"

namespace balcora::dados {

using Bytes = std::vector<std::uint8_t>;

class Instrucao {
public:
    Instrucao() = default;
    // `em_uso`: the connection's cache flag of a kept statement, which is
    // reset and given back on destruction instead of finalised.
    explicit Instrucao(sqlite3_stmt* s, bool* em_uso = nullptr) : stmt_(s), em_uso_(em_uso) {}
    Instrucao(Instrucao&& o) noexcept
        : stmt_(std::exchange(o.stmt_, nullptr)), em_uso_(std::exchange(o.em_uso_, nullptr)) {}
    Instrucao& operator=(Instrucao&& o) noexcept {
        if (this != &o) {
            soltar();
            stmt_ = std::exchange(o.stmt_, nullptr);
            em_uso_ = std::exchange(o.em_uso_, nullptr);
        }
        return *this;
    }
    Instrucao(const Instrucao&) = delete;
    Instrucao& operator=(const Instrucao&) = delete;
    ~Instrucao() { soltar(); }

    // Binding, by 1-based position.
    void ligar(int i, std::nullptr_t) { sqlite3_bind_null(stmt_, i); }
    void ligar(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void ligar(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
    void ligar(int i, std::uint32_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void ligar(int i, bool v) { sqlite3_bind_int64(stmt_, i, v ? 1 : 0); }
    void ligar(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void ligar(int i, std::string_view v) {
        sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void ligar(int i, const std::string& v) { ligar(i, std::string_view(v)); }
    void ligar(int i, const char* v) { ligar(i, std::string_view(v)); }
    void ligar(int i, std::span<const std::uint8_t> v) {
        sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT);
    }
    void ligar(int i, const Bytes& v) { ligar(i, std::span<const std::uint8_t>(v)); }
    template <class T>
    void ligar(int i, const std::optional<T>& v) {
        if (v) ligar(i, *v); else ligar(i, nullptr);
    }

    // Binds every argument in order, from ?1.
    template <class... A>
    Instrucao& com(const A&... a) {
        int i = 0;
        (ligar(++i, a), ...);
        return *this;
    }

    // One step: true when a row is ready, false when the statement is done.
    Resultado<bool> passo();
    // Runs to the end, ignoring rows.
    Resultado<void> executar();
    void reiniciar() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    // Reading the current row, by 0-based column.
    bool nulo(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::int64_t inteiro(int c) const { return sqlite3_column_int64(stmt_, c); }
    std::optional<std::int64_t> inteiro_opcional(int c) const {
        if (nulo(c)) return std::nullopt;
        return inteiro(c);
    }
    std::string texto(int c) const;
    // The same text written over `destino`, reusing its room.
    void texto_em(int c, std::string& destino) const;
    std::optional<std::string> texto_opcional(int c) const {
        if (nulo(c)) return std::nullopt;
        return texto(c);
    }
    Bytes blob(int c) const;
    std::optional<Bytes> blob_opcional(int c) const {
        if (nulo(c)) return std::nullopt;
        return blob(c);
    }
    int tipo(int c) const { return sqlite3_column_type(stmt_, c); }

    sqlite3_stmt* bruto() const { return stmt_; }

private:
    void soltar() {
        if (!stmt_) return;
        if (em_uso_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
            *em_uso_ = false;
        } else {
            sqlite3_finalize(stmt_);
        }
        stmt_ = nullptr;
        em_uso_ = nullptr;
    }
    sqlite3_stmt* stmt_ = nullptr;
    bool* em_uso_ = nullptr;
};

// Process-wide SQLite settings, made at the start of a program before any
// other thread runs: SQLite takes them only before its first use, and not
// while another thread uses it. The program keeps no count of SQLite's
// memory, so SQLite need not keep one on every allocation under its global lock.
void configurar_sqlite_do_processo();

struct CacheInstrucoes;

class Conexao {
public:
    Conexao() = default;
    explicit Conexao(sqlite3* db);
    Conexao(Conexao&& o) noexcept;
    Conexao& operator=(Conexao&& o) noexcept;
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
    ~Conexao();

    // Opens a database; a failure is Abrir.
    static Resultado<Conexao> abrir(const std::string& caminho, int flags);

    // The kept statement of this SQL text, reset, or a new one (kept for the
    // next time). A statement still in use is not handed out twice: a second
    // user of the same text gets one of its own.
    Resultado<Instrucao> preparar(std::string_view sql) const;
    // Runs one or more statements that take no parameters (pragmas, migration scripts).
    Resultado<void> executar_script(const std::string& sql) const;

    // Prepares, binds and runs one statement that returns no rows.
    template <class... A>
    Resultado<void> executar(std::string_view sql, const A&... a) const {
        auto st = preparar(sql);
        if (!st) return std::unexpected(st.error());
        st->com(a...);
        return st->executar();
    }

    std::int64_t ultimo_id() const { return sqlite3_last_insert_rowid(db_); }
    int alteradas() const { return sqlite3_changes(db_); }
    ErroDados erro_atual() const;
    sqlite3* bruto() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Closes now and says whether SQLite closed cleanly (every statement finished).
    Resultado<void> fechar_conferindo();

private:
    void fechar();
    sqlite3* db_ = nullptr;
    std::unique_ptr<CacheInstrucoes> cache_;
};

// A write transaction begun with BEGIN IMMEDIATE: the write lock is taken at
// the start, so two writers queue on the busy time-out instead of failing
// halfway. Rolled back on destruction unless confirmed.
class Transacao {
public:
    static Resultado<Transacao> imediata(const Conexao& c);
    // A plain (deferred) BEGIN: for reads that must see one state of the database.
    static Resultado<Transacao> leitura(const Conexao& c);
    Transacao(Transacao&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    Transacao& operator=(Transacao&&) = delete;
    Transacao(const Transacao&) = delete;
    ~Transacao();
    Resultado<void> confirmar();

private:
    explicit Transacao(const Conexao* c) : c_(c) {}
    const Conexao* c_;
};

}  // namespace balcora::dados
