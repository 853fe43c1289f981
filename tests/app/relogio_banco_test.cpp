// The program's clock is SQLite's clock too: what a command stamps in SQL is
// the time the test set, not the machine's.
#include <gtest/gtest.h>

#include "ambiente_teste.hpp"
#include "dados/acesso.hpp"
#include "dados/relogio_banco.hpp"

namespace balcora::app {
namespace {

TEST(RelogioDoPrograma, ComandoCarimbaAHoraDoRelogioDoTeste) {
    teste::AppTeste app;
    usar_relogio_no_banco(app.relogio);
    app.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(1798761600));  // 2027-01-01T00:00:00Z
    ASSERT_TRUE(app.chamar("configurar_nome_loja", Json{{"nome", "Loja da Ana"}}));
    app.entrar({Permissao::configurar_loja});
    ASSERT_TRUE(app.chamar("alterar_nome_empresa", Json{{"nome", "Ana Modas"}}));
    auto r = dados::com_conexao(*app.estado->banco.pool, [](const dados::Conexao& c) -> dados::Resultado<std::string> {
        auto quando = TRY(dados::um<std::string>(c, "SELECT quando FROM auditoria ORDER BY id DESC LIMIT 1"));
        return quando.value_or("") + " " + TRY(dados::hoje(c));
    });
    EXPECT_EQ(r.value_or("?"), "2027-01-01T00:00:00.000Z 2026-12-31");
    dados::definir_relogio_do_banco({});
}

}  // namespace
}  // namespace balcora::app
