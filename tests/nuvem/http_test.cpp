// The HTTP client and the answer readers against the cloud stand-in.
#include <gtest/gtest.h>

#include "apoio/nuvem_ficticia.hpp"
#include "nuvem/respostas.hpp"

using namespace balcora::nuvem;
using balcora::teste::NuvemFicticia;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture for each test, so the list of received requests starts empty and
// no configured failure carries over from another test.
class Http : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(nuvem.pronta()); }
    // The apikey header goes first, and a test below relies on that position to blank it.
    PedidoHttp funcao(const std::string& nome, const std::string& corpo = "{}") {
        PedidoHttp p;
        p.metodo = "POST";
        p.url = nuvem.base() + "/functions/v1/" + nome;
        p.cabecalhos = {{"apikey", nuvem.apikey()}, {"content-type", "application/json"}};
        p.corpo = corpo;
        return p;
    }
    NuvemFicticia nuvem{true};
    // The 2000 ms total must stay under the 4000 ms delay used below, or the slow answer would
    // arrive in time and that case would stop testing the timeout.
    std::shared_ptr<ClienteHttp> http = criar_cliente_http({.total = std::chrono::milliseconds(2000), .agente = "Balcora/1.2.1", .autoridade = {}});
};

}  // namespace

TEST_F(Http, CabecalhosQueInjetariamNaoSaem) {
    // The explicit length 3 keeps the NUL inside the string; built from the literal alone, it
    // would end at "a" and hold nothing forbidden.
    for (std::string ruim : {std::string("a\r\nx-injetado: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
        auto p = funcao("backup-listar");
        p.cabecalhos.emplace_back("authorization", "Bearer " + ruim);
        EXPECT_EQ(http->enviar(p).error(), FalhaHttp::SemConexao);
    }
    // An error alone could also come from a failed exchange. The empty list shows that the client
    // refused these headers before sending anything.
    EXPECT_TRUE(nuvem.pedidos().empty());
    // An empty value still goes, as an empty header; the agent goes on every request.
    auto p = funcao("backup-listar");
    // Index 0 is the apikey, as funcao puts it first.
    p.cabecalhos[0].second = "";
    ASSERT_TRUE(http->enviar(p));
    auto recebido = nuvem.pedidos().back()["cabecalhos"];
    EXPECT_EQ(recebido["apikey"], "");
    EXPECT_EQ(recebido["user-agent"], "Balcora/1.2.1");
}

TEST_F(Http, RespostasDaNuvemViramSuasFrases) {
    const std::string longa(500, 'x');
    // Each row pairs a failure to provoke with the sentence the user gets. The cloud's own message
    // wins if it is not empty, cut to 300 characters; an error status without one gets the
    // standard refusal. A 200 whose body is empty or broken JSON is an unexpected answer, while a
    // dropped connection and a timeout share one sentence.
    struct Caso {
        json falha;
        std::string frase;
    } casos[] = {
        {{{"status", 500}, {"corpo", {{"mensagem", "Serviço em manutenção."}, {"erro", "manut"}}}}, "Serviço em manutenção."},
        {{{"status", 500}, {"corpo", {{"mensagem", ""}}}}, std::string(FRASE_RECUSA_PADRAO)},
        {{{"status", 403}, {"corpo_bruto", "<html>"}}, std::string(FRASE_RECUSA_PADRAO)},
        {{{"status", 400}, {"corpo", {{"mensagem", longa}}}}, std::string(300, 'x')},
        {{{"status", 200}, {"corpo_bruto", ""}}, std::string(FRASE_RESPOSTA_INESPERADA)},
        {{{"status", 200}, {"corpo_bruto", "{\"a\":"}}, std::string(FRASE_RESPOSTA_INESPERADA)},
        {{{"derrubar", true}}, std::string(FRASE_SEM_CONEXAO)},
        {{{"atraso_ms", 4000}}, std::string(FRASE_SEM_CONEXAO)},
    };
    for (const auto& c : casos) {
        // The failure is set again before every request, since all the rows use the same path.
        nuvem.falha("/functions/v1/backup-listar", c.falha);
        auto r = ler_resposta_nuvem(http->enviar(funcao("backup-listar")));
        ASSERT_FALSE(r) << c.falha.dump();
        EXPECT_EQ(mensagem_erro_nuvem(r.error()), c.frase) << c.falha.dump();
    }
    nuvem.falha("/functions/v1/backup-listar", {{"status", 429}, {"corpo", {{"erro", "limite"}}}});
    auto r = ler_resposta_nuvem(http->enviar(funcao("backup-listar")));
    // std::get throws if the error is of another kind, so this also checks that a 429 is read as a
    // refusal, with its status and code kept for the caller.
    const auto& recusa = std::get<Recusa>(r.error());
    EXPECT_EQ(recusa.status, 429);
    EXPECT_EQ(recusa.erro, "limite");
}

TEST_F(Http, LimiteDoCorpoEHttpsComAutoridadePropria) {
    nuvem.configurar({{"pacote_b64", "QUJDREVGR0g="}});  // 8 bytes
    PedidoHttp p;
    p.url = nuvem.base() + "/pacotes/x";
    // The limit is inclusive: 8 bytes exceed 7 but fit in 8.
    p.limite = 7;
    EXPECT_EQ(http->enviar(p).error(), FalhaHttp::Excedeu);
    p.limite = 8;
    EXPECT_EQ(http->enviar(p)->corpo, "ABCDEFGH");
    // HTTPS only when asked, and only with the certificate trusted.
    p.so_https = true;
    // The address is still plain http, so the same request that just worked now fails.
    EXPECT_EQ(http->enviar(p).error(), FalhaHttp::SemConexao);
    p.url = nuvem.base_https() + "/pacotes/x";
    EXPECT_EQ(http->enviar(p).error(), FalhaHttp::SemConexao);
    auto confiante = criar_cliente_http({.agente = "t", .autoridade = nuvem.autoridade()});
    EXPECT_EQ(confiante->enviar(p)->corpo, "ABCDEFGH");
}

TEST(RespostaAuth, SessaoDaResposta) {
    // The status is fixed at 200, so only the shape of the body decides the outcome.
    auto auth = [](json corpo) { return ler_resposta_auth(RespostaHttp{200, corpo.dump()}); };
    const std::int64_t agora = 1'700'000'000;
    // With both present, the absolute expires_at wins: 5, not agora + 9.
    auto ambos = auth({{"access_token", "a"}, {"refresh_token", "r"}, {"expires_at", 5}, {"expires_in", 9}});
    EXPECT_EQ(sessao_da_resposta(*ambos, std::nullopt, agora).expira_em, 5);
    // A null expires_at counts as absent. With no expires_in either, the session gets one hour:
    // 1700000000 + 3600 = 1700003600.
    auto nenhum = auth({{"access_token", "a"}, {"refresh_token", "r"}, {"expires_at", nullptr}});
    EXPECT_EQ(sessao_da_resposta(*nenhum, std::nullopt, agora).expira_em, agora + 3600);
    // Both tokens must be strings, and expires_in must be written as an integer: 1e3 is a whole
    // number but is dumped as 1000.0, so it is refused like 1.5.
    for (json ruim : {json{{"access_token", "a"}}, json{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 1.5}},
                      json{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 1e3}},
                      json{{"access_token", 1}, {"refresh_token", "r"}}, json::array()})
        EXPECT_FALSE(auth(ruim)) << ruim.dump();

    // The last two fields are the account as displayed and the same mobile in normalized form.
    const Sessao anterior{"x", "y", 1, "(21) 99999-8888", "+5521999998888"};
    struct Caso {
        json user;
        std::optional<Sessao> anterior;
        std::optional<std::string> celular;
        std::string conta;
    } casos[] = {
        {{{"phone", "5511987654321"}, {"email", "dono@loja.com"}}, anterior, "+5511987654321", "(11) 98765-4321"},
        {{{"phone", "1133334444"}, {"email", "dono@loja.com"}}, anterior, "+5521999998888", "(21) 99999-8888"},
        {{{"phone", "1133334444"}, {"email", "dono@loja.com"}}, std::nullopt, std::nullopt, "dono@loja.com"},
        {nullptr, std::nullopt, std::nullopt, ""},
    };
    // A valid mobile in the answer replaces the previous one and also names the account.
    // 1133334444 has ten digits and is not a mobile, so the previous session's pair is kept, ahead
    // of the e-mail. The e-mail names the account only when there is no previous session, and a
    // null user without one leaves the account empty.
    for (const auto& c : casos) {
        auto r = auth({{"access_token", "a"}, {"refresh_token", "r"}, {"user", c.user}});
        ASSERT_TRUE(r) << c.user.dump();
        auto s = sessao_da_resposta(*r, c.anterior, agora);
        EXPECT_EQ(s.celular, c.celular) << c.user.dump();
        EXPECT_EQ(s.conta, c.conta) << c.user.dump();
    }
}

TEST(RespostaAuth, SessaoGuardadaIdaEVolta) {
    Sessao s{"a", "r", -5, "", std::nullopt};
    // The exact text is compared, so key order is part of the stored form, and a missing mobile is
    // written as null, not left out.
    EXPECT_EQ(escrever_sessao(s), R"({"access":"a","refresh":"r","expira_em":-5,"conta":"","celular":null})");
    EXPECT_EQ(ler_sessao(escrever_sessao(s)), s);
    // Reading is strict: nothing may follow the object, the celular key must be there even when
    // null, and the expiry must be an integer.
    for (std::string ruim : {escrever_sessao(s) + "x", std::string(R"({"access":"a","refresh":"r","expira_em":1,"conta":""})"),
                             std::string(R"({"access":"a","refresh":"r","expira_em":1.5,"conta":"","celular":null})")})
        EXPECT_FALSE(ler_sessao(ruim)) << ruim;
}
