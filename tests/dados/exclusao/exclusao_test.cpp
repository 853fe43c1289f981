/*
 * Checks which records may be deleted from the registers and what a deletion or refusal leaves in
 * the tables. Each test fills a fresh in-memory database, through `gravar_produto` or raw SQL,
 * then calls `excluir_cadastro` inside a transaction. Three outcomes come back as values: deleted,
 * not found, or kept because of history, with labels naming what holds the record. Deleting a
 * built-in category is an error instead. Tests finish by checking that `exclusoes_em_curso` is
 * empty, whether the deletions went through or not.
 */
#include "dados/exclusao/exclusao.hpp"

#include <gtest/gtest.h>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"
#include "dados/produtos/produtos.hpp"

using namespace balcora::dados;
using balcora::dominio::TipoCadastro;
using balcora::teste::linhas;
using T = ResultadoExclusao::Tipo;

namespace {

struct Exclusao : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    Pool& pool = *banco.pool;

    // Each call adds two variations but just one journal row by default, since M has no initial
    // stock. It uses EXPECT because ASSERT needs a function returning void; on failure the id
    // falls back to 0.
    std::int64_t produto(std::int64_t categoria = 1, std::int64_t inicial = 4) {
        balcora::dominio::DadosProduto p{.descricao = "Camiseta", .categoria_id = categoria, .preco = 1000,
                                         .variacoes = {{.tamanho = "P", .estoque_inicial = inicial}, {.tamanho = "M"}}};
        auto id = gravar_produto(pool, std::nullopt, p, "ana");
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    // The connection is borrowed only for this call. A failed ASSERT leaves this helper but not
    // the calling test, which goes on to its next statement.
    void sql(const std::string& s) {
        auto c = pool.emprestar();
        auto r = (*c)->executar_script(s);
        ASSERT_TRUE(r) << s << ": " << r.error().depuracao();
    }
    Resultado<ResultadoExclusao> excluir(TipoCadastro qual, std::int64_t id) {
        // `com_transacao` passes the extra arguments on to `excluir_cadastro` after the
        // connection, so no lambda is needed.
        return com_transacao(pool, excluir_cadastro, qual, id);
    }
    // The labels are compared as a vector, so their order counts as much as their text.
    ResultadoExclusao historico(std::vector<std::string> rotulos) { return {T::tem_historico, std::move(rotulos)}; }
    void nada_em_curso() { EXPECT_EQ(linhas(pool, "SELECT count(*) FROM exclusoes_em_curso"), std::vector<std::string>{"0"}); }
};

// A sale of one piece of variation `variacao` to customer 1 by salesperson 1.
const std::string VENDA =
    "INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 'ana', 0);"
    "INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, cliente_id, subtotal, desconto, total, troco) "
    "VALUES (1, 'venda-000001', 1, 'ana', 1, 1, 1000, 0, 1000, 0);"
    "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, "
    "total) VALUES (1, 1, 2, 'Camiseta', 'P', 'X', 1, 1000, 1000);"
    "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (2, 'venda', -1, 'ana');";
// Run this before `VENDA`, which refers to customer 1 and salesperson 1. Customer 2 and
// salesperson 2 take no part in that sale.
const std::string PESSOAS =
    "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725'), (2, 'Lia', '11144477735');"
    "INSERT INTO vendedores (id, codigo, nome, comissao) VALUES (1, 1, 'Caio', 0), (2, 2, 'Duda', 0);";

}  // namespace

TEST_F(Exclusao, ProdutoSemHistoricoSaiComTudoQueEhDele) {
    const auto id = produto();
    // A second, identical product shows that the deletion removes only the rows of its target.
    const auto outro = produto();
    sql("INSERT INTO produto_fotos (produto_id, jpeg) VALUES (" + std::to_string(id) +
        ", x'FFD8FF" + std::string(400, '0') + "FFD9')");
    auto r = excluir(TipoCadastro::produto, id);
    ASSERT_TRUE(r) << r.error().depuracao();
    EXPECT_EQ(*r, ResultadoExclusao{T::excluido});
    // What remains is the second product: 1 product, 2 variations, 1 initial movement, 2 balances
    // and no photo. The final 4 is the internal code counter, advanced by the four variations and
    // not wound back by the deletion.
    EXPECT_EQ(linhas(pool, "SELECT (SELECT count(*) FROM produtos) || ' ' || (SELECT count(*) FROM variacoes) || ' ' || "
                           "(SELECT count(*) FROM estoque_movimentos) || ' ' || (SELECT count(*) FROM estoque_saldos) || "
                           "' ' || (SELECT count(*) FROM produto_fotos) || ' ' || (SELECT ultimo FROM codigo_interno_seq)"),
              std::vector<std::string>{"1 2 1 2 0 4"});
    // Deleting the same id again is not an error: it comes back as a not-found value.
    EXPECT_EQ(excluir(TipoCadastro::produto, id).value(), ResultadoExclusao{T::nao_encontrado});
    EXPECT_TRUE(linhas(pool, "SELECT id FROM produtos") == std::vector<std::string>{std::to_string(outro)});
    nada_em_curso();
}

