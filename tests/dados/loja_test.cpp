/*
 * Checks the shop's single row through its life: absent, created by the first name, then renamed.
 * The stages run in order on one in-memory database, each building on what the last one left. Raw
 * SQL sets and inspects the columns that naming must not touch.
 */
#include "dados/loja.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;

namespace {
void executar(Pool& pool, const char* sql) {
    auto c = pool.emprestar();
    ASSERT_TRUE(c);
    auto r = (*c)->executar_script(sql);
    ASSERT_TRUE(r) << r.error().causa;
}
}  // namespace

TEST(Loja, SemLinhaAntesDeNomearDepoisCriaEAtualiza) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    auto vazia = ler_loja(*banco->pool);
    ASSERT_TRUE(vazia);
    EXPECT_FALSE(*vazia);
    // Without a row, the minutes and the exchange policy fall back to 0 and empty text instead of
    // failing.
    EXPECT_EQ(*ler_sessao_minutos(*banco->pool), 0u);
    EXPECT_EQ(*ler_politica_troca(*banco->pool), "");

    // Read back below as "----|0||1": four absent columns, zero minutes, an empty policy and equal
    // time stamps.
    ASSERT_TRUE(gravar_nome_loja(*banco->pool, "Loja da Ana"));
    // Created with the defaults of every other column.
    EXPECT_EQ(linhas(*banco->pool,
                     "SELECT coalesce(razao_social, '-') || coalesce(cnpj, '-') || "
                     "coalesce(telefone, '-') || coalesce(cep, '-') || '|' || sessao_minutos || '|' || "
                     "politica_troca || '|' || (criado_em = atualizado_em) FROM loja"),
              std::vector<std::string>{"----|0||1"});

    // Renaming touches only the name and the time stamp.
    executar(*banco->pool,
             "UPDATE loja SET cnpj = '00000000000191', telefone = '1932324545', cep = '13010100', "
             "sessao_minutos = 30, politica_troca = 'Trocas em 30 dias.', atualizado_em = "
             "'2020-01-01T00:00:00.000Z'");
    ASSERT_TRUE(gravar_nome_loja(*banco->pool, "Ana Modas"));
    auto loja = ler_loja(*banco->pool);
    ASSERT_TRUE(loja && *loja);
    EXPECT_EQ((*loja)->nome, "Ana Modas");
    EXPECT_FALSE((*loja)->razao_social);  // NULL reads as absent, not as an empty text
    EXPECT_EQ((*loja)->cnpj, "00000000000191");
    EXPECT_EQ((*loja)->telefone, "1932324545");
    EXPECT_EQ((*loja)->cep, "13010100");
    EXPECT_EQ(*ler_sessao_minutos(*banco->pool), 30u);
    EXPECT_EQ(*ler_politica_troca(*banco->pool), "Trocas em 30 dias.");
    auto atualizado = linhas(*banco->pool, "SELECT atualizado_em FROM loja");
    ASSERT_EQ(atualizado.size(), 1u);
    // The stamp was set to 2020 beforehand so that the change shows without waiting; 24 characters
    // is the length of that same format.
    EXPECT_NE(atualizado[0], "2020-01-01T00:00:00.000Z");
    EXPECT_EQ(atualizado[0].size(), 24u);
    EXPECT_EQ(linhas(*banco->pool, "SELECT count(*) FROM loja"), std::vector<std::string>{"1"});
}
