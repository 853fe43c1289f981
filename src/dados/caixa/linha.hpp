#pragma once
// Reading the till's rows with their exact column types: a column of another
// type, or a null where none is expected, fails the whole read instead of
// turning into a zero or an empty text.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dados/acesso.hpp"
#include "dados/pool.hpp"
#include "dados/sqlite.hpp"

namespace balcora::dados::caixa {

// Reads the current row's columns from left to right; the first mismatch is
// kept and reported by fim().
class LeitorLinha {
public:
    explicit LeitorLinha(const Instrucao& st) : st_(st) {}

    std::int64_t inteiro() { return tipo_certo(SQLITE_INTEGER) ? st_.inteiro(coluna_++) : (++coluna_, 0); }
    std::optional<std::int64_t> inteiro_opcional() {
        if (st_.nulo(coluna_)) return (++coluna_, std::nullopt);
        return inteiro();
    }
    std::string texto() { return tipo_certo(SQLITE_TEXT) ? st_.texto(coluna_++) : (++coluna_, std::string()); }
    std::optional<std::string> texto_opcional() {
        if (st_.nulo(coluna_)) return (++coluna_, std::nullopt);
        return texto();
    }
    // A stored flag: 0 or 1 only.
    bool booleano() {
        const int c = coluna_;
        const std::int64_t v = inteiro();
        if (v != 0 && v != 1 && !falha_) falha_ = c;
        return v == 1;
    }

    Resultado<void> fim() const {
        if (falha_) return std::unexpected(ErroDados::consulta("coluna " + std::to_string(*falha_) + " com tipo inesperado"));
        return {};
    }

private:
    bool tipo_certo(int tipo) {
        if (st_.tipo(coluna_) == tipo) return true;
        if (!falha_) falha_ = coluna_;
        return false;
    }

    const Instrucao& st_;
    int coluna_ = 0;
    std::optional<int> falha_{};
};

// Prepares, binds and runs a query, calling `linha(LeitorLinha&)` for every
// row; `linha` answers Resultado<void> (the reader's fim() once it has read).
template <class F, class... A>
Resultado<void> cada_linha(const Conexao& c, std::string_view sql, F&& linha, const A&... args) {
    auto st = c.preparar(sql);
    if (!st) return std::unexpected(st.error());
    st->com(args...);
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) return {};
        LeitorLinha l(*st);
        if (auto ok = linha(l); !ok) return ok;
    }
}

// The integer of a query that always answers one row of one column.
template <class... A>
Resultado<std::int64_t> um_inteiro(const Conexao& c, std::string_view sql, const A&... args) {
    auto valor = um<std::int64_t>(c, sql, args...);
    if (!valor) return std::unexpected(valor.error());
    if (!*valor) return std::unexpected(ErroDados::consulta("consulta sem linha: " + std::string(sql)));
    return **valor;
}

// A plain BEGIN: every read until the commit sees one snapshot. Rolled back
// when abandoned.
class LeituraUnica {
public:
    static Resultado<LeituraUnica> abrir(const Conexao& c) {
        if (auto r = c.executar_script("BEGIN"); !r) return std::unexpected(r.error());
        return LeituraUnica(&c);
    }
    LeituraUnica(LeituraUnica&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    LeituraUnica& operator=(LeituraUnica&&) = delete;
    ~LeituraUnica() {
        if (c_ && !sqlite3_get_autocommit(c_->bruto())) sqlite3_exec(c_->bruto(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Resultado<void> confirmar() {
        auto r = c_->executar_script("COMMIT");
        if (r) c_ = nullptr;
        return r;
    }

private:
    explicit LeituraUnica(const Conexao* c) : c_(c) {}
    const Conexao* c_;
};

// `ler(const Conexao&)` on a pooled connection inside one LeituraUnica.
template <class F>
auto em_leitura_unica(Pool& pool, F&& ler) -> decltype(ler(std::declval<const Conexao&>())) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto leitura = LeituraUnica::abrir(**c);
    if (!leitura) return std::unexpected(leitura.error());
    auto r = std::forward<F>(ler)(**c);
    if (!r) return r;
    if (auto ok = leitura->confirmar(); !ok) return std::unexpected(ok.error());
    return r;
}

}  // namespace balcora::dados::caixa
