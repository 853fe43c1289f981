// Salespeople and customers as the data layer saves them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/clientes.hpp"
#include "dados/crediario/crediario.hpp"
#include "dados/vendedores.hpp"

using namespace balcora::dados;
using balcora::dominio::DadosCliente;
using balcora::dominio::DadosVendedor;

// With an empty table Ana gets code 1, and editing her keeps both her id and her code. The next
// code comes from the highest one stored, not from the number of rows: once 999 is inserted by
// hand there are only three salespeople, yet a new one is refused because the code would be 1000.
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

    // An id that matches no row is an error; the save does not fall back to creating a
    // salesperson.
    auto r = salvar_vendedor(pool, 77, {"Ninguém", 0, true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "Vendedor não encontrado. Atualize a tela.");
    {
        // Borrowed only for this block, so the connection is back in the pool before the next save
        // uses it.
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar("INSERT INTO vendedores (codigo, nome) VALUES (999, 'Último')"));
    }
    r = salvar_vendedor(pool, std::nullopt, {"Mais Um", 0, true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), "A loja já tem 999 vendedores cadastrados.");
}

// The last argument of gravar_cliente says whether the caller may decide on credit. One customer
// is saved with it first, so that the refusals below have a taken CPF and an existing id to work
// against.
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
    // Changes a copy of the valid record, so each case departs from it only by what its lambda
    // sets, and bia stays equal to what was saved.
    auto com = [&](auto mudar) {
        auto d = bia;
        mudar(d);
        return d;
    };
    // The new customers after the first case get another CPF, otherwise the duplicate could be
    // what is refused instead of the rule under test. The last case keeps the taken CPF on
    // purpose: with an unknown id, the missing customer is what must be reported.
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
        // The type tells a refusal by a rule from a failure of the database, which the phrase
        // alone would not.
        EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Regra);
        EXPECT_EQ(r.error().mensagem(), caso.frase);
    }
    // Without permission over credit the save still passes, because the limit of 80000 and the
    // active state are the same as those stored; only a change to them is refused.
    auto alterado = gravar_cliente(pool, salvo->id, com([](auto& d) { d.nome = "Beatriz"; }), false);
    ASSERT_TRUE(alterado);
    EXPECT_EQ(alterado->nome, "Beatriz");
}

// A sale without a salesperson has rate 0, which is not an error. An inactive salesperson and an
// id that does not exist get the same refusal, so Bia's stored 700 is never returned.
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

namespace {

// Customers whose names tie but for case, one blocked, one whose data were
// removed, and instalments of every kind for the first ones: open, late,
// paid, and from a cancelled sale. Before them, `depois` customers registered
// earlier, in descending name order, all sorting after them, each with
// `parcelas_cada` instalments, all paid: the list reads the credit of each
// one as she comes to the top of the sort.
Banco clientes_com_crediario(int depois, int parcelas_cada) {
    auto banco = abrir_memoria_sem_dados().value();
    auto c = banco.pool->emprestar().value();
    const std::string n = std::to_string(depois), k = std::to_string(parcelas_cada);
    auto r = c->executar_script(
        "PRAGMA foreign_keys = OFF; BEGIN;"
        "INSERT INTO clientes (id, nome, cpf, ativo) VALUES (1007, 'maria', '52998224725', 1),"
        " (1003, 'Maria', '11144477735', 1), (1009, 'MARIA', '22233344405', 1), (1002, 'Ana', '33344455506', 0),"
        " (1005, 'Bia', '44455566607', 1), (1004, 'maria', '55566677708', 1), (1008, 'Carla', '66677788809', 1);"
        "UPDATE clientes SET removido_em = 'x', removido_por = 'x' WHERE id = 1008;"
        "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES"
        " (1, 1, 1007, 1, '2020-01-01', 100, 1), (2, 1, 1007, 2, '2199-01-01', 200, 1),"
        " (3, 2, 1003, 1, '2020-01-01', 400, 1), (4, 3, 1003, 1, '2020-01-01', 800, 1),"
        " (5, 4, 1002, 1, '2199-01-01', 1600, 1), (6, 5, 1004, 1, '2020-02-01', 3200, 1);"
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
        " VALUES (3, 1, 'dinheiro', 400, 0, 0, 400, 'x');"
        "INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador) VALUES (3, 'engano', 'x', 'x');"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") "
        "INSERT INTO clientes (id, nome, cpf) SELECT 10 + i, printf('Zélia %04d', " + n + " - i), printf('9%010d', i) FROM s "
        "WHERE " + n + " > 0;"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + k + ") "
        "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
        "SELECT 10000 + c.id * 10 + (s.i - 1) / 12, c.id, 1 + (s.i - 1) % 12, '2020-01-01', 100, 1 FROM clientes c, s "
        "WHERE c.id < 1000 AND " + k + " > 0;"
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
        "SELECT id, 1, 'dinheiro', 100, 0, 0, 100, 'x' FROM crediario_parcelas WHERE cliente_id < 1000;"
        "COMMIT; PRAGMA foreign_keys = ON;");
    // EXPECT rather than ASSERT, since a fatal GoogleTest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(r) << (r ? "" : r.error().depuracao());
    return banco;
}

// VM steps of the customer list's statement since the last call.
int passos_da_lista(const Conexao& c) {
    // Stays -1 when no prepared statement matches. The statement must still be held by this same
    // connection after the listing, and the final argument 1 sets its counter back to zero as it
    // is read.
    int passos = -1;
    for (sqlite3_stmt* st = sqlite3_next_stmt(c.bruto(), nullptr); st; st = sqlite3_next_stmt(c.bruto(), st))
        if (std::string_view(sqlite3_sql(st)).find("FROM clientes c WHERE c.removido_em IS NULL") != std::string_view::npos)
            passos = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    return passos;
}

}  // namespace

