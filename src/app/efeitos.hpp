#pragma once
// The order of effects of a command that changes stored data:
//
//   1. the write, in one transaction (BEGIN IMMEDIATE, rolled back on failure);
//   2. the audit record, in a transaction of its own; when it fails the
//      command answers the audit's sentence and the change stays;
//   3. slow outside work (printing, waking the backup loop, ending a
//      session), with no connection and no lock held; it runs whenever the
//      change stands.
//
//     return gravar_e_auditar(ch,
//         [&](const dados::Conexao& c) { return dados::inserir_categoria(c, nome); },
//         [&](std::int64_t id) { return Auditoria{"categoria_criada", {{"id", id}, {"nome", nome}}}; },
//         [&](std::int64_t id) { imprimir(id); });
//
// A write that needs more than a connection (the users' rows and their seal)
// is passed as a function of no argument that runs its own transaction.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <span>
#include <type_traits>

#include "app/comandos.hpp"
#include "dados/acesso.hpp"
#include "dados/auditoria.hpp"

namespace balcora::app {

struct Auditoria {
    std::string acao;
    nlohmann::json detalhe;  // written with its keys sorted at every depth
    // The acting login; none takes the session the guard handed the body.
    std::optional<std::string> usuario = std::nullopt;
};

// Appends one audit record for the call (its own transaction).
Retorno<void> auditar(const Chamada& ch, const Auditoria& a);
// Appends the call's records in order in one transaction: all or none.
Retorno<void> auditar_todas(const Chamada& ch, std::span<const Auditoria> registros);

struct SemDepois {
    template <class... A>
    void operator()(const A&...) const {}
};

namespace efeitos {
template <class F, class T>
decltype(auto) com_valor(F&& f, T* valor) {
    if constexpr (std::is_void_v<T>) return std::forward<F>(f)();
    else return std::forward<F>(f)(*valor);
}
}  // namespace efeitos

template <class G, class A, class D = SemDepois>
auto gravar_e_auditar(const Chamada& ch, G&& gravar, A&& auditoria, D&& depois = {}) {
    auto escrita = [&] {
        if constexpr (std::is_invocable_v<G, const dados::Conexao&>)
            return dados::com_transacao(ch.pool(), std::forward<G>(gravar));
        else
            return std::forward<G>(gravar)();
    }();
    using T = typename decltype(escrita)::value_type;
    using Saida = Retorno<T>;
    if (!escrita) return Saida(std::unexpected(Falha(std::move(escrita).error())));
    T* valor = nullptr;
    if constexpr (!std::is_void_v<T>) valor = &*escrita;
    auto registro = auditar(ch, efeitos::com_valor(auditoria, valor));
    using RD = decltype(efeitos::com_valor(depois, valor));
    std::optional<Falha> falha_depois;
    if constexpr (std::is_void_v<RD>) {
        efeitos::com_valor(depois, valor);
    } else {
        auto d = efeitos::com_valor(depois, valor);
        if (!d) falha_depois.emplace(Falha(std::move(d).error()));
    }
    if (!registro) return Saida(std::unexpected(std::move(registro).error()));
    if (falha_depois) return Saida(std::unexpected(std::move(*falha_depois)));
    if constexpr (std::is_void_v<T>) return Saida();
    else return Saida(std::move(*escrita));
}

}  // namespace balcora::app
