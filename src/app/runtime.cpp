/*
 * Owns the start, the timer loops and the shutdown of the two thread pools. A repeating task is a
 * coroutine on the worker pool that sleeps, runs its step and sleeps again, so turns of one loop
 * never overlap and the interval counts from the end of a step.
 */
#include "app/runtime.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <thread>

namespace balcora::app {

namespace {
std::size_t trabalhadores_padrao(std::size_t pedido) {
    if (pedido) return pedido;
    // The core count may be reported as 0 when unknown, which also gives 2 workers; 8 cores give
    // 8.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}
boost::asio::awaitable<void> laco(std::chrono::steady_clock::duration primeira,
                                 std::chrono::steady_clock::duration intervalo, std::function<bool()> passo) {
    namespace asio = boost::asio;
    asio::steady_timer relogio(co_await asio::this_coro::executor);
    for (auto espera = primeira;; espera = intervalo) {
        relogio.expires_after(espera);
        // The tuple form delivers a cancelled wait as a value, so the loop ends quietly instead of
        // throwing.
        auto [erro] = co_await relogio.async_wait(asio::as_tuple(asio::use_awaitable));
        if (erro) co_return;
        // A step that throws must not take a worker thread (and the program)
        // down with it: the loop goes on at its next turn.
        bool seguir = true;
        try {
            seguir = passo();
        } catch (...) {
        }
        if (!seguir) co_return;
    }
}

}  // namespace

void Runtime::repetir(std::chrono::steady_clock::duration primeira, std::chrono::steady_clock::duration intervalo,
                      std::function<bool()> passo) {
    iniciar(laco(primeira, intervalo, std::move(passo)));
}

Runtime::Runtime(std::size_t trabalhadores, std::size_t bloqueio)
    : trabalho_(trabalhadores_padrao(trabalhadores)), bloqueio_(std::max<std::size_t>(1, bloqueio)) {}

Runtime::~Runtime() { parar(); }

void Runtime::parar() {
    parado_ = true;
    // Both pools are told to stop before either is joined, so neither goes on taking queued work
    // while the other finishes its running job.
    trabalho_.stop();
    bloqueio_.stop();
    trabalho_.join();
    bloqueio_.join();
}

}  // namespace balcora::app
