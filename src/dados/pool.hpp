#pragma once
// The connection pool shared by every task.
//
// Rule for every caller: never ask for a connection while holding one. The
// demonstration database has exactly one connection, and even the file
// database has only four, so a task that holds one and waits for another can
// wait out the 30-second limit (or deadlock with its peers). Borrow, finish
// the statement or the transaction, give it back, then borrow again.
//
// A reservation (reservar_ociosa) sets an idle connection aside for the
// calling thread's next borrow from the same pool, and only when one is idle
// at that moment: it never waits and never opens one. The holder of a
// reservation holds no connection, so the rule above is kept: its next
// borrow takes the reserved one instead of waiting, and a reservation not
// taken goes back to the idle connections when it ends. Its connection does
// not wait on another connection's lock either: a statement that meets one
// fails at once, the reservation says so (esperaria) and the caller does the
// work where it may wait; the connection waits as usual again once back.
//
// Several connections at once (emprestar_sem_esperar) are taken only when
// the pool can give them at that moment, idle ones first and then opened
// ones up to the maximum; otherwise none, never a part: the call never waits,
// so holding what it gave cannot make anyone wait on the holder for a
// connection the holder itself waits for. Its caller keeps the rule above
// (holds none while asking) and has a way to do the work on one connection
// when it gets none: the demonstration pool never gives two.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "dados/sqlite.hpp"

namespace balcora::dados {

struct LimitesPool {
    std::size_t maximo = 4;
    std::chrono::milliseconds espera = std::chrono::seconds(30);
    // Zero means never: the demonstration pool keeps its one connection forever.
    std::chrono::milliseconds ociosa = std::chrono::seconds(600);
    std::chrono::milliseconds vida = std::chrono::seconds(1800);
    // How long a statement waits on another connection's lock (a reserved
    // connection does not wait, see above); the factory sets it on each connection.
    std::chrono::milliseconds trava = std::chrono::seconds(5);
};

class Pool;
class Reserva;

// A borrowed connection; returns to the pool when destroyed.
class Emprestimo {
public:
    Emprestimo(Emprestimo&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)), item_(std::move(o.item_)) {}
    Emprestimo& operator=(Emprestimo&&) = delete;
    ~Emprestimo();
    const Conexao& operator*() const { return item_.conexao; }
    const Conexao* operator->() const { return &item_.conexao; }

private:
    friend class Pool;
    friend class Reserva;
    struct Item {
        Conexao conexao;
        std::chrono::steady_clock::time_point criada;
        std::chrono::steady_clock::time_point usada;
        bool sem_espera = false;  // reserved: its lock waits are refused
    };
    Emprestimo(Pool* p, Item i) : pool_(p), item_(std::move(i)) {}
    Pool* pool_;
    Item item_;
};

// An idle connection set aside for this thread's next borrow (see above).
// Lives on the thread that made it.
class Reserva {
public:
    Reserva(Reserva&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)) {}
    Reserva& operator=(Reserva&&) = delete;
    ~Reserva();
    // Whether a statement on the reserved connection met a lock it would have waited on.
    bool esperaria() const;

private:
    friend class Pool;
    explicit Reserva(Pool* p) : pool_(p) {}
    Pool* pool_;
};

class Pool {
public:
    using Fabrica = std::function<Resultado<Conexao>()>;
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;

    Pool(Fabrica fabrica, LimitesPool limites, Relogio relogio = std::chrono::steady_clock::now);
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Waits up to the limit for a free connection, opening one when below the maximum.
    Resultado<Emprestimo> emprestar();
    // An idle connection for this thread's next borrow, or none at once when
    // every open connection is in use (or this thread already holds a reservation).
    std::optional<Reserva> reservar_ociosa();
    // At least `minimo` and at most `maximo` connections at once, without
    // waiting; none when fewer can be had now (or one fails to open).
    std::vector<Emprestimo> emprestar_sem_esperar(std::size_t minimo, std::size_t maximo);
    // Opens one connection at once and keeps it idle (the opening checks the file).
    Resultado<void> abrir_primeira();
    // Closes idle connections past their idle time or age.
    void podar();

    std::size_t abertas() const;

private:
    friend class Emprestimo;
    friend class Reserva;
    // The reservation of this thread: one at a time, for one pool.
    struct Reservada {
        Pool* pool = nullptr;
        std::optional<Emprestimo::Item> item;
        bool esperaria = false;
    };
    static thread_local Reservada reservada_;
    void devolver(Emprestimo::Item item);
    bool expirada(const Emprestimo::Item& i, std::chrono::steady_clock::time_point agora) const;

    Fabrica fabrica_;
    LimitesPool limites_;
    Relogio relogio_;
    mutable std::mutex mutex_;
    std::condition_variable livre_;
    std::vector<Emprestimo::Item> ociosas_;
    std::size_t abertas_ = 0;
};

}  // namespace balcora::dados
