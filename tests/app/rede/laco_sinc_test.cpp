// The station loop's timing on a clock the test moves: no real waiting.
#include "app/rede/laco_sinc.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

using namespace balcora::app;
namespace asio = boost::asio;
using std::chrono::seconds;
using Canal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

namespace {

// A clock that moves only when told; each wait ends once its time has come.
class TemporizadorManual final : public Temporizador {
public:
    explicit TemporizadorManual(asio::any_io_executor ex) : ex_(ex) {}
    // Notes the requested length and the due time, then suspends on a channel of its own. The
    // channel has room for one signal, so a signal sent before the receive begins is kept.
    asio::awaitable<void> esperar(std::chrono::steady_clock::duration d) override {
        auto canal = std::make_shared<Canal>(ex_, 1);
        pedidos.push_back(d);
        pendentes_.push_back({agora_ + d, canal});
        (void)co_await canal->async_receive(asio::as_tuple(asio::use_awaitable));
    }
    // Moves the time first, then signals and removes the waits that are due. A wait of 15 seconds
    // survives an advance of 14 (15 > 14) and ends one second later, since 15 > 15 is false. The
    // waiting coroutine goes on only when the io_context is polled.
    void avancar(std::chrono::steady_clock::duration d) {
        agora_ += d;
        std::erase_if(pendentes_, [&](auto& p) {
            if (p.first > agora_) return false;
            p.second->try_send(boost::system::error_code{});
            return true;
        });
    }
    std::vector<std::chrono::steady_clock::duration> pedidos;

private:
    asio::any_io_executor ex_;
    std::chrono::steady_clock::duration agora_{};
    // A wait whose owner has moved on stays listed until its time comes; its signal then simply
    // remains in the channel.
    std::vector<std::pair<std::chrono::steady_clock::duration, std::shared_ptr<Canal>>> pendentes_;
};

struct LacoSinc : ::testing::Test {
    // Comes first because the members below are built from its executor.
    asio::io_context io;
    std::shared_ptr<TemporizadorManual> relogio = std::make_shared<TemporizadorManual>(io.get_executor());
    std::shared_ptr<Sinal> acordar = std::make_shared<Sinal>(io.get_executor());
    std::shared_ptr<Parada> parada = std::make_shared<Parada>(io.get_executor());
    // A cycle holds until the test lets it end (when `segurar` is on).
    bool segurar = false;
    // Room for 8 lets a test release a cycle with try_send without caring whether it has reached
    // its receive.
    std::shared_ptr<Canal> liberar = std::make_shared<Canal>(io.get_executor(), 8);
    int ciclos = 0;
    std::vector<Desfecho> registrados;
    bool terminou = false;

    void SetUp() override {
        Laco l{[this]() -> asio::awaitable<Desfecho> {
                   // Counted before the hold, so a test sees a held cycle as started though it has
                   // registered nothing yet.
                   ++ciclos;
                   if (segurar) (void)co_await liberar->async_receive(asio::as_tuple(asio::use_awaitable));
                   // Odd cycles succeed and even ones fail, which gives a known sequence: empty,
                   // "falhou", empty, and so on.
                   co_return ciclos % 2 ? Desfecho{} : Desfecho{"falhou"};
               },
               [this](const Desfecho& d) { registrados.push_back(d); },
               acordar,
               parada,
               relogio,
               seconds(15)};
        // The flag is set however the loop ends, by return or by exception.
        asio::co_spawn(io, laco_sincronizacao(std::move(l)), [this](std::exception_ptr) { terminou = true; });
        // Runs everything that is ready, so each test body starts with cycle 1 registered and the
        // loop in its first wait.
        io.poll();
    }
    void passar(std::chrono::steady_clock::duration d) {
        // Advancing alone runs nothing; the poll is what resumes the loop.
        relogio->avancar(d);
        io.poll();
    }
};

}  // namespace

TEST_F(LacoSinc, CicloNaHoraDepoisACada15SegundosContadosDoFimDoRegistro) {
    EXPECT_EQ(ciclos, 1);
    EXPECT_EQ(registrados, (std::vector<Desfecho>{std::nullopt}));
    passar(seconds(14));
    EXPECT_EQ(ciclos, 1);
    passar(seconds(1));
    EXPECT_EQ(ciclos, 2);
    EXPECT_EQ(registrados.back(), Desfecho{"falhou"});
    // A failure changes nothing in the rhythm: every wait asks for 15 seconds anew.
    passar(seconds(15));
    EXPECT_EQ(ciclos, 3);
    // One request follows each of the three cycles, including the wait still open now.
    EXPECT_EQ(relogio->pedidos, (std::vector<std::chrono::steady_clock::duration>(3, seconds(15))));
}

TEST_F(LacoSinc, DespertarRodaUmCicloNaHoraEVariosDuranteUmCicloContamComoUm) {
    // The clock has not moved, so cycle 2 can only come from the wake-up.
    acordar->acordar();
    io.poll();
    EXPECT_EQ(ciclos, 2);

    segurar = true;
    acordar->acordar();
    io.poll();
    EXPECT_EQ(ciclos, 3);  // held in its exchange
    acordar->acordar();
    acordar->acordar();
    acordar->acordar();
    // Ends cycle 3. The three wake-ups sent meanwhile have merged into one, so cycle 4 starts at
    // once and is held in turn.
    liberar->try_send(boost::system::error_code{});
    io.poll();
    EXPECT_EQ(ciclos, 4);
    liberar->try_send(boost::system::error_code{});
    io.poll();
    // Releasing cycle 4 starts no fifth: no wake-up is left over and the clock has not moved.
    EXPECT_EQ(ciclos, 4);
    EXPECT_EQ(registrados.size(), 4u);
}

TEST_F(LacoSinc, ParadaTerminaNaEsperaEUmCicloEmCursoAindaRegistra) {
    segurar = true;
    acordar->acordar();
    io.poll();
    EXPECT_EQ(ciclos, 2);
    // The stop arrives while cycle 2 is held. It must not cut the exchange short: the loop ends
    // only after that cycle is released and its result registered.
    parada->parar();
    io.poll();
    EXPECT_FALSE(terminou);
    liberar->try_send(boost::system::error_code{});
    io.poll();
    EXPECT_TRUE(terminou);
    EXPECT_EQ(registrados.size(), 2u);
    passar(seconds(60));
    EXPECT_EQ(ciclos, 2);
}
