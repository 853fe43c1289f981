/*
 * Checks store credit from the split to the payment. calcular_parcelas divides a total into
 * monthly instalments, validar_regras_crediario limits the shop's settings, and
 * texto_regras_crediario words them for the customer. calcular_encargos then works out what one
 * instalment costs on a given day, or repeats what was paid, and desconto_antecipado gives the
 * reduction for paying early. Amounts are whole centavos and rates are hundredths of a percent, so
 * most cases aim at rounding.
 */
#include "dominio/crediario.hpp"

#include <gtest/gtest.h>

#include "dominio/registro.hpp"

#include <limits>

namespace balcora::dominio {
namespace {

// Dereferences without a check, so it may only be given dates that criar_data accepts.
Data data(int ano, unsigned mes, unsigned dia) { return *criar_data(ano, mes, dia); }

TEST(CalcularParcelas, RestoVaiParaAPrimeiraENuncaHaParcelaZero) {
    struct Caso {
        Dinheiro total;
        std::uint8_t n;
        std::vector<Dinheiro> valores;
    };
    // Each instalment is the whole quotient and the first also takes the remainder: 100007 in 12
    // is 8333 with 11 left over, so the first is 8344.
    for (const auto& c : {Caso{10000, 3, {3334, 3333, 3333}}, Caso{10000, 1, {10000}}, Caso{5, 5, {1, 1, 1, 1, 1}},
                          Caso{11, 4, {5, 2, 2, 2}}, Caso{1, 1, {1}},
                          Caso{100007, 12, {8344, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333}}}) {
        auto r = calcular_parcelas(c.total, c.n, data(2024, 5, 10), 12);
        // The cast makes the count print as a number; a uint8_t would be printed as a character.
        ASSERT_TRUE(r) << c.total << " em " << int(c.n);
        std::vector<Dinheiro> valores;
        Dinheiro soma = 0;
        for (std::size_t i = 0; i < r->size(); ++i) {
            EXPECT_EQ((*r)[i].numero, i + 1);
            EXPECT_GT((*r)[i].valor, 0);
            valores.push_back((*r)[i].valor);
            soma += (*r)[i].valor;
        }
        EXPECT_EQ(valores, c.valores);
        // The sum must match the total to the centavo, since nothing later would recover a lost
        // remainder.
        EXPECT_EQ(soma, c.total);
    }
}

TEST(CalcularParcelas, CentavosDeMenosParaAsParcelasSaoRecusados) {
    // R$ 0,04 in 5 would leave four instalments of R$ 0,00.
    auto r = calcular_parcelas(4, 5, data(2024, 5, 10), 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroCliente::parcelas_ate(4));
    EXPECT_EQ(mensagem(r.error()), "O número de parcelas pode ser de 1 a 4.");
    // The refusal names the largest count that would work, here 11 because each instalment needs
    // at least one centavo, although the shop allows 12.
    EXPECT_EQ(calcular_parcelas(11, 12, data(2024, 5, 10), 12).error(), ErroCliente::parcelas_ate(11));
}

TEST(CalcularParcelas, Recusas) {
    const Data base = data(2024, 5, 10);
    EXPECT_TRUE(calcular_parcelas(1000, 10, base, 10));
    EXPECT_EQ(calcular_parcelas(1000, 11, base, 10).error(), ErroCliente::parcelas_ate(10));
    // Zero instalments get the same refusal as too many, since its message states the whole range.
    EXPECT_EQ(calcular_parcelas(1000, 0, base, 10).error(), ErroCliente::parcelas_ate(10));
    EXPECT_EQ(mensagem(calcular_parcelas(1000, 11, base, 10).error()), "O número de parcelas pode ser de 1 a 10.");
    // With no positive total there is no valid number of instalments to suggest, so the error has
    // another type.
    for (Dinheiro total : {Dinheiro{0}, Dinheiro{-100}}) {
        EXPECT_EQ(calcular_parcelas(total, 1, base, 10).error().tipo, ErroCliente::Tipo::limite);
    }
}

TEST(CalcularParcelas, VencimentosContadosDaDataBase) {
    auto r = calcular_parcelas(600, 6, data(2023, 8, 31), 12);
    ASSERT_TRUE(r);
    std::vector<std::string> datas;
    for (const auto& p : *r) datas.push_back(escrever_data(p.vencimento));
    // The first instalment falls one month after the base date, not on it. Each date is counted
    // from August 31, so the day returns to 31 after September's 30.
    EXPECT_EQ(datas, (std::vector<std::string>{"2023-09-30", "2023-10-31", "2023-11-30", "2023-12-31", "2024-01-31",
                                                "2024-02-29"}));
    auto janeiro = calcular_parcelas(300, 3, data(2025, 1, 31), 12);
    ASSERT_TRUE(janeiro);
    EXPECT_EQ(escrever_data((*janeiro)[0].vencimento), "2025-02-28");
    EXPECT_EQ(escrever_data((*janeiro)[1].vencimento), "2025-03-31");
    EXPECT_EQ(escrever_data((*janeiro)[2].vencimento), "2025-04-30");
}

TEST(ValidarRegrasCrediario, PrimeiroForaDoLimite) {
    using T = ErroCliente::Tipo;
    EXPECT_TRUE(validar_regras_crediario({}));
    EXPECT_TRUE(validar_regras_crediario({100, 60, 12}));
    EXPECT_TRUE(validar_regras_crediario({0, 0, 1}));
    // With all three settings out of range, the late interest is reported first, then the
    // tolerance, then the number of instalments.
    EXPECT_EQ(validar_regras_crediario({101, 61, 0}).error().tipo, T::juros_mora);
    EXPECT_EQ(validar_regras_crediario({100, 61, 0}).error().tipo, T::tolerancia);
    EXPECT_EQ(validar_regras_crediario({100, 60, 0}).error(), ErroCliente::parcelas_ate(12));
    EXPECT_EQ(validar_regras_crediario({100, 60, 13}).error(), ErroCliente::parcelas_ate(12));
    EXPECT_EQ(mensagem(validar_regras_crediario({101, 0, 1}).error()), "Juros de mora podem ser de 0% a 1% ao mês.");
    EXPECT_EQ(mensagem(validar_regras_crediario({0, 61, 1}).error()), "A tolerância de atraso pode ser de 0 a 60 dias.");
}

TEST(TextoRegrasCrediario, JurosComoPercentual) {
    EXPECT_EQ(texto_regras_crediario(100),
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 1% ao mês, proporcionais aos dias.");
    EXPECT_EQ(texto_regras_crediario(0),
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 0% ao mês, proporcionais aos dias.");
    // 50 hundredths of a percent is written 0,5%, without a trailing zero. The 2% fine is the same
    // for every rate.
    EXPECT_EQ(texto_regras_crediario(50),
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 0,5% ao mês, proporcionais aos dias.");
}

}  // namespace
// Leaves the payment fields unset, which makes calcular_encargos compute charges up to the given
// day.
LinhaParcela aberta(Dinheiro valor, std::int64_t juros_mora, std::string vencimento = "2025-01-10") {
    return LinhaParcela{.id = 7, .venda_id = 3, .numero = 1, .de = 2, .vencimento = std::move(vencimento),
                        .valor = valor, .juros_mora = juros_mora};
}

// The fine is 2% with the fraction dropped. Interest is amount × rate × days / 300000, taking a
// month as 30 days, and rounds to the nearest centavo with halves going up. For 10000 at 100 over
// 365 days that is 1216,67, so 1217, and the total is 10000 + 200 + 1217 = 11417. Interest runs on
// the amount alone, not on the fine.
TEST(CalcularEncargos, MultaTruncadaEJurosPorDiaArredondadosParaCima) {
    struct Caso {
        Dinheiro valor;
        std::int64_t juros_mora;
        std::int64_t dias;  // after the due date 2025-01-10
        std::int64_t atraso, multa, juros, total;
    };
    for (const auto& c : {
             Caso{10000, 100, -5, 0, 0, 0, 10000},   // not due yet
             Caso{10000, 100, 0, 0, 0, 0, 10000},    // due today: nothing
             Caso{10000, 100, 1, 1, 200, 3, 10203},  // 3,33
             Caso{10000, 100, 30, 30, 200, 100, 10300},
             Caso{10000, 100, 365, 365, 200, 1217, 11417},  // 1216,67
             Caso{1500, 100, 1, 1, 30, 1, 1531},             // exactly half a centavo goes up
             Caso{1499, 100, 1, 1, 29, 0, 1528},             // just under half goes down; the fine truncated
             Caso{149, 100, 1, 1, 2, 0, 151},
             Caso{49, 100, 30, 30, 0, 0, 49},
             Caso{10000, 0, 365, 365, 200, 0, 10200},  // no rate: the fine only
         }) {
        // Days count from the default due date in aberta; the two must change together. A negative
        // count gives a day before it, and the delay is then 0.
        const Data dia = somar_dias(*criar_data(2025, 1, 10), c.dias);
        auto p = calcular_encargos(aberta(c.valor, c.juros_mora), dia);
        ASSERT_TRUE(p) << c.valor << " " << c.dias;
        EXPECT_EQ(p->dias_atraso, c.atraso) << c.valor << " " << c.dias;
        EXPECT_EQ(p->multa, c.multa) << c.valor << " " << c.dias;
        EXPECT_EQ(p->juros, c.juros) << c.valor << " " << c.dias;
        EXPECT_EQ(p->total, c.total) << c.valor << " " << c.dias;
        // Even the row five days early shows no discount: for an open instalment this function
        // does not grant one.
        EXPECT_EQ(p->desconto, 0);
        EXPECT_EQ(p->paga_em, std::nullopt);
    }
}

TEST(CalcularEncargos, PagaMostraOQueFoiPagoEFalhas) {
    auto paga = aberta(1000, 100);
    paga.paga_em = "02/02/2025 10:00";
    paga.forma = "pix";
    paga.multa_paga = 20;
    paga.juros_pago = 5;
    paga.total_pago = 1025;
    paga.desconto_pago = 100;
    auto p = calcular_encargos(paga, *criar_data(2030, 1, 1));
    ASSERT_TRUE(p);
    // A paid instalment ignores the day asked about: in 2030 it still shows 0 days late and the
    // stored fine and interest. The total is what was paid less the discount, 1025 - 100 = 925.
    EXPECT_EQ(*p, (ParcelaComEncargos{.id = 7, .venda = 3, .numero = 1, .de = 2, .vencimento = "2025-01-10",
                                      .valor = 1000, .dias_atraso = 0, .multa = 20, .juros = 5, .total = 925,
                                      .desconto = 100, .paga_em = "02/02/2025 10:00", .forma = FormaPagamento::pix}));
    // Comparing the whole text also fixes the order of the keys and the payment form written as
    // its name.
    EXPECT_EQ(registro::escrever(*p).dump(),
              R"({"id":7,"venda":3,"numero":1,"de":2,"vencimento":"2025-01-10","valor":1000,"dias_atraso":0,)"
              R"("multa":20,"juros":5,"total":925,"desconto":100,"paga_em":"02/02/2025 10:00","forma":"pix"})");

    EXPECT_EQ(calcular_encargos(aberta(1000, 100, "2025-13-01"), *criar_data(2025, 1, 1)).error(),
              "Vencimento inválido.");
    // The amount alone fits, but a year of fine and interest takes the total past the limit, so an
    // error is returned rather than a wrapped number.
    EXPECT_EQ(calcular_encargos(aberta(std::numeric_limits<Dinheiro>::max(), 100), *criar_data(2026, 1, 10)).error(),
              "O valor ficou grande demais para ser calculado.");
}

TEST(DescontoAntecipado, ArredondadoParaBaixoENuncaAParcelaInteira) {
    struct Caso {
        Dinheiro valor;
        Taxa taxa;
        Dinheiro desconto;
    };
    // The fraction is dropped: 30% of 3333 is 999,9 and gives 999. At 100% one centavo is held
    // back, so 10000 gives 9999. In the last row amount times rate does not fit in 64 bits, yet
    // the result must be exact, so a plain 64-bit product will not do.
    for (const auto& c : {Caso{10000, 1000, 1000}, Caso{3333, 3000, 999}, Caso{1, 3000, 0}, Caso{9999, 1, 0},
                          Caso{10000, 10000, 9999}, Caso{10000, 0, 0},
                          Caso{std::numeric_limits<Dinheiro>::max(), 3000, 2767011611056432742}}) {
        EXPECT_EQ(desconto_antecipado(c.valor, c.taxa), c.desconto) << c.valor << " " << c.taxa;
    }
}

}  // namespace balcora::dominio
