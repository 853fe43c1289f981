#pragma once
// The asynchronous runtime: a pool of worker threads for the asynchronous
// commands, the timers and the background tasks, and a separate blocking pool
// for file, process and printer work, so slow work never starves the commands.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>

namespace balcora::app {

class Runtime {
public:
    // Zero picks the machine's core count (at least 2) for the workers.
    explicit Runtime(std::size_t trabalhadores = 0, std::size_t bloqueio = 8);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    boost::asio::any_io_executor executor() { return trabalho_.get_executor(); }
    boost::asio::any_io_executor executor_bloqueio() { return bloqueio_.get_executor(); }

    // Runs f as a task of its own on the workers.
    template <class F>
    void tarefa(F&& f) {
        boost::asio::post(trabalho_, std::forward<F>(f));
    }
    // Runs f on the blocking pool.
    template <class F>
    void bloqueante(F&& f) {
        boost::asio::post(bloqueio_, std::forward<F>(f));
    }
    // Starts a coroutine (a background loop) on the workers; nobody waits for it.
    void iniciar(boost::asio::awaitable<void> tarefa) {
        boost::asio::co_spawn(trabalho_, std::move(tarefa), boost::asio::detached);
    }

    // A timer loop on the workers: `passo` runs after `primeira`, then every
    // `intervalo`, until it answers false or the runtime stops.
    void repetir(std::chrono::steady_clock::duration primeira, std::chrono::steady_clock::duration intervalo,
                 std::function<bool()> passo);

    // Stops both pools (pending work is dropped) and joins their threads.
    void parar();
    // True once parar began: work posted from then on never runs.
    bool parado() const { return parado_.load(); }

private:
    boost::asio::thread_pool trabalho_;
    boost::asio::thread_pool bloqueio_;
    std::atomic<bool> parado_{false};
};

}  // namespace balcora::app
