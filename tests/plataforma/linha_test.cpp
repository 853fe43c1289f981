#include "plataforma/linha.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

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
