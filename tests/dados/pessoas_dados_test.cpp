// Salespeople and customers as the data layer saves them.
#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/clientes.hpp"
#include "dados/vendedores.hpp"

using namespace balcora::dados;
using balcora::dominio::DadosCliente;
using balcora::dominio::DadosVendedor;

TEST(Vendedores, NumeroEOMaiorMaisUmAte999) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto ana = salvar_vendedor(pool, std::nullopt, {"Ana", 500, true});
    ASSERT_TRUE(ana);
    EXPECT_EQ(*ana, (Vendedor{ana->id, 1, "Ana", 500, true}));
    auto alterada = salvar_vendedor(pool, ana->id, {"Ana Paula", 300, false});
    ASSERT_TRUE(alterada);
    EXPECT_EQ(*alterada, (Vendedor{ana->id, 1, "Ana Paula", 300, false}));
    ASSERT_TRUE(salvar_vendedor(pool, std::nullopt, {"Bruno", 0, true}));
    auto lista = listar_vendedores(pool);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 2u);
    EXPECT_EQ((*lista)[0].nome, "Bruno");  // active ones first

    auto r = salvar_vendedor(pool, 77, {"Ninguém", 0, true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "Vendedor não encontrado. Atualize a tela.");
    {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar("INSERT INTO vendedores (codigo, nome) VALUES (999, 'Último')"));
    }
    r = salvar_vendedor(pool, std::nullopt, {"Mais Um", 0, true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "A loja já tem 999 vendedores cadastrados.");
}

TEST(Clientes, GravaNovoERecusaOQueAsRegrasDoCadastroProibem) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    DadosCliente bia{.nome = "Bia", .cpf = "52998224725", .telefone = "19991234567", .limite = 80000};
    auto salvo = gravar_cliente(pool, std::nullopt, bia, true);
    ASSERT_TRUE(salvo) << salvo.error().depuracao();
    EXPECT_EQ(*salvo, (ClienteResumo{salvo->id, "Bia", "52998224725", "19991234567", "", 80000, true, false,
                                     std::nullopt, 0, 0}));

    struct Caso {
        std::optional<std::int64_t> id;
        DadosCliente dados;
        bool credito;
        const char* frase;
    };
    auto com = [&](auto mudar) {
        auto d = bia;
        mudar(d);
        return d;
    };
    const Caso casos[] = {
        {std::nullopt, bia, true, "Já existe um cliente com este CPF. Procure pelo nome ou CPF."},
        {std::nullopt, com([](auto& d) { d.cpf = "11144477735"; }), false,
         "Só o gerente ou o dono definem o limite de crédito."},
        {std::nullopt, com([](auto& d) { d.cpf = "11144477735", d.nascimento = "2999-01-01"; }), true,
         "A data de nascimento não pode ser no futuro."},
        {salvo->id, com([](auto& d) { d.cpf = "11144477735"; }), true,
         "O CPF do cliente não muda. Se foi digitado errado, cadastre outro cliente."},
        {salvo->id, com([](auto& d) { d.limite = 1000; }), false, "Só o gerente ou o dono mudam o limite de crédito."},
        {salvo->id, com([](auto& d) { d.ativo = false; }), false,
         "Só o gerente ou o dono bloqueiam ou reativam um cliente."},
        {999, bia, true, "Cliente não encontrado. Atualize a tela."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.frase);
        auto r = gravar_cliente(pool, caso.id, caso.dados, caso.credito);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Regra);
        EXPECT_EQ(r.error().mensagem(), caso.frase);
    }
    auto alterado = gravar_cliente(pool, salvo->id, com([](auto& d) { d.nome = "Beatriz"; }), false);
    ASSERT_TRUE(alterado);
    EXPECT_EQ(alterado->nome, "Beatriz");
}

TEST(Vendedores, TaxaDaVendaSoDeVendedorAtivo) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    auto ana = salvar_vendedor(pool, std::nullopt, {"Ana", 500, true});
    auto bia = salvar_vendedor(pool, std::nullopt, {"Bia", 700, false});
    ASSERT_TRUE(ana && bia);
    auto c = pool.emprestar();
    ASSERT_TRUE(c);
    EXPECT_EQ(taxa_de_comissao(**c, std::nullopt), 0);
    EXPECT_EQ(taxa_de_comissao(**c, ana->id), 500);
    for (std::int64_t id : {bia->id, std::int64_t{99}}) {
        auto r = taxa_de_comissao(**c, id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem(), "Vendedor não encontrado ou desativado. Escolha outro.");
    }
}
