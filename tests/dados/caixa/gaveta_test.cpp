/*
 * Checks the cash drawer of a shift: supplies, withdrawals and the figures of the closing.
 * Movements, opening and closing go through the real functions inside transactions, while sales,
 * cancellations and instalment payments are inserted as rows, which lets a test choose exact
 * amounts and shifts. The order of calls matters: a shift must be open before money moves, and it
 * is closed once. The closing result is compared as a whole, so a change in one total shows up
 * beside the others.
 */
#include "dados/caixa/gaveta.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;
using namespace balcora::dominio;
using balcora::teste::executar;
using balcora::teste::linhas;

namespace {

// pool refers into banco, so banco must stay declared first. The methods work on CAIXA 1 as ana,
// which leaves shift and amounts as the things a test varies.
struct Gaveta {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;

    template <class F>
    auto em_transacao(F&& f) {
        return balcora::teste::em_transacao(pool, std::forward<F>(f));
    }
    Resultado<void> movimentar(TipoMovimentoCaixa tipo, Dinheiro valor) {
        return em_transacao([&](const Conexao& c) { return registrar_movimento(c, "CAIXA 1", {tipo, valor, ""}, "ana"); });
    }
    Resultado<FechamentoDeCaixa> fechar(Dinheiro contado) {
        return em_transacao([&](const Conexao& c) { return fechar_turno(c, "CAIXA 1", "ana", contado); });
    }
    std::int64_t abrir(Dinheiro fundo) {
        return em_transacao([&](const Conexao& c) { return abrir_turno(c, "CAIXA 1", "ana", fundo); }).value().id;
    }
    // A sale of the shift with its payments ("forma:valor,…") and change.
    void venda(std::int64_t id, std::int64_t turno, Dinheiro total, Dinheiro troco, const std::string& pagamentos) {
        // pagamentos is ready-made SQL from pagamento(), run in the same script after the sale row
        // it points to. The discount is fixed at 0, so subtotal and total are equal.
        executar(pool, "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco) VALUES (" +
                           std::to_string(id) + ", 'chave-" + std::to_string(1000 + id) + "', " + std::to_string(turno) +
                           ", 'ana', " + std::to_string(total) + ", 0, " + std::to_string(total) + ", " +
                           std::to_string(troco) + ");" + pagamentos);
    }
};

// numero is the position of the payment within its sale; a sale paid in two forms uses 1 and 2.
// The closing semicolon lets several results be joined with +.
std::string pagamento(std::int64_t venda, int numero, const char* forma, Dinheiro valor) {
    return "INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (" + std::to_string(venda) + ", " +
           std::to_string(numero) + ", '" + forma + "', " + std::to_string(valor) + ");";
}

}  // namespace

TEST(GavetaDoTurno, SangriaAteODisponivel) {
    Gaveta g;
    // Even putting money in needs an open shift.
    EXPECT_EQ(g.movimentar(TipoMovimentoCaixa::suprimento, 100).error().mensagem(),
              "O caixa está fechado. Abra o caixa para vender.");
    const auto turno = g.abrir(1000);
    ASSERT_TRUE(g.movimentar(TipoMovimentoCaixa::suprimento, 500));
    // The drawer holds 1000 + 500 = 1500, so 1501 is one cent too much. Taking out exactly 1500 is
    // accepted next and empties it.
    EXPECT_EQ(g.movimentar(TipoMovimentoCaixa::sangria, 1501).error().mensagem(),
              "O valor é maior do que o disponível na gaveta. Confira o que foi digitado ou chame o gerente.");
    ASSERT_TRUE(g.movimentar(TipoMovimentoCaixa::sangria, 1500));
    ASSERT_TRUE(g.movimentar(TipoMovimentoCaixa::suprimento, 10'000'000));
    auto c = g.pool.emprestar();
    // Supplies add up to 500 + 10'000'000. The refused 1501 left nothing behind, and the fields
    // not named here are expected to be zero.
    EXPECT_EQ(totais_da_gaveta(**c, turno).value(),
              (TotaisDaGaveta{.fundo = 1000, .suprimentos = 10'000'500, .sangrias = 1500}));
    EXPECT_EQ(linhas(**c, "SELECT tipo || ' ' || valor || ' ' || usuario FROM caixa_movimentos ORDER BY id"),
              (std::vector<std::string>{"suprimento 500 ana", "sangria 1500 ana", "suprimento 10000000 ana"}));
    // An unknown shift is an error, not a set of zero totals.
    EXPECT_EQ(totais_da_gaveta(**c, 99).error().mensagem(), "Erro ao ler ou gravar no banco de dados.");
}

