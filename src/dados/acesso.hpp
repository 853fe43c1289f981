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

template <class T>
Resultado<T> coluna(const Instrucao& st, int i) {
    if constexpr (dominio::registro::detalhe::eh_optional<T>::value) {
        if (st.nulo(i)) return T{};
        auto v = coluna<typename T::value_type>(st, i);
        if (!v) return std::unexpected(v.error());
        return T(std::move(*v));
    } else if constexpr (std::is_same_v<T, bool>) {
        if (st.tipo(i) != SQLITE_INTEGER) return std::unexpected(tipo_inesperado(st, i));
        return st.inteiro(i) != 0;
    } else if constexpr (std::is_integral_v<T>) {
        if (st.tipo(i) != SQLITE_INTEGER) return std::unexpected(tipo_inesperado(st, i));
        auto v = st.inteiro(i);
        if (!std::in_range<T>(v)) return std::unexpected(tipo_inesperado(st, i));
        return static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, double>) {
        if (st.tipo(i) != SQLITE_FLOAT && st.tipo(i) != SQLITE_INTEGER) return std::unexpected(tipo_inesperado(st, i));
        return sqlite3_column_double(st.bruto(), i);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (st.tipo(i) != SQLITE_TEXT) return std::unexpected(tipo_inesperado(st, i));
        return st.texto(i);
    } else {
        static_assert(std::is_same_v<T, Bytes>, "column type not supported");
        if (st.tipo(i) != SQLITE_BLOB && st.tipo(i) != SQLITE_NULL) return std::unexpected(tipo_inesperado(st, i));
        return st.blob(i);
    }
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
                    if (erro) return;
                    auto c = coluna<std::remove_cvref_t<decltype(v)>>(st, i++);
                    if (!c) erro = c.error();
                    else v = std::move(*c);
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
                    if (erro) return;
                    auto v = coluna<std::remove_cvref_t<decltype(s.*(c.membro))>>(st, i++);
                    if (!v) erro = v.error();
                    else s.*(c.membro) = std::move(*v);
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
