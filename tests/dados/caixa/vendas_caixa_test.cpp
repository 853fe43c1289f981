/*
 * Checks how a stored sale is rebuilt from its many tables and how the list of recent sales is put
 * together. Each test builds a fresh in-memory shop, writes sale rows with plain SQL and reads
 * them back through carregar_venda or listar_vendas_recentes. Because the rows bypass the code
 * that normally records a sale, the amounts must be kept consistent by hand. Expected values are
 * compared as whole structures, so a new field in those types affects these tests too.
 */
#include "dados/caixa/vendas.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;
using namespace balcora::dominio;
using balcora::teste::cadastrar;
using balcora::teste::executar;

namespace {

// Member order matters here: pool refers into banco and v is filled through pool, so banco has to
// be declared first. The constructor body runs after all three, when the two product variations
// already exist.
struct Loja {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
    std::vector<std::int64_t> v = cadastrar(pool, "Camiseta", 5000, {{"P", "", "", 0}, {"M", "", "", 0}});

    Loja() {
        // These parent rows all use id 1, except the user, who is found by login. venda_completa
        // and the other tests refer to them by those literal ids, so changing one here breaks the
        // sales written later.
        executar(pool, R"(
            INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('ana', 'Ana Souza', 'operador', 'x');
            INSERT INTO vendedores (id, codigo, nome) VALUES (1, 1, 'Carlos');
            INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725');
            INSERT INTO vales_troca (id, codigo, valor) VALUES (1, 'VT1234ABCD', 9000);
            INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA 1', 'ana', 0);)");
    }

    // Sale 1: two catalogue lines, one loose line, three payments, store credit,
    // voucher, promotion share and cashback still open.
    void venda_completa() {
        // The variation ids are generated by cadastrar, so they are spliced into the SQL text
        // instead of being assumed.
        const auto p = std::to_string(v[0]), m = std::to_string(v[1]);
        executar(pool, R"(
            INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, cliente_id, subtotal, desconto, total, troco,
                                desconto_autorizado_por, comissao, criada_em)
            VALUES (1, 'chave-0001', 1, 'ANA', 1, 1, 20000, 1500, 18500, 500, 'dono', 370, '2025-03-07T17:05:09.123Z');
            INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario,
                                     total, garantia_meses, preco_cheio, promocao) VALUES
                (1, 2, )" + p + R"(, 'Camiseta', 'P', 'C1', 2, 5000, 10000, 3, 6000, 'Queima'),
                (1, 1, )" + m + R"(, 'Camiseta', 'M', 'C2', 1, 7000, 7000, NULL, NULL, NULL);
            INSERT INTO venda_avulsos (venda_id, numero, descricao, valor) VALUES (1, 1, 'Ajuste de barra', 3000);
            INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES
                (1, 1, 'pix', 5000), (1, 2, 'dinheiro', 10000), (1, 3, 'crediario', 4000);
            INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES
                (1, 1, 2, '2025-05-07', 2000, 3), (1, 1, 1, '2025-04-07', 2000, 2);
            INSERT INTO vale_usos (vale_id, venda_id, valor) VALUES (1, 1, 100);
            INSERT INTO venda_promocoes (venda_id, valor) VALUES (1, 1000);
            INSERT INTO cashback_creditos (cliente_id, venda_id, valor, restante, vence_em) VALUES (1, 1, 185, 100, '2025-06-05');)");
    }
};

}  // namespace

