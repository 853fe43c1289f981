/*
 * Drives the bills-to-pay commands by name with JSON arguments, then reads the tables directly to
 * check what was stored. The fixture opens a session before a test body runs and offers helpers
 * for raw SQL, for dates counted from today and for launching a bill. Within a test the steps
 * build on each other: ids written as literals come from the launches and inserts above them.
 * Replies are compared as JSON text, so a success is its serialized value and a refusal is its
 * sentence in quotes.
 */
#include <gtest/gtest.h>

#include "apoio/gerador_nfe.hpp"
#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;

namespace {

struct ContasPagarComandos : ::testing::Test {
    // A new fixture is built for each test, so no bill, shift or audit row passes from one to the
    // next and ids start again at 1.
    AppTeste app;
    void SetUp() override { app.entrar({Permissao::contas_pagar}); }

    // Returns the first column only, which is why the queries below join columns with ||. In
    // SQLite one NULL operand makes the whole joined text NULL, so a field that is unexpectedly
    // null shows up as "NULL". An INSERT gives an empty list, and it is the first step of the loop
    // that executes it.
    std::vector<std::string> sql(const std::string& s) {
        // Declared before the statement, so the statement is destroyed first and the connection
        // goes back with nothing open on it.
        auto c = app.estado->banco.pool->emprestar();
        auto st = (*c)->preparar(s);
        EXPECT_TRUE(st) << s;
        std::vector<std::string> v;
        while (*st->passo()) v.push_back(st->nulo(0) ? "NULL" : st->texto(0));
        return v;
    }
    // The date comes from SQLite's local clock in YYYY-MM-DD, the form the due date argument
    // takes.
    std::string hoje_mais(int dias) {
        return sql("SELECT date('now', 'localtime', '" + std::to_string(dias) + " days')").at(0);
    }
    // Returns the raw reply, so the same helper serves for a list of new ids and for a refusal.
    std::string lancar(const std::string& descricao, const std::string& vencimento, std::int64_t valor,
                       int vezes = 1) {
        return app.texto(
            "conta_lancar",
            {{"conta",
              {{"descricao", descricao}, {"vencimento", vencimento}, {"valor", valor}, {"vezes", vezes}}}});
    }
};

TEST_F(ContasPagarComandos, LancaRepeteListaEResume) {
    EXPECT_EQ(app.texto("conta_lancar", {{"conta",
                                          {{"descricao", "  Internet   fibra "},
                                           {"vencimento", "2024-01-31"},
                                           {"valor", 9990},
                                           {"vezes", 3},
                                           {"extra", 1}}}}),
              "[1,2,3]");
    // Months are counted from the first due date: 31 January gives 29 February in leap year 2024,
    // then 31 March again. Counting from the previous instalment would have given 29 March. The
    // inner spaces are collapsed and the absent supplier is stored as empty text.
    EXPECT_EQ(sql("SELECT descricao || ' ' || vencimento || ' ' || valor || ' ' || fornecedor || '.' FROM "
                  "contas_pagar"),
              (std::vector<std::string>{"Internet fibra (1/3) 2024-01-31 9990 .",
                                        "Internet fibra (2/3) 2024-02-29 9990 .",
                                        "Internet fibra (3/3) 2024-03-31 9990 ."}));
    // Three instalments leave a single audit row, whose value is that of one instalment (9990),
    // not the sum.
    EXPECT_EQ(sql("SELECT acao || ' ' || usuario || ' ' || detalhe FROM auditoria"),
              std::vector<std::string>{"conta_lancada ana {\"ids\":[1,2,3],\"valor\":9990}"});
    EXPECT_EQ(lancar("Luz", hoje_mais(0), 200), "[4]");
    EXPECT_EQ(lancar("Aluguel", hoje_mais(7), 150000), "[5]");
    // The three 2024 bills are overdue on any later day: 3 x 9990 = 29970. The bill due today is
    // counted apart, so the next seven days hold only the rent, which falls exactly on the seventh
    // day.
    EXPECT_EQ(app.texto("contas_resumo"),
              R"({"vencidas":3,"valor_vencidas":29970,"vence_hoje":1,"valor_hoje":200,"proximos_7_dias":1})");
    const std::string lista = app.texto("contas_listar");
    const std::string primeira =
        R"j([{"id":1,"descricao":"Internet fibra (1/3)","fornecedor":"","vencimento":"2024-01-31","valor":9990,"duplicata":"","nota_numero":null,"situacao":"vencida","paga_em":null,"forma":null},)j";
    // Only the first row is compared, because the last two carry dates that depend on the day of
    // the run.
    EXPECT_EQ(lista.substr(0, primeira.size()), primeira);

    // The request's own checks, and the argument reader before the guard.
    EXPECT_EQ(lancar("X", "2026-01-01", 1), R"("Descreva a conta (2 a 80 letras).")");
    EXPECT_EQ(lancar("Luz", "2026-01-01", 0), R"("Valor da conta inválido.")");
    EXPECT_EQ(lancar("Luz", "2026-01-01", 1, 13), R"("Repita de 1 a 12 meses.")");
    EXPECT_EQ(lancar("Luz", "05/02/2026", 1), R"("Data de vencimento inválida.")");
    // The second instalment would fall on 2201-01-10, and the reply differs from the one for a
    // malformed due date.
    EXPECT_EQ(lancar("Luz", "2200-12-10", 1, 2), R"("Data inválida.")");
    EXPECT_EQ(app.texto("conta_lancar", {{"conta", {{"descricao", "Luz"}, {"valor", 1}}}}),
              R"("invalid args `conta` for command `conta_lancar`: missing field `vencimento`")");
    app.entrar({Permissao::vender});
    EXPECT_EQ(app.texto("contas_listar"), R"("Seu usuário não tem permissão para esta ação.")");
}

TEST_F(ContasPagarComandos, PagaPelaGavetaOuForaECancela) {
    lancar("Aluguel", "2026-12-10", 5000);
    lancar("Luz", "2026-12-10", 5001);
    lancar("Água", "2026-12-10", 300);
    const std::string sem_caixa = R"("Para pagar com o dinheiro da gaveta, o caixa precisa estar aberto.")";
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 1}, {"forma", "caixa"}}), sem_caixa);
    // A shift open on another computer does not count.
    sql("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-2', 'bia', 900000)");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 1}, {"forma", "caixa"}}), sem_caixa);
    // This shift gets id 2, after the other computer's, and its float of 5000 cents is all the
    // cash in the drawer. Bill 2 is one cent above it and is refused; bill 1 matches it exactly
    // and passes.
    sql("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 5000)");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 2}, {"forma", "caixa"}}),
              R"("A gaveta tem R$ 50,00 em dinheiro: não dá para pagar R$ 50,01.")");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 1}, {"forma", "caixa"}}), "null");
    // A single movement, tied to shift 2, shows that the refused attempts wrote none.
    EXPECT_EQ(sql("SELECT tipo || ' ' || valor || ' ' || motivo || ' ' || turno_id FROM caixa_movimentos"),
              std::vector<std::string>{"sangria 5000 Conta a pagar nº 1: Aluguel 2"});
    // The withdrawal counts against the drawer: 5000 - 5000 leaves 0, so even 300 is refused. The
    // same bill can still be paid from outside it.
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 3}, {"forma", "caixa"}}),
              R"("A gaveta tem R$ 0,00 em dinheiro: não dá para pagar R$ 3,00.")");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 3}, {"forma", "fora"}}), "null");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 3}, {"forma", "fora"}}),
              R"("Esta conta já foi paga ou cancelada.")");
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 99}, {"forma", "fora"}}), R"("Conta não encontrada.")");
    // Cut at 52 characters to check the kind of refusal without fixing the rest of the sentence.
    EXPECT_EQ(app.texto("conta_pagar", {{"id", 2}, {"forma", "pix"}}).substr(0, 52),
              R"("invalid args `forma` for command `conta_pagar`: unk)");

    // The length is measured after trimming: " x " counts as one letter.
    EXPECT_EQ(app.texto("conta_cancelar", {{"id", 2}, {"motivo", " x "}}),
              R"("Explique por que a conta foi cancelada (3 a 120 letras).")");
    EXPECT_EQ(app.texto("conta_cancelar", {{"id", 2}, {"motivo", "lançada   em dobro"}}), "null");
    // A paid bill, a cancelled one and an id that does not exist get the same sentence.
    for (int id : {1, 2, 99}) {
        EXPECT_EQ(app.texto("conta_cancelar", {{"id", id}, {"motivo", "de novo"}}),
                  R"("Conta não encontrada, já paga ou já cancelada.")");
    }
    EXPECT_EQ(
        sql("SELECT acao || ' ' || detalhe FROM auditoria WHERE acao <> 'conta_lancada'"),
        (std::vector<std::string>{"conta_paga {\"forma\":\"caixa\",\"id\":1}",
                                  "conta_paga {\"forma\":\"fora\",\"id\":3}", "conta_cancelada {\"id\":2}"}));
}

