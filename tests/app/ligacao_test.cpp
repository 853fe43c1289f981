// The binder: a typed body gets its arguments read in the row's key order,
// then the row's guard, then runs; its failure's cause goes to the
// diagnostics log and its sentence to the caller.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "ambiente_teste.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "app/despachante.hpp"
#include "dominio/registro_formas.hpp"

namespace balcora::app {
namespace {

using dominio::registro_teste::Item;

struct PedidoTeste {
    std::vector<Item> itens;
};
// Found by argument-dependent lookup through the type inside De, so it must stay in the same
// namespace as PedidoTeste.
inline auto descrever(registro::De<PedidoTeste>) {
    return registro::estrito("PedidoTeste", registro::campo("itens", &PedidoTeste::itens));
}
struct Credencial {
    std::string login;
};
// The strict description is what turns the unknown key "senha" into an argument error in the cases
// below.
inline auto descrever(registro::De<Credencial>) {
    return registro::estrito("Credencial", registro::campo("login", &Credencial::login));
}

// caixa_vender: {"pedido", "autorizacao"}, guarded by exigir_escrita(vender).
Retorno<PedidoTeste> vender(const Chamada& ch, const PedidoTeste& pedido, const std::optional<Credencial>& aut) {
    // The first text is for the caller and the second for the log. Reading ch.ator() here relies
    // on the guard having already required a session.
    if (pedido.itens.empty()) return std::unexpected(Falha("Inclua um item.", "lista vazia de " + ch.ator().login));
    // Any authorisation that is present leads to this simulated database failure; the caller gets
    // a general sentence and the log gets "database is locked".
    if (aut) return std::unexpected(Falha(dados::ErroDados::consulta("database is locked", 5)));
    return pedido;
}

// Takes one call through the real route: text to JSON, JSON to Pedido, then the dispatcher, whose
// callback fulfils a promise. The text must be valid JSON, since the parse result is dereferenced
// without a check.
Resposta chamar(teste::AppTeste& app, const std::string& texto) {
    Comandos comandos;
    comandos.implementar("caixa_vender", vender);
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    auto lido = ler_json(texto);
    Pedido p{"caixa_vender", lido->valor, "main", {}, lido->onde};
    // Repeated keys are lost once the JSON value is built, so they travel beside it; each path
    // contributes its first and last elements.
    for (const auto& caminho : lido->repeticoes) p.repetidas.emplace(caminho.front(), caminho.back());
    std::promise<Resposta> pronto;
    d.chamar(std::move(p), [&](Resposta r) { pronto.set_value(std::move(r)); });
    // Blocks until the callback has run. The callback holds a reference to the local promise, so
    // returning earlier would leave it dangling.
    return pronto.get_future().get();
}

TEST(Ligacao, ArgumentosDepoisGuardaDepoisCorpo) {
    teste::AppTeste app;
    teste::PastaTemporaria pasta;
    // Must be set before the first call, so that the diagnostics land in the temporary folder the
    // test reads at the end.
    app.estado->pasta_dados = pasta.caminho();
    const std::string args = "invalid args `pedido` for command `caixa_vender`: ";
    struct Caso {
        bool sessao;
        const char* texto;
        std::string resposta;
    };
    // The order is proved by what wins. The first three calls have no session, yet get argument
    // errors; the fourth has valid arguments and an empty list, and gets the guard's sentence;
    // with a session the same text reaches the body and gets "Inclua um item."
    const Caso casos[] = {
        {false, R"({"pedido":{"itens":[[1]]}})", args + "invalid length 1, expected struct Item with 2 elements"},
        {false, R"({"pedido":{"itens":[[1,2],{"variacao_id":1,"variacao_id":2,"quantidade":1}]}})",
         args + "duplicate field `variacao_id`"},
        {false, R"({"pedido":{"itens":[]},"autorizacao":{"senha":"x"}})",
         "invalid args `autorizacao` for command `caixa_vender`: unknown field `senha`, expected `login`"},
        {false, R"({"pedido":{"itens":[]}})", "Entre com seu usuário e senha."},
        {true, R"({"pedido":{"itens":[]}})", "Inclua um item."},
        {true, R"({"pedido":{"itens":[[1,2]]},"autorizacao":{"login":"g"}})", "Erro ao ler ou gravar no banco de dados."},
    };
    for (const auto& c : casos) {
        // A session stays open for later calls, so the cases without one have to come first.
        if (c.sessao) app.entrar({Permissao::vender});
        auto r = chamar(app, c.texto);
        EXPECT_EQ(r ? r->dump() : r.error(), c.resposta) << c.texto;
    }
    app.entrar({Permissao::vender});
    // An explicit null reads as no authorisation, so the body reaches its success return. The item
    // goes in as the pair [1,2] and comes back as an object with named fields.
    auto ok = chamar(app, R"({"pedido":{"itens":[[1,2]]},"autorizacao":null})");
    EXPECT_EQ(ok ? ok->dump() : ok.error(), R"({"itens":[{"variacao_id":1,"quantidade":2}]})");

    // The causes, never the arguments, are in the log.
    std::ifstream log(pasta / "diagnostico.log");
    std::stringstream conteudo;
    conteudo << log.rdbuf();
    EXPECT_NE(conteudo.str().find("caixa_vender: lista vazia de ana\n"), std::string::npos) << conteudo.str();
    EXPECT_NE(conteudo.str().find("caixa_vender: database is locked\n"), std::string::npos) << conteudo.str();
    // The quotes are part of the search: they look for the login argument "g" itself, not for the
    // letter inside some word.
    EXPECT_EQ(conteudo.str().find("\"g\""), std::string::npos);
}

// The log's moments are UTC with their "Z", whatever the computer's time zone
// (the tests run at UTC−3).
TEST(Diagnostico, LinhaEmUtc) {
    // The 3900 ms check truncation: 3.9 seconds prints as 03, not 04. At UTC−3 the local time
    // would be 22:02 on the day before, so a local conversion would change the date as well.
    const auto quando = std::chrono::sys_days{std::chrono::December / 17 / 2026} + std::chrono::hours(1) +
                        std::chrono::minutes(2) + std::chrono::milliseconds(3900);
    EXPECT_EQ(linha_de_diagnostico(quando, "caixa_vender", "database is locked"),
              "2026-12-17T01:02:03Z caixa_vender: database is locked\n");
}

TEST(LerJson, AnotaOObjetoDeCadaRepeticaoPorPonteiro) {
    auto lido = ler_json(R"({"args":{"a":1,"a":2},"l":[{"x":1},{"x":1,"x":2}],"m":[[0],{"y":{"z":1,"z":2}}]})");
    ASSERT_TRUE(lido);
    // Each entry pairs a JSON Pointer to the object with the repeated key. Array positions count
    // from zero, and the first element of "l" is left out because its "x" appears once.
    EXPECT_EQ(lido->onde, (registro::Repeticoes{{"/args", "a"}, {"/l/1", "x"}, {"/m/1/y", "z"}}));
}

}  // namespace
}  // namespace balcora::app