TEST(VendasDoCaixa, VendaLidaInteira) {
    Loja l;
    l.venda_completa();
    auto venda = carregar_venda(l.pool, 1);
    ASSERT_TRUE(venda) << venda.error().depuracao();
    // Two layers are checked: the outer result says the read worked, the inner optional says the
    // sale exists.
    ASSERT_TRUE(*venda);
    // Several fields are derived, not copied. The stored discount of 1500 splits into 1000 of
    // promotion and 500 of manual discount. Pieces are 2 + 1 = 3, as the loose line counts none.
    // The operator 'ANA' still finds the user 'ana' and shows the full name. The instalments hold
    // late interest of 3 and 2, and the sale reports 3, not their sum. 17:05 UTC is shown as
    // 14:05. Cashback shows the 185 earned, although only 100 remains. Loose lines come after
    // catalogue lines, with variation id 0.
    const VendaCompleta esperada{
        .numero = 1,
        .criada_em = "2025-03-07T17:05:09.123Z",
        .data_hora = "07/03/2025 14:05",
        .data = "2025-03-07",
        .operador = "Ana Souza",
        .cliente = "Rita",
        .parcelas = {{1, "2025-04-07", 2000}, {2, "2025-05-07", 2000}},
        .juros_mora = 3,
        .vale_troca = "VT1234ABCD",
        .vendedor = "Carlos",
        .itens = {{l.v[1], "Camiseta", "M", "C2", 1, 7000, 7000, std::nullopt, std::nullopt, std::nullopt},
                  {l.v[0], "Camiseta", "P", "C1", 2, 5000, 10000, 3, 6000, "Queima"},
                  {0, "Ajuste de barra", "Venda avulsa", "AVULSO", 1, 3000, 3000, std::nullopt, std::nullopt,
                   std::nullopt}},
        .pagamentos = {{FormaPagamento::pix, 5000}, {FormaPagamento::dinheiro, 10000}, {FormaPagamento::crediario, 4000}},
        .resumo = {.subtotal = 20000, .promocao = 1000, .desconto = 500, .total = 18500, .pago = 19000, .troco = 500,
                   .pecas = 3},
        .desconto_autorizado_por = "dono",
        .comissao = 370,
        .cancelada = false,
        .repetida = false,
        .cashback_ganho = 185,
        .cashback_vence = "2025-06-05",
    };
    EXPECT_EQ(**venda, esperada);

    // Spent entirely, the earned cashback no longer shows.
    executar(l.pool, "UPDATE cashback_creditos SET restante = 0");
    auto gasto = carregar_venda(l.pool, 1).value().value();
    // The earned amount of 185 is still in the row; a remaining balance of zero is what hides both
    // the amount and its expiry date.
    EXPECT_EQ(gasto.cashback_ganho, 0);
    EXPECT_EQ(gasto.cashback_vence, std::nullopt);
}

// Covers the optional parts of a sale when they are absent: customer, seller, voucher and
// instalments must come back empty instead of making the read fail or lose the sale.
TEST(VendasDoCaixa, VendaSoAvulsaCanceladaDeOperadorSemCadastro) {
    Loja l;
    executar(l.pool, R"(
        INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)
            VALUES (7, 'chave-0007', 1, 'zeca', 3000, 0, 3000, 0);
        INSERT INTO venda_avulsos (venda_id, numero, descricao, valor) VALUES (7, 1, 'Conserto', 3000);
        INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (7, 1, 'debito', 3000);
        INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador)
            VALUES (7, 1, 'erro de digitação', 'dono', 'zeca');)");
    auto venda = carregar_venda(l.pool, 7).value().value();
    // No user row has this login, so the stored login itself is shown. An inner join to the users
    // table would drop the sale altogether.
    EXPECT_EQ(venda.operador, "zeca");
    EXPECT_EQ(venda.cliente, std::nullopt);
    EXPECT_EQ(venda.vendedor, std::nullopt);
    EXPECT_EQ(venda.vale_troca, std::nullopt);
    EXPECT_TRUE(venda.parcelas.empty());
    EXPECT_EQ(venda.juros_mora, 0);
    // With only a loose line the sale has a subtotal of 3000 but zero pieces.
    EXPECT_EQ(venda.resumo, (ResumoDaVenda{.subtotal = 3000, .promocao = 0, .desconto = 0, .total = 3000, .pago = 3000,
                                          .troco = 0, .pecas = 0}));
    EXPECT_TRUE(venda.cancelada);
    // A number with no sale is a successful read with an empty optional, not an error; zero and
    // negative numbers get the same answer.
    for (std::int64_t numero : {0, -1, 8}) EXPECT_EQ(carregar_venda(l.pool, numero).value(), std::nullopt) << numero;

    auto lista = listar_vendas_recentes(**l.pool.emprestar()).value();
    ASSERT_EQ(lista.size(), 1U);
    // The insert gave no creation time, so the expected one is taken from the sale loaded above. A
    // cancelled sale stays in the list, flagged, with its total intact.
    EXPECT_EQ(lista[0], (VendaRecente{.numero = 7, .criada_em = venda.criada_em, .operador = "zeca", .vendedor = std::nullopt,
                                      .total = 3000, .pecas = 0, .formas = "debito", .cancelada = true}));
}

