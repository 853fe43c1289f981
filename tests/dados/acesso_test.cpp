/*
 * Runs the typed query helpers over a small table in an in-memory database: rows become scalars,
 * tuples or a described struct, and a failed step inside a transaction undoes the earlier ones.
 * The fixture builds the table anew for each test, and the lambdas borrow a connection from its
 * pool and pass failures out through TRY. The last two tests look at prepared statements, which
 * are kept per SQL text and handed out again once released.
 */
#include "dados/acesso.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"

namespace balcora::dados {
namespace {

struct Pessoa {
    std::int64_t id = 0;
    std::string nome;
    // Optional because the column accepts NULL; row 1 reads back as nullopt, not as an empty
    // string.
    std::optional<std::string> apelido;
    bool ativa = true;
};
inline auto descrever(dominio::registro::De<Pessoa>) {
    using namespace dominio::registro;
    return livre("Pessoa", campo("id", &Pessoa::id), campo("nome", &Pessoa::nome),
                 campo("apelido", &Pessoa::apelido), campo("ativa", &Pessoa::ativa));
}

struct Acesso : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    // Must stay below banco: members are initialized in declaration order, and this reference is
    // taken from it.
    Pool& pool = *banco.pool;
    void SetUp() override {
        ASSERT_TRUE(com_conexao(pool, [](const Conexao& c) {
            return c.executar_script(
                "CREATE TABLE p (id INTEGER PRIMARY KEY, nome TEXT NOT NULL, apelido TEXT, ativa INTEGER);"
                "INSERT INTO p VALUES (1, 'Ana', NULL, 1), (2, 'Bia', 'B', 0);");
        }));
    }
};

TEST_F(Acesso, LinhasPorTipo) {
    auto r = com_conexao(pool, [](const Conexao& c) -> Resultado<void> {
        EXPECT_EQ(TRY(um<std::int64_t>(c, "SELECT COUNT(*) FROM p")), 2);
        // No row has id 9, so the call succeeds with an empty value; a missing row is not an
        // error.
        EXPECT_EQ(TRY(um<std::string>(c, "SELECT nome FROM p WHERE id = ?1", 9)), std::nullopt);
        auto t = TRY(um<std::tuple<std::string, std::optional<std::string>>>(c, "SELECT nome, apelido FROM p WHERE id = 2"));
        EXPECT_EQ(t, std::make_tuple(std::string("Bia"), std::optional<std::string>("B")));
        auto todas_ = TRY(todas<Pessoa>(c, "SELECT id, nome, apelido, ativa FROM p ORDER BY id"));
        EXPECT_EQ(todas_.size(), 2u);
        EXPECT_EQ(todas_[0].apelido, std::nullopt);
        EXPECT_FALSE(todas_[1].ativa);
        // A column of another storage type is a failure, not a zero.
        auto errada = todas<Pessoa>(c, "SELECT id, 5, apelido, ativa FROM p");
        EXPECT_FALSE(errada);
        EXPECT_EQ(errada.error().tipo, ErroDados::Tipo::Consulta);
        // 300 does not fit in 8 bits (the maximum is 255), so the read must fail and not wrap
        // round to 44.
        EXPECT_FALSE(um<std::uint8_t>(c, "SELECT 300"));
        return {};
    });
    EXPECT_TRUE(r) << r.error().depuracao();
}

TEST_F(Acesso, TransacaoDesfazTudoQuandoUmPassoFalha) {
    auto r = com_transacao(pool, [](const Conexao& c) -> Resultado<void> {
        TRY(c.executar("INSERT INTO p (nome) VALUES ('Caio')"));
        // The column is NOT NULL, so this step fails, TRY leaves the lambda with the error, and
        // the row inserted just before goes too: the count stays at 2.
        TRY(c.executar("INSERT INTO p (nome) VALUES (NULL)"));
        return {};
    });
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().restricao());
    EXPECT_EQ(*com_conexao(pool, [](const Conexao& c) { return um<std::int64_t>(c, "SELECT COUNT(*) FROM p"); }),
              2);
    // The same insert alone is committed and gives 3, which also shows that the failed transaction
    // did not stay open.
    ASSERT_TRUE(com_transacao(pool, [](const Conexao& c) { return c.executar("INSERT INTO p (nome) VALUES ('Caio')"); }));
    EXPECT_EQ(*com_conexao(pool, [](const Conexao& c) { return um<std::int64_t>(c, "SELECT COUNT(*) FROM p"); }),
              3);
}

TEST_F(Acesso, InstrucaoGuardadaVoltaLimpaENuncaServeDuasVezesAoMesmoTempo) {
    auto r = com_conexao(pool, [](const Conexao& c) -> Resultado<void> {
        sqlite3_stmt* primeira = nullptr;
        {
            auto st = TRY(c.preparar("SELECT nome FROM p WHERE id = ?1"));
            primeira = st.bruto();
            st.com(1);
            EXPECT_TRUE(TRY(st.passo()));
            // The same text while the first is in use: a statement of its own.
            auto outra = TRY(c.preparar("SELECT nome FROM p WHERE id = ?1"));
            EXPECT_NE(outra.bruto(), primeira);
        }
        // The block above has ended, and locals are destroyed in reverse order: outra was released
        // first and st last, so two idle statements with this text may exist, and the one from st
        // is expected.
        auto de_novo = TRY(c.preparar("SELECT nome FROM p WHERE id = ?1"));
        EXPECT_EQ(de_novo.bruto(), primeira);
        // Reset and unbound: no row of the last use is left.
        EXPECT_TRUE(de_novo.nulo(0) || !TRY(de_novo.passo()));
        return {};
    });
    EXPECT_TRUE(r) << r.error().depuracao();
}

// Texts of one length that begin and end alike, told apart only inside, keep a
// statement each.
TEST_F(Acesso, TextosQueSoDiferemNoMeioTemCadaUmSuaInstrucao) {
    auto r = com_conexao(pool, [](const Conexao& c) -> Resultado<void> {
        const std::string blancos(60, ' ');
        // The first round prepares the three texts and the second asks for them again; a lookup
        // comparing just length and ends would return a statement with another k.
        for (int vez = 0; vez < 2; ++vez)
            for (int k : {1, 2, 3}) {
                // The one-digit k keeps the lengths equal, and the 60 trailing blanks, which SQL
                // ignores, push the difference away from the end.
                auto st = TRY(c.preparar("SELECT nome AS n, " + std::to_string(k) + " AS k FROM p WHERE id = ?1" + blancos));
                st.com(1);
                EXPECT_TRUE(TRY(st.passo()));
                EXPECT_EQ(st.inteiro(1), k);
            }
        return {};
    });
    EXPECT_TRUE(r) << r.error().depuracao();
}

}  // namespace
}  // namespace balcora::dados
