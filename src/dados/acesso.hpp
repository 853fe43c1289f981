#pragma once
// The data layer's one convention.
//
// A data function takes the caller's connection and does one thing:
//
//     Resultado<std::optional<DadosLoja>> ler_loja(const Conexao& c) {
//         return um<DadosLoja>(c, "SELECT nome, razao_social, cnpj, telefone, cep FROM loja WHERE id = 1");
//     }
//
// so that a command composes many of them inside one transaction:
//
//     auto id = TRY(dados::com_transacao(pool, [&](const Conexao& c) -> Resultado<std::int64_t> {
//         TRY(baixar_estoque(c, itens));
//         return inserir_venda(c, venda);
//     }));
//
// `com_transacao` borrows a connection, opens BEGIN IMMEDIATE, commits when
// the function succeeds and rolls back when it fails; `com_conexao` only
// borrows (for reads). Both return the connection before answering, so the
// pool's rule (never borrow while holding) holds by construction.
//
// Rows are read by type: a scalar (std::int64_t, std::string, bool, double,
// Bytes, or std::optional of one) from the first column, a std::tuple column
// by column, or a described record (dominio/registro.hpp) field by field in
// its declaration order. A column of another storage type is a Consulta failure.
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/registro.hpp"
#include "dominio/tentar.hpp"

namespace balcora::dados {

namespace linha {

template <class T>
struct eh_tupla : std::false_type {};
template <class... T>
struct eh_tupla<std::tuple<T...>> : std::true_type {};

ErroDados tipo_inesperado(const Instrucao& st, int coluna);

// Reads column i, of SQLite type `tipo`, straight into `destino`; a column of
// another type leaves its error in `erro` and gives false. A row's texts are
// copied once, from SQLite into their fields.
template <class T>
bool ler_valor(const Instrucao& st, int i, int tipo, T& destino, std::optional<ErroDados>& erro) {
    bool ok = true;
    if constexpr (std::is_same_v<T, bool>) {
        ok = tipo == SQLITE_INTEGER;
        if (ok) destino = st.inteiro(i) != 0;
    } else if constexpr (std::is_integral_v<T>) {
        ok = tipo == SQLITE_INTEGER;
        if (ok) {
            const auto v = st.inteiro(i);
            ok = std::in_range<T>(v);
            if (ok) destino = static_cast<T>(v);
        }
    } else if constexpr (std::is_same_v<T, double>) {
        ok = tipo == SQLITE_FLOAT || tipo == SQLITE_INTEGER;
        if (ok) destino = sqlite3_column_double(st.bruto(), i);
    } else if constexpr (std::is_same_v<T, std::string>) {
        ok = tipo == SQLITE_TEXT;
        if (ok) st.texto_em(i, destino);
    } else {
        static_assert(std::is_same_v<T, Bytes>, "column type not supported");
        ok = tipo == SQLITE_BLOB || tipo == SQLITE_NULL;
        if (ok) destino = st.blob(i);
    }
    if (!ok) erro = tipo_inesperado(st, i);
    return ok;
}

// Column i into `destino`, an optional one empty for NULL.
template <class T>
bool ler_coluna(const Instrucao& st, int i, T& destino, std::optional<ErroDados>& erro) {
    const int tipo = st.tipo(i);
    if constexpr (dominio::registro::detalhe::eh_optional<T>::value) {
        if (tipo == SQLITE_NULL) {
            destino.reset();
            return true;
        }
        return ler_valor(st, i, tipo, destino.emplace(), erro);
    } else {
        return ler_valor(st, i, tipo, destino, erro);
    }
}

template <class T>
Resultado<T> coluna(const Instrucao& st, int i) {
    T v{};
    std::optional<ErroDados> erro;
    if (!ler_coluna(st, i, v, erro)) return std::unexpected(std::move(*erro));
    return v;
}

template <class T>
Resultado<T> ler(const Instrucao& st) {
    if constexpr (eh_tupla<T>::value) {
        T t;
        std::optional<ErroDados> erro;
        int i = 0;
        std::apply(
            [&](auto&... x) {
                auto um = [&](auto& v) {
                    if (!erro) ler_coluna(st, i++, v, erro);
                };
                (um(x), ...);
            },
            t);
        if (erro) return std::unexpected(*erro);
        return t;
    } else if constexpr (dominio::registro::Descrito<T>) {
        T s{};
        std::optional<ErroDados> erro;
        int i = 0;
        std::apply(
            [&](const auto&... campo) {
                auto um = [&](const auto& c) {
                    if (!erro) ler_coluna(st, i++, s.*(c.membro), erro);
                };
                (um(campo), ...);
            },
            descrever(dominio::registro::De<T>{}).campos);
        if (erro) return std::unexpected(*erro);
        return s;
    } else {
        return coluna<T>(st, 0);
    }
}

}  // namespace linha

// The first row of the query, or none.
template <class T, class... A>
Resultado<std::optional<T>> um(const Conexao& c, std::string_view sql, const A&... args) {
    auto st = TRY(c.preparar(sql));
    st.com(args...);
    if (!TRY(st.passo())) return std::optional<T>{};
    return std::optional<T>(TRY(linha::ler<T>(st)));
}

// Every row of the query.
template <class T, class... A>
Resultado<std::vector<T>> todas(const Conexao& c, std::string_view sql, const A&... args) {
    auto st = TRY(c.preparar(sql));
    st.com(args...);
    std::vector<T> linhas;
    while (TRY(st.passo())) linhas.push_back(TRY(linha::ler<T>(st)));
    return linhas;
}

// Runs `f(connection, args...)` on a borrowed connection.
template <class F, class... A>
auto com_conexao(Pool& pool, F&& f, A&&... args) -> std::invoke_result_t<F, const Conexao&, A...> {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return std::forward<F>(f)(**c, std::forward<A>(args)...);
}

// Runs `f(connection, args...)` inside BEGIN IMMEDIATE on a borrowed
// connection: committed when it succeeds, rolled back when it fails.
template <class F, class... A>
auto com_transacao(Pool& pool, F&& f, A&&... args) -> std::invoke_result_t<F, const Conexao&, A...> {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto t = Transacao::imediata(**c);
    if (!t) return std::unexpected(t.error());
    auto r = std::forward<F>(f)(**c, std::forward<A>(args)...);
    if (!r) return r;
    if (auto ok = t->confirmar(); !ok) return std::unexpected(ok.error());
    return r;
}

// Runs `f(connection, args...)` inside a plain BEGIN (reads that must agree
// with each other), committed when it succeeds, rolled back otherwise.
template <class F, class... A>
auto com_leitura(Pool& pool, F&& f, A&&... args) -> std::invoke_result_t<F, const Conexao&, A...> {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto t = Transacao::leitura(**c);
    if (!t) return std::unexpected(t.error());
    auto r = std::forward<F>(f)(**c, std::forward<A>(args)...);
    if (!r) return r;
    if (auto ok = t->confirmar(); !ok) return std::unexpected(ok.error());
    return r;
}

}  // namespace balcora::dados
