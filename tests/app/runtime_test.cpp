/*
 * Checks on real threads that work handed to a Runtime leaves the caller's thread and that a
 * repeated step runs until it returns false, with promises instead of sleeps.
 */
#include "app/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace balcora::app;

TEST(Runtime, TarefasRodamNosDoisConjuntos) {
    Runtime rt(2, 1);
    std::promise<std::thread::id> a, b;
    rt.tarefa([&] { a.set_value(std::this_thread::get_id()); });
    rt.bloqueante([&] { b.set_value(std::this_thread::get_id()); });
    auto ta = a.get_future().get(), tb = b.get_future().get();
    EXPECT_NE(ta, std::this_thread::get_id());
    EXPECT_NE(tb, std::this_thread::get_id());
    EXPECT_NE(ta, tb);
}

TEST(Runtime, RepetirParaQuandoOPassoPede) {
    Runtime rt(2, 1);
    std::atomic<int> n{0};
    std::promise<void> fim;
    rt.repetir(std::chrono::milliseconds(0), std::chrono::microseconds(10), [&] {
        // n rises before the throw, so the failed step counts: the second returns true, the third
        // sets fim and stops at 3.
        if (++n == 1) throw std::runtime_error("um passo que falha não encerra o laço");
        if (n < 3) return true;
        fim.set_value();
        return false;
    });
    fim.get_future().get();
    rt.parar();
    EXPECT_EQ(n, 3);
}