TEST(GavetaDoTurno, FechamentoContaVendasCancelamentosECrediario) {
    Gaveta g;
    // An earlier, closed shift is needed so that sale 1 can be cancelled in a later one.
    const auto anterior = g.abrir(0);
    g.venda(1, anterior, 3000, 0, pagamento(1, 1, "dinheiro", 3000));
    g.fechar(3000).value();
    const auto turno = g.abrir(10000);
    // Sale 2: cash with change. Sale 3: pix and debit. Sale 4: cash, cancelled in this shift.
    g.venda(2, turno, 4200, 800, pagamento(2, 1, "dinheiro", 5000));
    g.venda(3, turno, 6000, 0, pagamento(3, 1, "pix", 2500) + pagamento(3, 2, "debito", 3500));
    g.venda(4, turno, 1000, 0, pagamento(4, 1, "dinheiro", 1000));
    // Sale 1 belongs to the earlier shift but is refunded from this drawer. Of the two instalment
    // payments, the cash one brings in 1000 less 100 discount = 900, and the pix one of 1000 does
    // not touch the drawer.
    executar(g.pool, R"(
        INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador) VALUES
            (4, )" + std::to_string(turno) + R"(, 'cliente desistiu', 'dono', 'ana'),
            (1, )" + std::to_string(turno) + R"(, 'cliente desistiu', 'dono', 'ana');
        INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725');
        INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES
            (1, 3, 1, 1, '2030-01-01', 1000, 0), (2, 3, 1, 2, '2030-02-01', 1000, 0);
        INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, desconto, usuario) VALUES
            (1, )" + std::to_string(turno) + R"(, 'dinheiro', 1000, 0, 0, 1000, 100, 'ana'),
            (2, )" + std::to_string(turno) + R"(, 'pix', 1000, 0, 0, 1000, 0, 'ana');)");
    g.movimentar(TipoMovimentoCaixa::sangria, 200).value();

    auto f = g.fechar(14000);
    ASSERT_TRUE(f) << f.error().depuracao();
    // Cash: 10000 + (4200 + 1000) + 0 + 900 − 200 − (1000 + 3000) = 11900.
    EXPECT_EQ(*f, (FechamentoDeCaixa{
                      .turno_id = turno,
                      .dinheiro = {.fundo = 10000, .vendas = 5200, .suprimentos = 0, .sangrias = 200, .devolucoes = 4000,
                                   .recebimentos = 900},
                      .esperado = 11900,
                      .contado = 14000,
                      .diferenca = 2100,
                      .por_forma = {{FormaPagamento::dinheiro, 4200}, {FormaPagamento::pix, 2500},
                                    {FormaPagamento::debito, 3500}},
                      .vendas = 2,
                      .canceladas = 1,
                      .total_vendido = 10200,
                      .crediario_recebido = 1900,
                  }));
    EXPECT_EQ(linhas(g.pool, "SELECT fechado_por || ' ' || contado || ' ' || esperado FROM turnos WHERE id = " +
                                 std::to_string(turno)),
              std::vector<std::string>{"ana 14000 11900"});
    EXPECT_EQ(g.fechar(0).error().mensagem(), "O caixa já está fechado.");
}

TEST(GavetaDoTurno, TurnoSoComFundo) {
    Gaveta g;
    const auto turno = g.abrir(5000);
    auto f = g.fechar(5000).value();
    EXPECT_EQ(f.turno_id, turno);
    EXPECT_EQ(f.esperado, 5000);
    EXPECT_EQ(f.diferenca, 0);
    // Payment forms without sales are left out of the list, not reported with zero.
    EXPECT_TRUE(f.por_forma.empty());
    // One sum covers four fields, which is enough as long as none of them is negative.
    EXPECT_EQ(f.vendas + f.canceladas + f.total_vendido + f.crediario_recebido, 0);
}
