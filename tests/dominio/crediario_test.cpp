#include "dominio/crediario.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

Data data(int ano, unsigned mes, unsigned dia) { return *criar_data(ano, mes, dia); }

TEST(CalcularParcelas, RestoVaiParaAPrimeiraENuncaHaParcelaZero) {
    struct Caso {
        Dinheiro total;
        std::uint8_t n;
        std::vector<Dinheiro> valores;
    };
    for (const auto& c : {Caso{10000, 3, {3334, 3333, 3333}}, Caso{10000, 1, {10000}}, Caso{5, 5, {1, 1, 1, 1, 1}},
                          Caso{11, 4, {5, 2, 2, 2}}, Caso{1, 1, {1}},
                          Caso{100007, 12, {8344, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333}}}) {
        auto r = calcular_parcelas(c.total, c.n, data(2024, 5, 10), 12);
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
        EXPECT_EQ(soma, c.total);
    }
}

TEST(CalcularParcelas, CentavosDeMenosParaAsParcelasSaoRecusados) {
    // R$ 0,04 in 5 would leave four instalments of R$ 0,00.
    auto r = calcular_parcelas(4, 5, data(2024, 5, 10), 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroCliente::parcelas_ate(4));
    EXPECT_EQ(mensagem(r.error()), "O número de parcelas pode ser de 1 a 4.");
    EXPECT_EQ(calcular_parcelas(11, 12, data(2024, 5, 10), 12).error(), ErroCliente::parcelas_ate(11));
}

TEST(CalcularParcelas, Recusas) {
    const Data base = data(2024, 5, 10);
    EXPECT_TRUE(calcular_parcelas(1000, 10, base, 10));
    EXPECT_EQ(calcular_parcelas(1000, 11, base, 10).error(), ErroCliente::parcelas_ate(10));
    EXPECT_EQ(calcular_parcelas(1000, 0, base, 10).error(), ErroCliente::parcelas_ate(10));
    EXPECT_EQ(mensagem(calcular_parcelas(1000, 11, base, 10).error()), "O número de parcelas pode ser de 1 a 10.");
    for (Dinheiro total : {Dinheiro{0}, Dinheiro{-100}}) {
        EXPECT_EQ(calcular_parcelas(total, 1, base, 10).error().tipo, ErroCliente::Tipo::limite);
    }
}

TEST(CalcularParcelas, VencimentosContadosDaDataBase) {
    auto r = calcular_parcelas(600, 6, data(2023, 8, 31), 12);
    ASSERT_TRUE(r);
    std::vector<std::string> datas;
    for (const auto& p : *r) datas.push_back(escrever_data(p.vencimento));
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
    EXPECT_EQ(texto_regras_crediario(50),
              "Em atraso: multa de 2% sobre a parcela e juros de mora de 0,5% ao mês, proporcionais aos dias.");
}

}  // namespace
}  // namespace balcora::dominio