TEST(VendasDoCaixa, ValorDeOutroTipoFalhaALeitura) {
    Loja l;
    // A stored value of another type fails the read instead of becoming a number.
    executar(l.pool, "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, comissao) "
                     "VALUES (9, 'chave-0009', 1, 'ana', 100, 0, 100, 0, 'muita')");
    auto ilegivel = carregar_venda(l.pool, 9);
    ASSERT_FALSE(ilegivel);
    // The insert itself succeeds, so the table accepts text in comissao and the reader is what has
    // to catch it. The user sees only the general database message.
    EXPECT_EQ(ilegivel.error().mensagem(), "Erro ao ler ou gravar no banco de dados.");
}

TEST(VendasDoCaixa, ListaDasCemMaisRecentes) {
    Loja l;
    l.venda_completa();
    // The recursion yields 2 to 105, that is 104 sales, which with sale 1 makes 105. The payment
    // inserts come after it because they select from the sales just written, and id > 1 leaves out
    // sale 1, which already has payments.
    executar(l.pool, R"(
        WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 105)
        INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)
            SELECT i, 'chave-' || printf('%04d', i), 1, 'ana', 100, 0, 100, 0 FROM n;
        INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) SELECT id, 1, 'cashback', 100 FROM vendas WHERE id > 1;
        INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) SELECT id, 2, 'dinheiro', 1 FROM vendas WHERE id > 1;)");
    auto c = l.pool.emprestar();
    auto lista = listar_vendas_recentes(**c).value();
    ASSERT_EQ(lista.size(), 100U);
    EXPECT_EQ(lista.front().numero, 105);
    // With 105 sales and a limit of 100, the newest first run from 105 down to 6, and sales 5 to 1
    // fall off the end.
    EXPECT_EQ(lista.back().numero, 6);
    // Cashback is payment number 1 and cash number 2, yet cash is named first: the text follows
    // the order of the payment forms, not of the payments.
    EXPECT_EQ(lista.front().formas, "dinheiro, cashback");
    EXPECT_EQ(lista.front().operador, "Ana Souza");

    // Each bit stands for one payment form, read from the lowest up. The mask has bits 0, 1, 3 and
    // 6 set, which give dinheiro, pix, credito and cashback. Reordering the forms would change
    // what a mask means.
    EXPECT_EQ(texto_das_formas(0b1001011), "dinheiro, pix, credito, cashback");
}

TEST(VendasDoCaixa, FormasDaVendaNaOrdemDeclarada) {
    Loja l;
    l.venda_completa();
    auto c = l.pool.emprestar();
    auto lista = listar_vendas_recentes(**c).value();
    ASSERT_EQ(lista.size(), 1U);
    // The payments were stored as pix, dinheiro, crediario and come out with dinheiro first. The
    // three pieces again leave out the loose line, matching the full read of the same sale.
    EXPECT_EQ(lista[0], (VendaRecente{.numero = 1, .criada_em = "2025-03-07T17:05:09.123Z", .operador = "Ana Souza",
                                      .vendedor = "Carlos", .total = 18500, .pecas = 3,
                                      .formas = "dinheiro, pix, crediario", .cancelada = false}));
}
