/*
 * Exercises opening a till shift and reading it back on in-memory databases, then reading today's
 * date from the computer's clock. Openings go through a helper that supplies the transaction,
 * while reads take the pool directly, so each check sees what was stored rather than what the call
 * returned. The date tests compare the reader with SQLite's own clock and then replace SQLite's
 * date function to force answers it must refuse.
 */
#include "dados/caixa/turnos.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;

namespace {

Resultado<Turno> abrir(Pool& pool, std::string_view computador, std::string_view login, std::int64_t fundo) {
    return balcora::teste::em_transacao(pool, [&](const Conexao& c) { return abrir_turno(c, computador, login, fundo); });
}

}  // namespace

TEST(Turnos, UmTurnoAbertoPorComputador) {
    auto banco = abrir_memoria_sem_dados();
    Pool& pool = *banco->pool;
    EXPECT_EQ(consultar_turno_aberto(pool, "CAIXA 1").value(), std::nullopt);

    // An opening fund of 0 is valid, so zero must not be treated as a missing amount.
    auto primeiro = abrir(pool, "CAIXA 1", "ana", 0);
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(primeiro->aberto_por, "ana");
    EXPECT_EQ(primeiro->fundo, 0);
    EXPECT_TRUE(std::regex_match(primeiro->aberto_em, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << primeiro->aberto_em;
    EXPECT_EQ(consultar_turno_aberto(pool, "CAIXA 1").value(), primeiro.value());

    auto segundo = abrir(pool, "CAIXA 1", "bia", 500);
    ASSERT_FALSE(segundo);
    EXPECT_EQ(segundo.error().mensagem(), "O caixa já está aberto neste computador.");
    // Reading again after the refusal shows that the first row kept its login and fund: neither
    // "bia" nor 500 reached it.
    EXPECT_EQ(consultar_turno_aberto(pool, "CAIXA 1").value(), primeiro.value());

    // Another computer has its own drawer.
    auto outro = abrir(pool, "CAIXA 2", "bia", 10'000'000);
    ASSERT_TRUE(outro);
    EXPECT_NE(outro->id, primeiro->id);
    EXPECT_EQ(consultar_turno_aberto(pool, "CAIXA 2").value(), outro.value());

    // After the closing the computer has none, and the next opening is a new row.
    balcora::teste::executar(pool, "UPDATE turnos SET fechado_por = 'ana', fechado_em = 'x', contado = 0, "
                                   "esperado = 0 WHERE computador = 'CAIXA 1'");
    EXPECT_EQ(consultar_turno_aberto(pool, "CAIXA 1").value(), std::nullopt);
    auto terceiro = abrir(pool, "CAIXA 1", "ana", 100);
    ASSERT_TRUE(terceiro);
    // Shift ids keep growing across computers: the reopened CAIXA 1 gets an id above the one CAIXA
    // 2 received in between.
    EXPECT_GT(terceiro->id, outro->id);
}

TEST(Turnos, DataDeHojeDoRelogioLocal) {
    auto banco = abrir_memoria_sem_dados();
    auto c = banco->pool->emprestar();
    auto hoje = ler_data_de_hoje(**c);
    ASSERT_TRUE(hoje);
    EXPECT_EQ(balcora::dominio::escrever_data(*hoje), balcora::teste::linhas(**c, "SELECT date('now', 'localtime')")[0]);
}

TEST(Turnos, DataForaDoAlcanceEAvisoDoRelogio) {
    // A clock SQLite reads beyond the dates the store keeps; each on a connection
    // that never prepared the date statement before.
    for (const char* texto : {"2201-01-01", "1899-12-31", ""}) {
        auto banco = abrir_memoria_sem_dados();
        auto c = banco->pool->emprestar();
        // Registering a function with the same name and two arguments overrides SQLite's built-in
        // date on this connection only. The text travels as user data, hence the const_cast to fit
        // a void pointer. It is a string literal that outlives the statement, so SQLITE_STATIC can
        // skip the copy.
        ASSERT_EQ(sqlite3_create_function(
                      (*c)->bruto(), "date", 2, SQLITE_UTF8, const_cast<char*>(texto),
                      [](sqlite3_context* ctx, int, sqlite3_value**) {
                          auto* t = static_cast<const char*>(sqlite3_user_data(ctx));
                          if (*t) sqlite3_result_text(ctx, t, -1, SQLITE_STATIC);
                          else sqlite3_result_null(ctx);
                      },
                      nullptr, nullptr),
                  SQLITE_OK);
        auto r = ler_data_de_hoje(**c);
        ASSERT_FALSE(r) << texto;
        // Every bad date ends in the same message, which points the user at the computer's clock
        // instead of at the database.
        EXPECT_EQ(r.error().mensagem(), "Data do computador inválida. Confira o relógio do computador.");
    }
}
