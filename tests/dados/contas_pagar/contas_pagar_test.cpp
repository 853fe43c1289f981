/*
 * Follows bills to pay from entry to closing: listed and summed by due date, paid from the drawer
 * or outside it, cancelled, or created from the instalments of a purchase note. A shared fixture
 * gives each test its own in-memory database and a single borrowed connection, with helpers to
 * enter bills and notes. Due dates are counted from the database's local today, so the tests do
 * not depend on the day they run. The recurring rule is that a bill is closed once, and later
 * attempts leave it as it was.
 */
#include "dados/contas_pagar/contas_pagar.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

namespace balcora::dados::contas_pagar {
namespace {

using dominio::ContaPlanejada;
using dominio::Data;

// c is borrowed from the pool inside banco, so it must be declared after it: members are destroyed
// in reverse order, and the loan ends before the pool goes away.
struct ContasPagarDados : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    Emprestimo c = *banco.pool->emprestar();

    // The local date n days from today, as the database sees it.
    Data dia(int n) {
        // The number is joined to ' days' to form a SQLite date modifier: -1 gives '-1 days',
        // which is yesterday, and 7 gives '7 days'.
        auto st = *c->preparar("SELECT date('now', 'localtime', ?1 || ' days')");
        st.com(std::to_string(n));
        EXPECT_TRUE(*st.passo());
        return *dominio::data_de_texto(st.texto(0));
    }
    // Enters one bill and returns its new id. The span points at a local variable, which is enough
    // because it is used only during the call.
    std::int64_t lancar(const std::string& descricao, int dias, dominio::Dinheiro valor) {
        const ContaPlanejada conta{descricao, "", dia(dias), valor};
        return inserir_contas(*c, std::span(&conta, 1), "ana")->at(0);
    }
    std::int64_t nota() {
        EXPECT_TRUE(
            c->executar("INSERT INTO notas_compra (chave, numero, serie, emissao, fornecedor_cnpj, "
                        "fornecedor_nome, valor_total, "
                        "xml, usuario) VALUES (?1, 1234, 1, '2026-11-20', '11222333000181', 'Malharia', 100, "
                        "'<x/>', 'ana')",
                        std::string(44, '1')));
        // Must directly follow the insert on this same connection, since another insert would
        // replace the last id.
        return c->ultimo_id();
    }
};

TEST_F(ContasPagarDados, ResumoEListaPeloDiaLocal) {
    const auto ontem = lancar("Luz", -1, 1000);
    const auto hoje = lancar("Água", 0, 200);
    const auto em7 = lancar("Aluguel", 7, 50000);
    // This id is not kept. Being entered right after the rent, the bill is expected below as em7 +
    // 1, so no other bill may be entered between the two.
    lancar("Internet", 8, 9900);
    const auto paga = lancar("Telefone", -3, 700);
    const auto cancelada = lancar("Repetida", -2, 700);
    ASSERT_TRUE(marcar_paga(*c, paga, "bia", dominio::FormaDaConta::fora, std::nullopt));
    // Cancelling answers true only when it closed the bill. One already cancelled, one already
    // paid and one that does not exist all give false, which is a normal answer and not an error.
    EXPECT_EQ(cancelar_conta(*c, cancelada, "bia", "lançada em dobro"), true);
    EXPECT_EQ(cancelar_conta(*c, cancelada, "bia", "de novo"), false);
    EXPECT_EQ(cancelar_conta(*c, paga, "bia", "paga não"), false);
    EXPECT_EQ(cancelar_conta(*c, 999, "bia", "não existe"), false);

    // One bill overdue for 1000, one due today for 200, and one coming up: day 7 is inside the
    // window and day 8 outside. The paid and cancelled bills have past due dates too, but closed
    // bills do not count as overdue.
    EXPECT_EQ(resumir_contas(*c), (ResumoContas{1, 1000, 1, 200, 1}));

    auto lista = listar_contas(*c);
    ASSERT_TRUE(lista);
    std::vector<std::pair<std::int64_t, std::string>> vistas;
    for (const auto& l : *lista) vistas.emplace_back(l.id, l.situacao);
    // Open first by due date; the closed ones last, the most recently closed first.
    EXPECT_EQ(vistas, (std::vector<std::pair<std::int64_t, std::string>>{{ontem, "vencida"},
                                                                         {hoje, "vence_hoje"},
                                                                         {em7, "aberta"},
                                                                         {em7 + 1, "aberta"},
                                                                         {cancelada, "cancelada"},
                                                                         {paga, "paga"}}));
    const auto& p = lista->back();
    EXPECT_EQ(p.forma, "fora");
    // The payment date is already formatted as day/month/year in local time, so it is compared as
    // text.
    EXPECT_EQ(p.paga_em, teste::linhas(*c, "SELECT strftime('%d/%m/%Y', 'now', 'localtime')").at(0));
    EXPECT_EQ((*lista)[0].paga_em, std::nullopt);
    // The refused second cancellation did not overwrite the first reason with "de novo".
    EXPECT_EQ(teste::linhas(*c, "SELECT motivo FROM contas_pagar WHERE cancelada_em IS NOT NULL"),
              std::vector<std::string>{"lançada em dobro"});
    // The second argument caps the number of rows returned.
    EXPECT_EQ(listar_contas(*c, 2)->size(), 2u);
}

TEST_F(ContasPagarDados, PagamentoPelaGavetaGuardaASangria) {
    ASSERT_TRUE(
        c->executar("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('PC1', 'ana', 5000)"));
    const auto turno = c->ultimo_id();
    const auto id = lancar("Aluguel", 0, 5000);
    auto lida = ler_conta_para_pagar(*c, id);
    ASSERT_TRUE(lida && *lida);
    EXPECT_EQ((*lida)->descricao, "Aluguel");
    EXPECT_EQ((*lida)->valor, 5000);
    EXPECT_TRUE((*lida)->aberta);
    // The withdrawal is recorded first because marking the bill as paid needs its id, which ties
    // the drawer movement to the bill.
    auto sangria = inserir_sangria(*c, turno, 5000, dominio::motivo_da_sangria(id, "Aluguel"), "ana");
    ASSERT_TRUE(sangria);
    ASSERT_TRUE(marcar_paga(*c, id, "ana", dominio::FormaDaConta::caixa, *sangria));
    EXPECT_FALSE((*ler_conta_para_pagar(*c, id))->aberta);
    // An unknown id reads successfully as an empty optional, unlike a closed bill, which is
    // returned with aberta false.
    EXPECT_FALSE(ler_conta_para_pagar(*c, 999).value());
    EXPECT_EQ(teste::linhas(*c, "SELECT tipo || ' ' || valor || ' ' || motivo FROM caixa_movimentos"),
              std::vector<std::string>{"sangria 5000 Conta a pagar nº " + std::to_string(id) + ": Aluguel"});
    // Once paid, the bill never changes again.
    EXPECT_FALSE(marcar_paga(*c, id, "ana", dominio::FormaDaConta::fora, std::nullopt));
    EXPECT_FALSE(c->executar("DELETE FROM contas_pagar"));
}

TEST_F(ContasPagarDados, ContasDaNotaUmaPorDuplicataViva) {
    const auto id = nota();
    const auto planejadas = *dominio::planejar_contas_da_nota(
        std::vector<dominio::DuplicataDaNota>{{"001", "2026-12-10", 100}, {"002", "2027-01-10", 200}}, "1234",
        "Malharia");
    // The return value is the number of bills actually created: 2 at first, then 0 when both
    // instalments already have a live bill. Importing the same note again is therefore harmless.
    EXPECT_EQ(inserir_contas_da_nota(*c, id, planejadas, "ana"), 2);
    EXPECT_EQ(inserir_contas_da_nota(*c, id, planejadas, "ana"), 0);
    auto lista = *listar_contas(*c);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].nota_numero, 1234);
    EXPECT_EQ(lista[0].descricao, "NF 1234 · duplicata 001");
    EXPECT_EQ(lista[0].duplicata, "001");
    // A cancelled bill frees its number; a paid one keeps blocking it.
    ASSERT_EQ(cancelar_conta(*c, lista[0].id, "ana", "errada"), true);
    ASSERT_TRUE(marcar_paga(*c, lista[1].id, "ana", dominio::FormaDaConta::fora, std::nullopt));
    // Only instalment 001, cancelled above, is created again; 002 is paid and still holds its
    // number, so the count is 1 and not 2.
    EXPECT_EQ(inserir_contas_da_nota(*c, id, planejadas, "ana"), 1);
    // A check failure is not swallowed as a repeat.
    auto ruim = planejadas;
    // A number not used before keeps this row from being skipped as a repeat, so the zero amount
    // really reaches the table's check.
    ruim[0].duplicata = "003";
    ruim[0].valor = 0;
    EXPECT_FALSE(inserir_contas_da_nota(*c, id, ruim, "ana"));

    EXPECT_EQ(ler_xml_da_nota(*c, id).value(), "<x/>");
    EXPECT_FALSE(ler_xml_da_nota(*c, id + 1).value());
    auto n = ler_nota_das_contas(*c, id);
    ASSERT_TRUE(n && *n);
    EXPECT_EQ((*n)->numero, 1234);
    EXPECT_EQ((*n)->fornecedor_nome, "Malharia");
}

}  // namespace
}  // namespace balcora::dados::contas_pagar
