/*
 * Checks how payable bills are planned, either from a typed form or from the instalments of a
 * supplier's note. Typed data is refused with the first error found in a fixed order. Data from a
 * note is trimmed, cut and numbered to fit, though an invalid amount or date still refuses the
 * note as a whole. The remaining tests cover cancellation reasons and the sentences shown when a
 * bill is paid from the cash drawer.
 */
#include "dominio/contas_pagar/contas.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

std::vector<std::string> datas(const std::vector<ContaPlanejada>& contas) {
    std::vector<std::string> v;
    for (const auto& c : contas) v.push_back(escrever_data(c.vencimento));
    return v;
}

// The defaults form a valid bill, so each case passes only the fields it wants to break. The empty
// second field is the supplier, which may be blank.
NovaConta conta(std::string descricao, std::string vencimento = "2026-12-10", Dinheiro valor = 1000,
                std::uint32_t vezes = 1) {
    return {std::move(descricao), "", std::move(vencimento), valor, vezes};
}

TEST(ContasPagar, RecusasNaOrdem) {
    struct Caso {
        NovaConta nova;
        ErroConta erro;
    };
    // Several rows leave later fields wrong as well, which fixes the order: description, supplier,
    // amount, number of times, due date. In the last row the typed date is valid, but the second
    // month would fall in January 2201, past the last calendar year.
    const std::vector<Caso> casos = {
        {conta("  A  ", "x", 0, 0), ErroConta::descricao},
        {conta(std::string(81, 'a')), ErroConta::descricao},
        {{"Luz", std::string(81, 'f'), "x", 0, 0}, ErroConta::fornecedor},
        {conta("Luz", "x", 0, 0), ErroConta::valor},
        {conta("Luz", "x", 100000001, 0), ErroConta::valor},
        {conta("Luz", "x", 1, 0), ErroConta::vezes},
        {conta("Luz", "x", 1, 13), ErroConta::vezes},
        {conta("Luz", "2026-2-5"), ErroConta::vencimento},
        {conta("Luz", "05/02/2026"), ErroConta::vencimento},
        {conta("Luz", "2200-12-10", 1, 2), ErroConta::data_do_mes},
    };
    for (const auto& c : casos)
        EXPECT_EQ(planejar_contas(c.nova), std::unexpected(c.erro)) << c.nova.descricao;
}

TEST(ContasPagar, AceitasNosLimites) {
    auto uma = planejar_contas({"  Conta   de \t luz ", "", "2020-01-01T08:00", 1, 1});
    ASSERT_TRUE(uma);
    EXPECT_EQ(*uma, (std::vector<ContaPlanejada>{{"Conta de luz", "", {2020, 1, 1}, 1}}));
    // The largest accepted value of each field at once: 80 letters, 100000000 and 12 times.
    EXPECT_TRUE(planejar_contas(conta(std::string(80, 'a'), "2026-12-10", 100000000, 12)));
}

TEST(ContasPagar, MesesContadosDaDataDigitada) {
    // Each month is counted from the typed date. Counting from the previous due date would carry
    // February's 29 on and give March 29 instead of 31.
    EXPECT_EQ(datas(*planejar_contas(conta("Aluguel", "2024-01-31", 1, 3))),
              (std::vector<std::string>{"2024-01-31", "2024-02-29", "2024-03-31"}));
    EXPECT_EQ(datas(*planejar_contas(conta("Aluguel", "2025-01-31", 1, 3))),
              (std::vector<std::string>{"2025-01-31", "2025-02-28", "2025-03-31"}));
    EXPECT_EQ(datas(*planejar_contas(conta("Aluguel", "2026-11-30", 1, 3))),
              (std::vector<std::string>{"2026-11-30", "2026-12-30", "2027-01-30"}));
    auto internet = *planejar_contas(conta("Internet", "2026-01-10", 5000, 3));
    EXPECT_EQ(internet[0].descricao, "Internet (1/3)");
    EXPECT_EQ(internet[2].descricao, "Internet (3/3)");
    // The amount is that of each instalment and is not divided by the number of times.
    EXPECT_EQ(internet[2].valor, 5000);
    // The " (2/2)" mark would pass 80 characters, so the cut removes it and the two bills share
    // one description.
    EXPECT_EQ(planejar_contas(conta(std::string(80, 'a'), "2026-01-10", 1, 2))->at(1).descricao,
              std::string(80, 'a'));
}