TEST_F(Exclusao, HistoricoNaOrdemDasVerificacoes) {
    sql(PESSOAS);
    // `VENDA` sells variation 2, so this product has to be created first to be the one with a
    // sale.
    const auto vendido = produto();                                      // variations 1, 2
    const auto promovido = produto();                                    // variations 3, 4
    const auto ajustado = produto();                                     // variations 5, 6
    sql("INSERT INTO categorias (id, nome, chave) VALUES (20, 'Praia', 'praia'), (21, 'Inverno', 'inverno')");
    const auto na_categoria = produto(20);
    sql(VENDA);
    // These rows look inactive but must still block deletion: a promotion that ended in 2020 and
    // is switched off, a category whose only product is inactive, and a customer already marked as
    // removed. The adjustment on variation 5 gives `ajustado` its history, and the login ties
    // salesperson 2 to a user.
    sql("INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, ativa, criada_por) "
        "VALUES ('Velha', 'percentual', 1000, " + std::to_string(promovido) + ", '2020-01-01', '2020-02-01', 0, 'ana');"
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (5, 'ajuste', 1, 'ana');"
        "UPDATE produtos SET ativo = 0 WHERE id = " + std::to_string(na_categoria) + ";"
        "UPDATE clientes SET removido_em = 'x', removido_por = 'ana', cpf = 'R0000000001' WHERE id = 1;"
        "INSERT INTO usuarios (login, nome, perfil, senha_hash, vendedor_id) VALUES ('caio', 'Caio', 'operador', 'x', 2);");
    struct Caso {
        TipoCadastro qual;
        std::int64_t id;
        ResultadoExclusao esperado;
    };
    // Initial stock is not history: `promovido` has such a movement too, yet only its promotion is
    // reported. Where two reasons apply, both are listed in a fixed order, as for the sold product
    // and customer 1. Category 21 and customer 2 have nothing attached and are deleted.
    const Caso casos[] = {
        {TipoCadastro::produto, vendido, historico({"vendas", "entradas, ajustes ou vendas no estoque"})},
        {TipoCadastro::produto, promovido, historico({"promoções"})},
        {TipoCadastro::produto, ajustado, historico({"entradas, ajustes ou vendas no estoque"})},
        {TipoCadastro::categoria, 20, historico({"produtos nesta categoria"})},
        {TipoCadastro::cliente, 1, historico({"dados apagados a pedido do cliente", "compras"})},
        {TipoCadastro::vendedor, 1, historico({"vendas"})},
        {TipoCadastro::vendedor, 2, historico({"usuário de acesso ligado a ele"})},
        {TipoCadastro::categoria, 21, {T::excluido}},
        {TipoCadastro::cliente, 2, {T::excluido}},
        {TipoCadastro::cliente, 99, {T::nao_encontrado}},
        // The id is looked up in the kind's own table: product 1 exists, salesperson 77 does not.
        {TipoCadastro::vendedor, 77, {T::nao_encontrado}},
    };
    for (const auto& c : casos) {
        auto r = excluir(c.qual, c.id);
        ASSERT_TRUE(r) << r.error().depuracao();
        EXPECT_EQ(*r, c.esperado) << balcora::dominio::nome(c.qual) << " " << c.id;
    }
    // Of the two categories added, 21 is gone and 20 stays beside the twelve built-in ones, making
    // 13. Customer 1, both salespeople and all four products remain, so refusals removed no
    // record.
    EXPECT_EQ(linhas(pool, "SELECT (SELECT count(*) FROM categorias) || ' ' || (SELECT count(*) FROM clientes) || ' ' || "
                           "(SELECT count(*) FROM vendedores) || ' ' || (SELECT count(*) FROM produtos)"),
              std::vector<std::string>{"13 1 2 4"});
    nada_em_curso();
}

TEST_F(Exclusao, CategoriaDeFabricaNaoSai) {
    // No product uses these categories here, so the refusal comes from their being built in and
    // not from history. Category 21 in the previous test, added later, could be deleted.
    for (std::int64_t id : {1, 12}) {
        auto r = excluir(TipoCadastro::categoria, id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem(), "Categoria que veio com o programa não sai. Se não usa, desative.");
    }
    // The refusal by error must leave no pending deletion row either.
    nada_em_curso();
}
