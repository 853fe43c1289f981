// The promotions stored for a product and its category, by the local day,
// as the sale's pricing receives them.
#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/turnos.hpp"

using namespace balcora::dados;
using balcora::teste::cadastrar;
using balcora::teste::executar;

namespace {

// One row of promocoes, partly as ready SQL: regra and alvo are pasted into the INSERT as they
// stand, so each must supply its columns in the order given, with NULL for the unused ones.
struct Promo {
    const char* nome;
    // percentual is in hundredths of a percent: 2000 takes 20% off, so 10000 becomes 8000.
    const char* regra;  // "percentual, leve, pague"
    const char* alvo;   // "produto_id, categoria_id"
    // Both ends count: 0, 0 is a promotion valid today alone.
    int inicio, fim;    // days from today
    int ativa = 1;
};

// Returns an SQL expression, not a date, so it goes into the statement without quotes. SQLite
// works it out in local time: dia(-1) gives date('now', 'localtime', '-1 days').
std::string dia(int d) {
    return "date('now', 'localtime', '" + std::to_string(d) + " days')";
}

}  // namespace

TEST(PromocoesNoPreco, ProdutoCategoriaPeriodoELevePague) {
    const Promo vinte_produto{"Produto 20", "2000, NULL, NULL", "1, NULL", 0, 5};
    const Promo dez_categoria{"Categoria 10", "1000, NULL, NULL", "NULL, 1", -5, 0};
    const Promo trinta_categoria{"Categoria 30", "3000, NULL, NULL", "NULL, 1", 0, 0};
    const Promo leve3{"Leve 3", "NULL, 3, 2", "1, NULL", 0, 0};
    // The percentage lowers the unit price, while take-and-pay leaves it whole and is reported as
    // a separate amount. Seven pieces under "leve 3, pague 2" hold two full groups, each with one
    // free piece: 2 x 10000 = 20000. When both apply, the lower total wins. Three pieces cost
    // 24000 at 20% off and 20000 with take-and-pay, so the price stays 10000 without a label; two
    // pieces make no group, so the percentage applies.
    const struct {
        const char* caso;
        std::vector<Promo> promocoes;
        std::int64_t pecas;
        balcora::dominio::Dinheiro unitario, leve_pague;
        std::optional<std::string> rotulo;
    } casos[] = {
        {"sem promoção", {}, 1, 10000, 0, std::nullopt},
        {"produto e categoria sobrepostas: vale a menor",
         {dez_categoria, vinte_produto},
         1,
         8000,
         0,
         "Produto 20 · 20% de desconto"},
        {"a da categoria pode ser a menor",
         {vinte_produto, trinta_categoria},
         1,
         7000,
         0,
         "Categoria 30 · 30% de desconto"},
        {"último dia conta", {dez_categoria}, 1, 9000, 0, "Categoria 10 · 10% de desconto"},
        {"começa amanhã não conta",
         {{"Amanhã", "5000, NULL, NULL", "1, NULL", 1, 3}},
         1,
         10000,
         0,
         std::nullopt},
        {"acabou ontem não conta",
         {{"Ontem", "5000, NULL, NULL", "1, NULL", -3, -1}},
         1,
         10000,
         0,
         std::nullopt},
        {"encerrada não conta", {{"Fim", "5000, NULL, NULL", "1, NULL", 0, 3, 0}}, 1, 10000, 0, std::nullopt},
        {"leve 3 com 2 peças", {leve3}, 2, 10000, 0, std::nullopt},
        {"leve 3 com 3 peças", {leve3}, 3, 10000, 10000, std::nullopt},
        {"leve 3 com 7 peças", {leve3}, 7, 10000, 20000, std::nullopt},
        {"leve 3 contra 20% em 3 peças: o leve-pague é menor",
         {vinte_produto, leve3},
         3,
         10000,
         10000,
         std::nullopt},
        {"leve 3 contra 20% em 2 peças: só o percentual dá desconto",
         {vinte_produto, leve3},
         2,
         8000,
         0,
         "Produto 20 · 20% de desconto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new database for each case keeps promotions from one case out of the next, and makes
        // the product id 1 again, as alvo expects.
        Banco banco = abrir_memoria_sem_dados().value();
        Pool& pool = *banco.pool;
        const auto v = cadastrar(pool, "Vestido", 10000, {{"M", "", "", 0}});
        for (const auto& p : c.promocoes) {
            // The type follows from regra: one that starts with NULL has no percentage, so it is
            // stored as leve_pague.
            executar(pool,
                     std::string("INSERT INTO promocoes (nome, tipo, percentual, leve, pague, produto_id, "
                                 "categoria_id, inicio, fim, ativa, criada_por) VALUES ('") +
                         p.nome + "', " +
                         (std::string(p.regra).starts_with("NULL") ? "'leve_pague'" : "'percentual'") + ", " +
                         p.regra + ", " + p.alvo + ", " + dia(p.inicio) + ", " + dia(p.fim) + ", " +
                         std::to_string(p.ativa) + ", 'x')");
        }
        auto r = com_transacao(pool, [&](const Conexao& t) -> Resultado<balcora::dominio::ItensPrecificados> {
            // The day is read from the database in the same transaction that prices the items, and
            // dia() takes its dates from that clock too.
            const auto hoje = TRY(caixa::ler_data_de_hoje(t));
            const std::vector<balcora::dominio::ItemPedido> itens{{v.at(0), c.pecas}};
            return caixa::itens_para_venda(t, std::nullopt, itens, {}, hoje);
        });
        ASSERT_TRUE(r) << r.error().depuracao();
        ASSERT_EQ(r->itens.size(), 1U);
        EXPECT_EQ(r->itens[0].preco_unitario, c.unitario);
        EXPECT_EQ(r->itens[0].promocao, c.rotulo);
        EXPECT_EQ(r->leve_pague, c.leve_pague);
    }
}

TEST(PromocoesNoPreco, SoSeEncerraENuncaSeApaga) {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
    cadastrar(pool, "Vestido", 10000, {{"M", "", "", 0}});
    executar(pool,
             "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) "
             "VALUES ('Dez', 'percentual', 1000, 1, " +
                 dia(0) + ", " + dia(3) + ", 'x')");
    auto c = pool.emprestar();
    // Turns both outcomes into text, so a statement that is accepted compares as "passou" and a
    // refused one can be searched for its message.
    auto falha = [&](const std::string& sql) {
        auto r = (*c)->executar(sql);
        return r ? std::string("passou") : r.error().depuracao();
    };
    EXPECT_NE(falha("UPDATE promocoes SET nome = 'Onze'").find("promoção não muda: encerre e crie outra"),
              std::string::npos);
    EXPECT_NE(falha("DELETE FROM promocoes").find("promoção não pode ser apagada: encerre"),
              std::string::npos);
    // Ending a promotion is the one update here that is accepted, and it works in one direction:
    // the next line fails to switch it on again.
    EXPECT_EQ(falha("UPDATE promocoes SET ativa = 0"), "passou");
    EXPECT_NE(falha("UPDATE promocoes SET ativa = 1").find("promoção não muda"), std::string::npos);
    // A product with a wholesale price but no minimum, and a product that does not exist, have none.
    ASSERT_TRUE((*c)->executar("UPDATE produtos SET preco_atacado = 9000 WHERE id = 1"));
    EXPECT_EQ(caixa::ler_preco_atacado(**c, 1).value(), std::nullopt);
    EXPECT_EQ(caixa::ler_preco_atacado(**c, 77).value(), std::nullopt);
    // An unknown product gives an empty list, not an error.
    EXPECT_TRUE(caixa::promocoes_vigentes(**c, 77, caixa::ler_data_de_hoje(**c).value()).value().empty());
}

// Promotions are never deleted. With years of ended ones stored, the day's
// read must not step through them: SQLite counts the rows a statement walks
// in a full scan of a table.
TEST(PromocoesNoPreco, LeituraDoDiaNaoPassaPelasQueAcabaram) {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
    cadastrar(pool, "Vestido", 10000, {{"M", "", "", 0}});
    // "Semana" comes first by id and last by end date: the list keeps id order.
    executar(pool,
             "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) "
             "VALUES ('Semana', 'percentual', 500, 1, " + dia(-1) + ", " + dia(6) + ", 'x');"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
             "INSERT INTO promocoes (nome, tipo, percentual, categoria_id, inicio, fim, criada_por) "
             "SELECT 'Antiga ' || i, 'percentual', 1000, 1, '2020-01-01', '2020-01-31', 'x' FROM n;"
             "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) "
             "VALUES ('Hoje', 'percentual', 1000, 1, " + dia(0) + ", " + dia(0) + ", 'x'), "
             "('Amanhã', 'percentual', 2000, 1, " + dia(1) + ", " + dia(1) + ", 'x')");
    auto c = pool.emprestar();
    const auto hoje = caixa::ler_data_de_hoje(**c).value();
    const auto lidas = caixa::promocoes_vigentes(**c, 1, hoje).value();
    // Of the 503 rows stored, two cover today: the 500 old ones ended in 2020 and "Amanhã" has not
    // begun.
    ASSERT_EQ(lidas.size(), 2U);
    EXPECT_EQ(lidas[0].nome, "Semana");
    EXPECT_EQ(lidas[1].nome, "Hoje");
    sqlite3* db = (*c)->bruto();
    int lidas_das_promocoes = 0;
    // Walks the statements still prepared on this connection. The read above must have used the
    // same connection, and its statement must not have been finalized yet, or there would be
    // nothing to measure.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        // The seeding statements do not match, since they insert into promocoes but select from n.
        if (std::string_view(sqlite3_sql(st)).find("FROM promocoes") == std::string_view::npos) continue;
        ++lidas_das_promocoes;
        // The last argument, 0, reads the counter without resetting it.
        EXPECT_EQ(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0), 0) << sqlite3_sql(st);
    }
    // Without this count the loop could pass having checked no statement at all.
    EXPECT_EQ(lidas_das_promocoes, 1);
}
