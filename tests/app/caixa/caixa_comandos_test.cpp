// The till's commands through the real dispatcher: the shift, the till
// state, the item lookups and the sales read back.
#include <gtest/gtest.h>

#include <regex>

#include "app/ambiente_teste.hpp"
#include "dados/caixa/caixa_apoio.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;
using balcora::teste::cadastrar;
using balcora::teste::executar;

namespace {

// Calls the commands in-process through a shared fixture, with a new instance in each test whose
// database starts without shifts. chamar gives the result or the error, while texto gives either
// one as JSON text, so an expected error sentence carries its own quotes. Tests set the scene by
// changing the fixture's state between calls (user, computer name, network role) or by writing
// rows straight into its pool, then compare the answers and at times the tables.
struct Caixa : AppTeste {
    balcora::dados::Pool& pool = *estado->banco.pool;
    Caixa() { entrar({Permissao::vender}, Perfil::operador); }

    // Gives one line per audit row: user, computer, action and detail. The query has no ORDER BY,
    // so a test comparing several rows must not count on their order.
    std::vector<std::string> auditorias() {
        std::vector<std::string> r;
        auto c = pool.emprestar();
        auto st = (*c)->preparar("SELECT usuario || ' ' || computador || ' ' || acao || ' ' || detalhe FROM auditoria");
        while (*st->passo()) r.push_back(st->texto(0));
        return r;
    }
    std::string contar(const std::string& tabela) {
        auto c = pool.emprestar();
        // A table name cannot be a bound parameter, hence the joined text; pass only fixed names.
        auto st = (*c)->preparar("SELECT count(*) FROM " + tabela);
        (void)st->passo();
        return st->texto(0);
    }
};

const std::string FECHADO_AQUI = R"("O caixa já está aberto neste computador.")";

}  // namespace

