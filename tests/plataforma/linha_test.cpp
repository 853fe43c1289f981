#include "plataforma/linha.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

using namespace balcora::plataforma;

TEST(Linha, RodaComAPilhaPedidaEEspera) {
    std::size_t pilha = 0;
    ASSERT_TRUE(executar_com_pilha(8 * 1024 * 1024, [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &pilha);
        pthread_attr_destroy(&attr);
    }));
    EXPECT_GE(pilha, 8u * 1024 * 1024);
}

// Background work runs below the caller's priority, and so do the threads it
// starts; the caller keeps its own.
TEST(Linha, SegundoPlanoRodaAbaixoDeQuemChamaEEspera) {
    auto prioridade = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
    const int antes = prioridade();
    int dentro = antes, neta = antes;
    executar_em_segundo_plano([&] {
        dentro = prioridade();
        std::thread([&] { neta = prioridade(); }).join();
    });
    EXPECT_GT(dentro, std::min(antes, 18));
    EXPECT_EQ(neta, dentro);
    EXPECT_EQ(prioridade(), antes);
}

// What the work answers or throws reaches the caller; a throw does not end
// the program.
TEST(Linha, SegundoPlanoDevolveResultadoOuExcecaoAQuemChama) {
    const auto eu = std::this_thread::get_id();
    EXPECT_NE(executar_em_segundo_plano([] { return std::this_thread::get_id(); }), eu);
    EXPECT_THROW(executar_em_segundo_plano([] { throw std::runtime_error("falhou"); }), std::runtime_error);
}
