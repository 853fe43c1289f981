#pragma once
// A wake-up signal for a background loop (the station's synchronisation, the
// automatic backup). It remembers one wake-up: waking while nobody waits lets
// the next wait end at once, several wake-ups before a wait count as one, and
// waking never waits for the loop.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>

namespace balcora::app {

class Sinal {
public:
    explicit Sinal(boost::asio::any_io_executor executor);
    Sinal(const Sinal&) = delete;
    Sinal& operator=(const Sinal&) = delete;

    // Never blocks; safe from any thread.
    void acordar() noexcept;
    // Consumes a pending wake-up without waiting; true when there was one.
    bool consumir() noexcept;
    // Waits for a wake-up or the limit, whichever comes first, on the
    // executor the signal was built with: true when woken.
    boost::asio::awaitable<bool> esperar(std::chrono::steady_clock::duration limite);
    // Waits for a wake-up with no limit (the caller races it against its own timer).
    boost::asio::awaitable<void> esperar();

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> canal_;
};

template <class Executor>
std::shared_ptr<Sinal> criar_sinal(const Executor& executor) {
    return std::make_shared<Sinal>(boost::asio::any_io_executor(executor));
}

}  // namespace balcora::app
