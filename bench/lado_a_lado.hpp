#pragma once
// Timing a data-layer call beside the bare statements it wraps: each
// iteration runs the call and then the statements (prepared once, bound,
// stepped to the end, no column read) on the same connection, so the ratio
// shows what the program adds on top of SQLite under the same load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dados/banco.hpp"
#include "dados/pool.hpp"

namespace balcora::bench {

// A store file in a fresh temporary folder, loaded by `carga` in one
// transaction and analysed; no pool when anything failed. Removed at the end.
struct BancoDeCarga {
    std::string pasta;
    dados::Banco banco;

    explicit BancoDeCarga(const std::string& carga) {
        pasta = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
        ::mkdtemp(pasta.data());
        auto aberto = dados::abrir_banco(pasta + "/loja.db");
        if (!aberto) return;
        banco = std::move(*aberto);
        auto c = banco.pool->emprestar();
        if (!c || !(*c)->executar_script("BEGIN;" + carga + "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);")) banco = {};
    }
    ~BancoDeCarga() {
        banco = {};
        std::filesystem::remove_all(pasta);
    }
};

// A store in memory with the schema, after `script`; the bench stops at once when the script fails.
inline dados::Banco em_memoria(const std::string& script) {
    auto banco = dados::abrir_memoria_sem_dados();
    if (!banco) std::abort();
    if (auto c = banco->pool->emprestar(); !c || !(*c)->executar_script(script)) std::abort();
    return std::move(*banco);
}

// A statement of its own, outside the connection's cache, so that holding it
// never makes the data layer prepare a second copy of the same text.
inline dados::Instrucao bare(const dados::Conexao& c, std::string_view sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(c.bruto(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    return dados::Instrucao(st);
}

// The bare statement: bound, every row stepped, no column read.
inline void passar(dados::Instrucao& st, const auto&... parametros) {
    st.reiniciar();
    st.com(parametros...);
    while (st.passo().value_or(false)) {
    }
}

// Counters per call, in `unidade` ("us" or "ms"): chamada_<u>, select_<u> and their ratio.
// A call that takes the pool borrows its own connections, so none is held
// while it runs; the statements then run on a connection borrowed after it.
template <class Periodo, class Chamada, class Bare>
void lado_a_lado(benchmark::State& state, dados::Pool* pool, const char* erro_carga, Chamada chamada, Bare bare_) {
    using Relogio = std::chrono::steady_clock;
    if (!pool) return state.SkipWithError(erro_carga);
    constexpr bool no_pool = std::is_invocable_v<Chamada, dados::Pool&>;
    std::optional<dados::Emprestimo> c;
    if constexpr (!no_pool) c.emplace(std::move(*pool->emprestar()));
    Relogio::duration na_chamada{}, no_bare{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        bool feita = false;
        if constexpr (no_pool) feita = chamada(*pool);
        else feita = chamada(**c);
        if (!feita) return state.SkipWithError("a chamada falhou");
        const auto t1 = Relogio::now();
        if constexpr (no_pool) c.emplace(std::move(*pool->emprestar()));
        bare_(**c);
        if constexpr (no_pool) c.reset();
        const auto t2 = Relogio::now();
        na_chamada += t1 - t0;
        no_bare += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double por_chamada = std::chrono::duration<double, Periodo>(na_chamada).count() / n;
    const double select = std::chrono::duration<double, Periodo>(no_bare).count() / n;
    const bool micro = std::is_same_v<Periodo, std::micro>;
    state.counters[micro ? "chamada_us" : "chamada_ms"] = por_chamada;
    state.counters[micro ? "select_us" : "select_ms"] = select;
    state.counters["razao"] = por_chamada / select;
}

}  // namespace balcora::bench
