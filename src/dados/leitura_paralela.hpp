#pragma once
// Reading one state of the database on several connections at once.
//
// Each connection of a WAL database reads the state its read transaction
// began on, and SQLite here has no call to start one transaction on another's
// state. So the connections are taken together and a commit is kept out while
// their transactions begin: a further connection takes the write lock (BEGIN
// IMMEDIATE, which no commit can pass), each reader begins its transaction and
// reads once (the state is fixed at the first read, not at BEGIN), and the
// lock is given up at once. Every reader then stands on the same last commit,
// whatever is committed while they read. Writers are held off only while the
// readers begin, microseconds.
//
// Rules: the connections come from the pool without waiting
// (emprestar_sem_esperar), so a caller holding none asks and, when the pool
// cannot lend them now (the demonstration pool has one), does the work on one
// connection instead. The caller's own transaction, if it had one, is not on
// this state: work done here reads only these connections.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "dados/pool.hpp"

namespace balcora::dados {

// A piece of work on whichever connection takes it, after the earlier tasks
// it names have ended.
struct Tarefa {
    std::function<Resultado<void>(const Conexao&)> fazer;
    std::vector<std::size_t> depois_de{};
};

// Runs the tasks on the connections: each connection on a thread of its own
// (the first on the calling thread), each task taken in list order by the
// first connection free, once the tasks it waits for have ended (only earlier
// ones: a task never waits on one not yet taken, so the work always moves).
// On one connection, a plain loop in order. After a failure no further task
// starts; the answer is the failure of the earliest task that failed. An
// exception from a task is a failure too; every thread has ended on return.
Resultado<void> executar_tarefas(std::span<const Conexao* const> conexoes, std::vector<Tarefa>& tarefas);

class LeituraParalela {
public:
    // Between `minimo` and `maximo` connections reading one state (see
    // above), or none when the pool cannot lend them and one more at once, or
    // the state could not be fixed (the caller then reads on one connection).
    static std::optional<LeituraParalela> abrir(Pool& pool, std::size_t minimo, std::size_t maximo);

    LeituraParalela(LeituraParalela&&) noexcept = default;
    LeituraParalela& operator=(LeituraParalela&&) = delete;

    std::span<const Conexao* const> conexoes() const { return ponteiros_; }
    // Ends the read transactions (each ends with its connection's return anyway).
    Resultado<void> encerrar();

private:
    LeituraParalela() = default;
    // Declared first, so the transactions end before the connections go back.
    std::vector<Emprestimo> emprestadas_;
    std::vector<const Conexao*> ponteiros_;
    std::vector<Transacao> transacoes_;
};

}  // namespace balcora::dados