// Customers are never deleted and their paid instalments stay: the list's
// cost must not follow the instalments its customers already paid, and what
// it shows each one owes counts only the open ones of sales not cancelled.
TEST(Clientes, ListaNaoPassaPelasParcelasPagas) {
    // Builds a fresh database for each call, so the two measurements differ only in the paid
    // instalments per customer.
    auto passos = [](int parcelas_cada) {
        auto banco = clientes_com_crediario(200, parcelas_cada);
        auto c = banco.pool->emprestar().value();
        EXPECT_EQ(listar_clientes(*c, "", "", 5).value().size(), 5U);
        // Read before the second listing, whose steps could otherwise be added to the count.
        const int n = passos_da_lista(*c);
        std::vector<std::string> marias;
        const auto lista = listar_clientes(*c, "maria", "", 100).value();
        for (const auto& m : lista)
            marias.push_back(std::to_string(m.id) + ":" + std::to_string(m.em_aberto) + "/" +
                             std::to_string(m.vencidas));
        // Names equal but for case are ordered by id. Customer 1007 owes 100 late plus 200 due in
        // 2199, so 300 with one late; 1003 shows 0 because her 400 is paid and her 800 belongs to
        // a cancelled sale.
        EXPECT_EQ(marias, (std::vector<std::string>{"1003:0/0", "1004:3200/1", "1007:300/1", "1009:0/0"}));
        return n;
    };
    const int uma_cada = passos(1);
    // Without this, two searches that found no statement would both give -1 and pass as equal.
    EXPECT_GT(uma_cada, 0);
    // 4000 paid instalments instead of 200 must cost exactly the same number of steps.
    EXPECT_EQ(passos(20), uma_cada);
}

// The customer's open instalments, as the till shows them to receive one,
// are read without walking the ones she already paid.
TEST(Clientes, ParcelasAbertasNaoPassamPelasPagas) {
    auto banco = clientes_com_crediario(0, 0);
    // Reads the customer, checks that only instalments 1 and 2 are open, and returns the steps
    // that query took, or -1 if the read failed or found nobody.
    auto ler = [&] {
        auto r = crediario::ler_crediario_do_cliente(*banco.pool, 1007);
        EXPECT_TRUE(r) << (r ? "" : r.error().depuracao());
        if (!r || !*r) return -1;
        const auto& lido = *r;
        std::vector<std::int64_t> ids;
        for (const auto& p : lido->abertas) ids.push_back(p.id);
        EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
        // This loan has to bring back the connection the read has just used, because prepared
        // statements are looked up per connection.
        auto c = banco.pool->emprestar().value();
        int passos = -1;
        for (sqlite3_stmt* st = sqlite3_next_stmt(c->bruto(), nullptr); st; st = sqlite3_next_stmt(c->bruto(), st))
            if (std::string_view(sqlite3_sql(st)).find("g.parcela_id IS NULL") != std::string_view::npos)
                passos = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        return passos;
    };
    // `n` more instalments of hers, paid, in sales of a year each.
    auto pagar = [&](int n) {
        // Numbering goes on from the highest sale: the first 12 instalments go into sale 6, the
        // next 288 into sales 7 to 30. The payments skip the six original instalments by id, and
        // those already paid by an earlier call.
        auto c = banco.pool->emprestar().value();
        ASSERT_TRUE(c->executar_script(
            "PRAGMA foreign_keys = OFF;"
            "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(n) + ") "
            "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
            "SELECT (SELECT max(venda_id) FROM crediario_parcelas) + 1 + (i - 1) / 12, 1007, 1 + (i - 1) % 12, "
            "'2019-01-01', 100, 1 FROM s;"
            "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
            "SELECT id, 1, 'dinheiro', 100, 0, 0, 100, 'x' FROM crediario_parcelas WHERE id > 6 "
            "AND id NOT IN (SELECT parcela_id FROM crediario_pagamentos);"
            "PRAGMA foreign_keys = ON;"));
    };
    pagar(12);
    const int um_ano = ler();
    EXPECT_GT(um_ano, 0);
    pagar(288);
    // The counter was zeroed by the previous reading, so this covers one read alone, now with 300
    // paid instalments instead of 12.
    EXPECT_EQ(ler(), um_ano);
}
