#include "dados/loja.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"

using namespace balcora::dados;

TEST(Loja, SemLinhaAntesDeNomearDepoisCriaEAtualiza) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    auto vazia = ler_loja(*banco->pool);
    ASSERT_TRUE(vazia);
    EXPECT_FALSE(*vazia);
    EXPECT_EQ(*ler_sessao_minutos(*banco->pool), 0u);

    ASSERT_TRUE(gravar_nome_loja(*banco->pool, "Loja da Ana"));
    ASSERT_TRUE(gravar_nome_loja(*banco->pool, "Ana Modas"));
    auto loja = ler_loja(*banco->pool);
    ASSERT_TRUE(loja && *loja);
    EXPECT_EQ((*loja)->nome, "Ana Modas");
    EXPECT_FALSE((*loja)->cnpj);
    auto c = banco->pool->emprestar();
    auto st = (*c)->preparar("SELECT count(*) FROM loja");
    ASSERT_TRUE(*st->passo());
    EXPECT_EQ(st->inteiro(0), 1);
}