TEST_F(ContasPagarComandos, ContasDaNota) {
    balcora::teste::NotaGerada g;
    g.nome = std::string(120, 'M');
    // A due date with a time, an empty number and a repeated number, each a separate rule. The
    // empty one takes its position, 002, and the repeat gets its position as a suffix, 001 (3).
    g.duplicatas = {
        {"001", "2026-12-10T00:00:00", "60.00"}, {"", "2027-01-10", "40.00"}, {"001", "2027-02-10", "5.00"}};
    {
        // The inner block gives the connection back before the commands below borrow one.
        auto c = app.estado->banco.pool->emprestar();
        ASSERT_TRUE(
            (*c)->executar("INSERT INTO notas_compra (chave, numero, serie, emissao, fornecedor_cnpj, "
                           "fornecedor_nome, valor_total, "
                           "xml, usuario) VALUES (?1, 1234, 1, '2026-11-20', ?2, ?3, 10500, ?4, 'ana'), "
                           "(?5, 1235, 1, '2026-11-20', ?2, 'Outro', 100, '<nfe/>', 'ana')",
                           g.chave(), g.cnpj, g.nome, g.xml(), std::string(44, '7')));
    }
    EXPECT_EQ(app.texto("conta_da_nota", {{"notaId", 1}}), "3");
    EXPECT_EQ(app.texto("conta_da_nota", {{"notaId", 1}}), "0");
    // Every instalment keeps its bill, the repeated number set apart; the time after a due date is dropped.
    EXPECT_EQ(
        sql("SELECT descricao || '|' || fornecedor || '|' || vencimento || '|' || valor || '|' || duplicata "
            "FROM contas_pagar ORDER BY id"),
        (std::vector<std::string>{
            "NF 1234 · duplicata 001|" + std::string(80, 'M') + "|2026-12-10|6000|001",
            "NF 1234 · duplicata 002|" + std::string(80, 'M') + "|2027-01-10|4000|002",
            "NF 1234 · duplicata 001 (3)|" + std::string(80, 'M') + "|2027-02-10|500|001 (3)"}));
    EXPECT_EQ(sql("SELECT acao || ' ' || detalhe FROM auditoria"),
              (std::vector<std::string>{"contas_da_nota {\"lancadas\":3,\"nota\":1}",
                                        "contas_da_nota {\"lancadas\":0,\"nota\":1}"}));
    // Cancelling one frees its number for the next call.
    EXPECT_EQ(app.texto("conta_cancelar", {{"id", 2}, {"motivo", "valor errado"}}), "null");
    // Only 002 is launched again; 001 and 001 (3) still have their bills.
    EXPECT_EQ(app.texto("conta_da_nota", {{"notaId", 1}}), "1");
    EXPECT_EQ(app.texto("conta_da_nota", {{"notaId", 3}}), R"("Nota de compra não encontrada.")");
    EXPECT_EQ(app.texto("conta_da_nota", {{"notaId", 2}}),
              R"j("XML da nota inválido: não é um XML de NF-e (sem <infNFe>)")j");
}

}  // namespace