TEST(ContasPagar, MotivoDeCancelamento) {
    EXPECT_EQ(normalizar_motivo_cancelamento_conta(" ab "), std::unexpected(ErroConta::motivo));
    EXPECT_EQ(normalizar_motivo_cancelamento_conta(std::string(121, 'x')), std::unexpected(ErroConta::motivo));
    EXPECT_EQ(normalizar_motivo_cancelamento_conta("lançada   em  dobro"), "lançada em dobro");
}

TEST(ContasPagar, ContasDaNota) {
    const std::vector<DuplicataDaNota> dups = {
        {" 001 ", "2026-12-10", 3000},
        {"", "2027-01-10T00:00:00", 3000},  // a time after the date: stored as the date
        {"001", "2027-02-10", 4000},        // repeats the first number
        {"001", "2027-03-10", 5000},
    };
    auto contas = planejar_contas_da_nota(dups, "1234", std::string(120, 'F'));
    ASSERT_TRUE(contas);
    ASSERT_EQ(contas->size(), 4u);
    EXPECT_EQ((*contas)[0],
              (ContaPlanejada{"NF 1234 · duplicata 001", std::string(80, 'F'), {2026, 12, 10}, 3000, "001"}));
    // A blank number takes its position in the note, padded to three digits.
    EXPECT_EQ((*contas)[1].duplicata, "002");
    EXPECT_EQ(escrever_data((*contas)[1].vencimento), "2027-01-10");
    EXPECT_EQ((*contas)[2].duplicata, "001 (3)");
    EXPECT_EQ((*contas)[2].descricao, "NF 1234 · duplicata 001 (3)");
    // The suffix is the position in the note, not a count of repeats: the fourth entry gets (4)
    // although it is only the third 001.
    EXPECT_EQ((*contas)[3].duplicata, "001 (4)");
    // Deterministic: the same note gives the same numbers again.
    EXPECT_EQ(planejar_contas_da_nota(dups, "1234", std::string(120, 'F')), contas);

    // A long number that repeats still fits the column and stays distinct.
    const std::string longo(70, '9');
    auto longas = planejar_contas_da_nota(
        std::vector<DuplicataDaNota>{{longo, "2026-12-10", 1}, {longo, "2026-12-10", 1}}, "1", "F");
    ASSERT_TRUE(longas);
    EXPECT_EQ((*longas)[0].duplicata, std::string(60, '9'));
    // The base is shortened to make room for the suffix: 56 nines plus 4 characters fill the 60.
    // Cutting after adding the suffix would lose it and leave two equal numbers.
    EXPECT_EQ((*longas)[1].duplicata, std::string(56, '9') + " (2)");

    for (const DuplicataDaNota& ruim :
         {DuplicataDaNota{"1", "2026-12-10", 0}, DuplicataDaNota{"1", "2026-12-10", 100000001},
          DuplicataDaNota{"1", "2026-02-30", 10}}) {
        // A valid entry comes first to show that one bad instalment refuses the whole note, with
        // no partial plan.
        EXPECT_EQ(planejar_contas_da_nota(std::vector{dups[0], ruim}, "1", "F"),
                  std::unexpected(ErroConta::duplicata_invalida));
    }
}

TEST(ContasPagar, FrasesCompostas) {
    EXPECT_EQ(motivo_da_sangria(12, "Aluguel"), "Conta a pagar nº 12: Aluguel");
    // The description is cut to 80 letters. Measuring the prefix with size() counts its bytes, as
    // the left side does, because the ordinal sign takes two.
    EXPECT_EQ(motivo_da_sangria(1, std::string(120, 'x')).size(),
              std::string("Conta a pagar nº 1: ").size() + 80);
    EXPECT_EQ(frase_gaveta_insuficiente(5000, 5001),
              "A gaveta tem R$ 50,00 em dinheiro: não dá para pagar R$ 50,01.");
    EXPECT_EQ(frase_gaveta_insuficiente(-150, 100),
              "A gaveta tem -R$ 1,50 em dinheiro: não dá para pagar R$ 1,00.");
}

}  // namespace
}  // namespace balcora::dominio