TEST(CaixaComandos, AbrirOTurno) {
    Caixa cx;
    // The two values just outside the accepted range, which runs from 0 to 10'000'000 with both
    // ends allowed.
    const std::pair<std::int64_t, std::string> recusas[] = {
        {-1, R"("O fundo de troco não pode ser negativo.")"},
        {10'000'001, R"("O valor passou do máximo aceito. Confira o que foi digitado.")"},
    };
    for (const auto& [fundo, frase] : recusas) EXPECT_EQ(cx.texto("caixa_abrir", {{"fundo", fundo}}), frase);
    EXPECT_EQ(cx.contar("turnos"), "0");
    EXPECT_TRUE(cx.auditorias().empty());

    auto turno = cx.chamar("caixa_abrir", {{"fundo", 10'000'000}});
    ASSERT_TRUE(turno) << turno.error();
    // The first 34 characters end inside the aberto_em key, before the time itself, which changes
    // from run to run. This also pins the order of the keys.
    EXPECT_EQ(turno->dump().substr(0, 34), R"({"id":1,"aberto_por":"ana","aberto)");
    EXPECT_TRUE(std::regex_match(turno->at("aberto_em").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_EQ(turno->at("fundo"), 10'000'000);
    EXPECT_EQ(cx.auditorias(), std::vector<std::string>{R"(ana CAIXA-1 caixa_aberto {"fundo":10000000,"turno":1})"});

    EXPECT_EQ(cx.texto("caixa_abrir", {{"fundo", 0}}), FECHADO_AQUI);
    EXPECT_EQ(cx.contar("turnos"), "1");
    // Another computer opens its own shift; this one's state shows only its own.
    cx.estado->computador = "CAIXA-2";
    EXPECT_TRUE(cx.chamar("caixa_abrir", {{"fundo", 0}}));
    EXPECT_EQ(cx.chamar("caixa_situacao")->at("turno").at("id"), 2);
}

// The shift is stored before the audit row and is not rolled back with it. The caller gets an
// error while the shift stays open, so an error answer from caixa_abrir does not prove that
// nothing was written.
TEST(CaixaComandos, AuditoriaQueFalhaNaoDesfazOTurno) {
    Caixa cx;
    executar(cx.pool, "CREATE TRIGGER auditoria_recusa BEFORE INSERT ON auditoria BEGIN SELECT RAISE(ABORT, 'x'); END");
    EXPECT_EQ(cx.texto("caixa_abrir", {{"fundo", 500}}), R"("Erro ao ler ou gravar no banco de dados.")");
    EXPECT_EQ(cx.chamar("caixa_situacao")->at("turno").at("fundo"), 500);
}

TEST(CaixaComandos, SituacaoDoCaixa) {
    Caixa cx;
    // Seller 2 is inactive and is left out. The others come in order of codigo, 3 before 7, which
    // is neither their id order nor the order of their names.
    executar(cx.pool, R"(INSERT INTO vendedores (id, codigo, nome, comissao, ativo) VALUES
        (1, 7, 'Sétimo', 300, 1), (2, 2, 'Segundo', 0, 0), (3, 3, 'Terceiro', 500, 1))");
    EXPECT_EQ(cx.texto("caixa_situacao"),
              R"({"computador":"CAIXA-1","turno":null,"vendedores":[)"
              R"({"id":3,"codigo":3,"nome":"Terceiro","comissao":500,"ativo":true},)"
              R"({"id":1,"codigo":7,"nome":"Sétimo","comissao":300,"ativo":true}],)"
              R"("limite_desconto":1000,"impressora_configurada":false})");
    // Limits by profile in hundredths of a percent: 10%, 30% and 100%. The permission stays the
    // same, so the profile alone decides.
    const std::pair<Perfil, int> tetos[] = {{Perfil::fiscal, 1000}, {Perfil::gerente, 3000}, {Perfil::dono, 10000}};
    for (auto [perfil, teto] : tetos) {
        cx.entrar({Permissao::vender}, perfil);
        EXPECT_EQ(cx.chamar("caixa_situacao")->at("limite_desconto"), teto);
    }
    // Begins with a comma and closes the outer brace, so it completes a text that opens with
    // conexao.
    const std::string resto = R"(,"colunas":48,"pagina":"cp860","guilhotina":true,"gaveta":true,"imprimir_cupom":true})";
    const std::pair<std::string, bool> impressoras[] = {
        {R"({"conexao":{"tipo":"nenhuma"})" + resto, false},
        {R"({"conexao":{"tipo":"rede","ip":"10.0.0.9","porta":9100})" + resto, true},
        {R"({"conexao":{"tipo":"windows","nome":"EPSON"})" + resto, true},
        // Settings that cannot be used count as none: the simulated printer outside demonstration
        // mode, a document missing its keys, text that is not JSON.
        {R"({"conexao":{"tipo":"simulada"})" + resto, false},
        {R"({"conexao":{"tipo":"rede","ip":"10.0.0.9","porta":9100}})", false},
        {"não é json", false},
    };
    for (const auto& [json, configurada] : impressoras) {
        {
            // The inner block gives the connection back to the pool before the command needs one.
            auto c = cx.pool.emprestar();
            ASSERT_TRUE(
                (*c)->executar("INSERT OR REPLACE INTO config_impressora (computador, json) VALUES ('CAIXA-1', ?1)", json));
        }
        // The settings are read again on each call, so a changed row counts at once.
        EXPECT_EQ(cx.chamar("caixa_situacao")->at("impressora_configurada"), configurada) << json;
    }
}

// Takes three refusals in turn: no session, a session without the selling permission, and a
// computer acting as a network station. Each step first removes the cause of the one before, so
// the answer can be tied to one reason.
TEST(CaixaComandos, GuardasDoCaixa) {
    Caixa cx;
    const char* comandos[] = {"caixa_situacao", "caixa_vendas"};
    (void)cx.estado->sessao_equipe.trocar(std::nullopt);
    for (const char* c : comandos) EXPECT_EQ(cx.texto(c), R"("Entre com seu usuário e senha.")") << c;
    EXPECT_EQ(cx.texto("caixa_abrir", {{"fundo", 100}}), R"("Entre com seu usuário e senha.")");
    cx.entrar({Permissao::acessar_gerencia});
    EXPECT_EQ(cx.texto("caixa_ler", {{"codigo", "X"}}), R"("Seu usuário não tem permissão para esta ação.")");
    cx.entrar({Permissao::vender});
    (void)cx.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
    for (const char* c : {"caixa_ler", "caixa_item_variacao", "caixa_itens_produto"}) {
        // Each lookup has its own argument name, and a wrong one would be answered as bad
        // arguments before the network role is checked.
        const char* chave = std::string_view(c) == "caixa_ler" ? "codigo" : std::string_view(c) == "caixa_item_variacao" ? "variacaoId" : "produtoId";
        const Json args = std::string_view(c) == "caixa_ler" ? Json{{chave, "X"}} : Json{{chave, 1}};
        EXPECT_EQ(cx.texto(c, args),
                  R"("Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).")")
            << c;
    }
    // Arguments are read before the guard.
    EXPECT_EQ(cx.texto("caixa_venda", {{"numero", "1"}}),
              R"("invalid args `numero` for command `caixa_venda`: invalid type: string \"1\", expected i64")");
}

TEST(CaixaComandos, LeituraDoCodigo) {
    Caixa cx;
    auto v = cadastrar(cx.pool, "Camiseta", 4990, {{"P", "Azul", "ABC123", 3}, {"M", "Azul", "ABCDEFGHIJ0123456789", 0}});
    auto unico = cadastrar(cx.pool, "Boné", 2500, {{"", "", "7891234567895", 0}});
    // Both promotions start and end today, in local time, and still apply: the first and the last
    // day count.
    executar(cx.pool, R"(
        UPDATE produtos SET preco_atacado = 3990, atacado_minimo = 6 WHERE descricao = 'Camiseta';
        UPDATE produtos SET ativo = 0 WHERE descricao = 'Boné';
        INSERT INTO promocoes (nome, tipo, percentual, leve, pague, produto_id, inicio, fim, criada_por) VALUES
            ('Outono', 'percentual', 2000, NULL, NULL, 1, date('now', 'localtime'), date('now', 'localtime'), 'x'),
            ('Leve 3', 'leve_pague', NULL, 3, 2, 1, date('now', 'localtime'), date('now', 'localtime'), 'x');)");
    // The lookup reports the promotions and the wholesale price but applies none of them: preco
    // stays 4990.
    const std::string item =
        R"({"variacao_id":1,"produto_id":1,"descricao":"Camiseta","variacao":"P · Azul","codigo":"ABC123",)"
        R"("preco":4990,"saldo":3,"fora":0,"promocoes":[)"
        R"({"nome":"Outono","regra":{"tipo":"percentual","percentual":2000}},)"
        R"({"nome":"Leve 3","regra":{"tipo":"leve_pague","leve":3,"pague":2}}],"atacado":{"preco":3990,"minimo":6},)"
        R"("pendencia_fiscal":null})";
    EXPECT_EQ(cx.texto("caixa_ler", {{"codigo", " \tABC123\n"}}), item);
    EXPECT_EQ(cx.texto("caixa_ler", {{"codigo", "ABCDEFGHIJ0123456789"}}).substr(0, 18), R"({"variacao_id":2,")");
    // Codes with no match give null and not an error. Matching is exact: case matters, and inner
    // spaces or hyphens are not removed to reach ABC123.
    for (const char* nulo : {"", "   ", "ABCDEFGHIJ0123456789X", "ABC-123", "AB C", "abc123", "ÇABC"}) {
        EXPECT_EQ(cx.texto("caixa_ler", {{"codigo", nulo}}), "null") << nulo;
    }
    // An inactive product found by its code gives an error naming it, so it is not mistaken for an
    // unknown code.
    EXPECT_EQ(cx.texto("caixa_ler", {{"codigo", "7891234567895"}}),
              R"("Boné (Único) está desativado no cadastro e não pode ser vendido.")");
    // By variation, whatever its state; by product only the active ones.
    EXPECT_EQ(cx.chamar("caixa_item_variacao", {{"variacaoId", unico[0]}})->at("descricao"), "Boné");
    EXPECT_EQ(cx.texto("caixa_item_variacao", {{"variacaoId", 99}}), "null");
    // With P switched off only M is left, listed although its stock is 0.
    executar(cx.pool, "UPDATE variacoes SET ativa = 0 WHERE id = " + std::to_string(v[0]));
    auto itens = cx.chamar("caixa_itens_produto", {{"produtoId", 1}});
    ASSERT_TRUE(itens);
    ASSERT_EQ(itens->size(), 1U);
    EXPECT_EQ(itens->at(0).at("variacao_id"), v[1]);
    EXPECT_EQ(cx.texto("caixa_itens_produto", {{"produtoId", 2}}), "[]");
    EXPECT_EQ(cx.texto("caixa_itens_produto", {{"produtoId", 99}}), "[]");
}

TEST(CaixaComandos, VendaEVendasRecentes) {
    Caixa cx;
    auto v = cadastrar(cx.pool, "Camiseta", 5000, {{"P", "", "C1", 0}});
    // Rows written directly give the sale a fixed time and number. Their amounts must agree: 5000
    // + 3000 = 8000, and 10000 paid leaves 2000 of change.
    executar(cx.pool, R"(
        INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 'ana', 0);
        INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em)
            VALUES (1, 'chave-0001', 1, 'ana', 8000, 0, 8000, 2000, '2025-03-07T17:05:09.123Z');
        INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total)
            VALUES (1, 1, )" + std::to_string(v[0]) + R"(, 'Camiseta', 'P', 'C1', 1, 5000, 5000);
        INSERT INTO venda_avulsos (venda_id, numero, descricao, valor) VALUES (1, 1, 'Conserto', 3000);
        INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (1, 1, 'dinheiro', 10000);)");
    // The loose line follows the catalogue line in itens, with variacao_id 0 and code AVULSO, and
    // does not count in pecas, which is 1. The stored time is UTC; data_hora shows it in local
    // time, 17:05 becoming 14:05.
    EXPECT_EQ(cx.texto("caixa_venda", {{"numero", 1}}),
              R"({"numero":1,"criada_em":"2025-03-07T17:05:09.123Z","data_hora":"07/03/2025 14:05","data":"2025-03-07",)"
              R"("operador":"ana","cliente":null,"parcelas":[],"juros_mora":0,"vale_troca":null,"vendedor":null,"itens":[)"
              R"({"variacao_id":1,"descricao":"Camiseta","variacao":"P","codigo":"C1","quantidade":1,"preco_unitario":5000,)"
              R"("total":5000,"garantia_meses":null,"preco_cheio":null,"promocao":null},)"
              R"({"variacao_id":0,"descricao":"Conserto","variacao":"Venda avulsa","codigo":"AVULSO","quantidade":1,)"
              R"("preco_unitario":3000,"total":3000,"garantia_meses":null,"preco_cheio":null,"promocao":null}],)"
              R"("pagamentos":[{"forma":"dinheiro","valor":10000}],)"
              R"("resumo":{"subtotal":8000,"promocao":0,"desconto":0,"total":8000,"pago":10000,"troco":2000,"pecas":1},)"
              R"("desconto_autorizado_por":null,"comissao":0,"cancelada":false,"repetida":false,"cashback_ganho":0,)"
              R"("cashback_vence":null})");
    for (std::int64_t n : {0, -1, 2}) EXPECT_EQ(cx.texto("caixa_venda", {{"numero", n}}), "null") << n;
    // The list is a summary: the payment forms are one text, and pecas again leaves out the loose
    // line.
    EXPECT_EQ(cx.texto("caixa_vendas"),
              R"([{"numero":1,"criada_em":"2025-03-07T17:05:09.123Z","operador":"ana","vendedor":null,"total":8000,)"
              R"("pecas":1,"formas":"dinheiro","cancelada":false}])");
}
