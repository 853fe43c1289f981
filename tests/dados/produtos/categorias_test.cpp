/*
 * Checks how product categories are created and listed, against an in-memory database that already
 * holds the twelve factory ones. Creation runs in a transaction and refuses a name whose
 * normalised key is taken, quoting the name stored. Listing puts factory categories first and the
 * shop's own after them.
 */
#include "dados/produtos/categorias.hpp"

#include <gtest/gtest.h>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;

namespace {

// The fixed user "dona" is what ends up in criado_por, which the first test reads back.
Resultado<Categoria> criar(Pool& pool, std::string_view nome) {
    return com_transacao(pool, criar_categoria, nome, std::string_view("dona"));
}

std::vector<std::string> nomes(Pool& pool) {
    auto c = pool.emprestar();
    auto lista = listar_categorias(**c);
    EXPECT_TRUE(lista);
    std::vector<std::string> n;
    for (const auto& cat : *lista) n.push_back(cat.nome);
    return n;
}

}  // namespace

// The first category created gets id 13, after the twelve from the factory.
TEST(Categorias, ChaveOcupadaPorQualquerLinhaNomeiaAGuardada) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto praia = criar(pool, "Moda Praia");
    ASSERT_TRUE(praia);
    EXPECT_EQ(*praia, (Categoria{13, "Moda Praia", false}));
    {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar("UPDATE categorias SET ativa = 0 WHERE id = 13"));
    }
    // Keys ignore case, accents and repeated blanks: "Moda  práia" becomes "moda praia", the key
    // of row 13.
    const std::pair<const char*, const char*> casos[] = {
        {"Óculos", "Já existe a categoria \"Óculos\"."},
        {"Bones", "Já existe a categoria \"Bonés\"."},
        {"Moda  práia", "Já existe a categoria \"Moda Praia\"."},  // inactive rows hold their key too
    };
    for (auto [nome, frase] : casos) {
        auto r = criar(pool, nome);
        ASSERT_FALSE(r) << nome;
        EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Regra);
        EXPECT_EQ(r.error().mensagem(), frase);
    }
    // Count and highest id both still 13: the refused attempts left no row behind.
    EXPECT_EQ(linhas(pool, "SELECT count(*) || ' ' || max(id) || ' ' || "
                           "(SELECT chave || ' ' || criado_por FROM categorias WHERE id = 13) FROM categorias"),
              std::vector<std::string>{"13 13 moda praia dona"});
}

TEST(Categorias, FabricaPrimeiroDepoisPorNomeEmOrdemDeBytes) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    for (const char* nome : {"Ímãs", "Zíper", "Agulhas", "TV"}) ASSERT_TRUE(criar(pool, nome)) << nome;
    // The factory ones keep their id order. "Ímãs" comes after "Zíper" because its first letter
    // starts with byte 0xC3 in UTF-8, above any ASCII letter.
    EXPECT_EQ(nomes(pool), (std::vector<std::string>{"Moda masculina", "Moda feminina", "Bonés", "Relógios", "Bolsas",
                                                     "Meias", "Acessórios de celular", "Mochilas", "Bolas", "Canecas",
                                                     "Óculos", "Eletrônicos", "Agulhas", "TV", "Zíper", "Ímãs"}));
    auto c = pool.emprestar();
    auto lista = listar_categorias(**c);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->front(), (Categoria{1, "Moda masculina", true}));
    EXPECT_EQ(lista->back().de_fabrica, false);
}
