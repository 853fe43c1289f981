/*
 * Keeps the wake-up as a single message in a channel: its presence is the whole information.
 * Waking tries to put it in, and consuming or waiting takes it out, so one wake-up releases one
 * waiter.
 */
#include "app/sinal.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace balcora::app {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// Capacity one: the first wake-up waits in the channel, the others find it
// full and are dropped.
Sinal::Sinal(asio::any_io_executor executor) : canal_(executor, 1) {}

void Sinal::acordar() noexcept { canal_.try_send(boost::system::error_code{}); }

bool Sinal::consumir() noexcept {
    bool houve = false;
    // The handler runs before try_receive returns, and only if a message was there, so the local
    // flag is settled by then.
    canal_.try_receive([&](boost::system::error_code) { houve = true; });
    return houve;
}

asio::awaitable<bool> Sinal::esperar(std::chrono::steady_clock::duration limite) {
    // Taking a pending wake-up first lets it win even when the limit is zero or negative.
    if (consumir()) co_return true;
    asio::steady_timer relogio(co_await asio::this_coro::executor, limite);
    auto r = co_await (canal_.async_receive(asio::as_tuple(asio::use_awaitable)) ||
                       relogio.async_wait(asio::as_tuple(asio::use_awaitable)));
    // Index 0 is the channel's side of the race, index 1 the timer's.
    co_return r.index() == 0;
}

asio::awaitable<void> Sinal::esperar() {
    if (consumir()) co_return;
    (void)co_await canal_.async_receive(asio::as_tuple(asio::use_awaitable));
}

}  // namespace balcora::app
