/*
 * Plays the station's side of pairing against the server's handlers, called directly with a body,
 * a certificate fingerprint and an IP address. A start exchanges SPAKE2 messages and opens a
 * session; the confirmation carries a proof and, when right, records the station and spends the
 * code. Attempts and deadlines live in the shared EstadoServidor, whose clock the tests move by
 * hand. The greeting of an already paired station and the identifiers are covered as well.
 */
#include "app/rede/pareamento_servidor.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/formato.hpp"
#include "dados/banco.hpp"
#include "dados/rede/rede.hpp"
#include "rede/spake2.hpp"

using namespace balcora;
using namespace balcora::app;
using Json = nlohmann::json;

namespace {

const std::string IMP_SERVIDOR(64, 'a');

// The station as the server sees it from the connection: these values travel beside the JSON body,
// not in it.
struct Estacao {
    std::string impressao = std::string(64, 'b');
    std::string ip = "192.168.0.20";
};

struct PareamentoServidor : ::testing::Test {
    void SetUp() override {
        auto b = dados::abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco.emplace(std::move(*b));
        s = std::make_shared<EstadoServidor>(banco->pool, "SERVIDOR", "Loja Centro", IMP_SERVIDOR);
        // The server reads the test's agora through this function, so changing that member is
        // enough to make codes and sessions expire.
        s->agora = [this] { return agora; };
        gerar_codigo("123456");
    }
    // Puts in a fresh code with 600 seconds and 5 attempts, replacing whatever was there.
    void gerar_codigo(std::string c) {
        (void)s->codigo.com([&](std::optional<CodigoPareamento>& cel) {
            cel = CodigoPareamento{c, agora + std::chrono::seconds(600), 5};
        });
    }
    // nullopt means that there is no code at all, which differs from 0, a code still present with
    // its attempts spent.
    std::optional<std::uint32_t> tentativas() {
        return *s->codigo.com([](std::optional<CodigoPareamento>& c) {
            return c ? std::optional(c->tentativas) : std::nullopt;
        });
    }
    // Hands the SPAKE2 state back through a, because the confirmation needs it to finish the
    // exchange.
    rede::RespostaHttp iniciar(rede::Spake2& a, const Estacao& e, std::string nome = "Caixa 2") {
        a = rede::iniciar_spake2_caixa(codigo_digitado);
        Json j{{"nome_caixa", nome}, {"msg", backup::hex(a.mensagem)}};
        return atender_inicio_pareamento(*s, {j.dump(), {e.impressao, e.ip}});
    }
    // Start and confirm as a station that typed `codigo_digitado`; answers the confirmation.
    rede::RespostaHttp parear(const Estacao& e = {}) {
        rede::Spake2 a;
        auto r = iniciar(a, e);
        if (r.status != 200) return r;
        auto j = Json::parse(r.corpo);
        auto msg = rede::ler_hex(j["msg"].get<std::string>());
        // A wrong code still yields a key here, just not the server's; the mismatch shows only
        // when the proof is checked.
        auto k = rede::terminar_spake2(a, *msg);
        EXPECT_TRUE(k);
        chave = *k;
        // The proof covers the key, the role and both fingerprints, so it fits only this station,
        // this server and this direction.
        auto prova = rede::calcular_prova(*k, rede::PapelProva::caixa, IMP_SERVIDOR, e.impressao);
        Json c{{"sessao", j["sessao"]}, {"prova", backup::hex(prova)}};
        return atender_confirmacao_pareamento(*s, {c.dump(), {e.impressao, e.ip}});
    }

    std::optional<dados::Banco> banco;
    std::shared_ptr<EstadoServidor> s;
    std::chrono::steady_clock::time_point agora = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::string codigo_digitado = "123456";
    rede::Chave32 chave{};
};

const std::string PROIBIDO =
    R"({"erro":"Código de pareamento errado ou vencido. Gere um código novo no servidor."})";
const std::string ERRADO =
    R"({"erro":"Código de pareamento errado. Confira os 6 números que aparecem no servidor e digite de novo."})";

}  // namespace

TEST_F(PareamentoServidor, CodigoCertoRegistraAEstacaoEProvaOServidor) {
    Estacao e;
    auto r = parear(e);
    ASSERT_EQ(r.status, 200u) << r.corpo;
    auto j = Json::parse(r.corpo);
    EXPECT_EQ(j["nome_servidor"], "Loja Centro");
    // Looks at the raw text because the parsed Json sorts its keys and no longer shows the order
    // sent.
    EXPECT_EQ(r.corpo.find(R"({"estacao":)"), 0u);
    auto prova = rede::ler_hex(j["prova"].get<std::string>());
    EXPECT_TRUE(rede::conferir_prova(chave, rede::PapelProva::servidor, IMP_SERVIDOR, e.impressao, *prova));
    EXPECT_EQ(tentativas(), std::nullopt);  // the code is spent by the success
    auto lista = dados::com_conexao(*banco->pool, dados::listar_estacoes);
    ASSERT_TRUE(lista && lista->size() == 1);
    EXPECT_EQ((*lista)[0].nome, "Caixa 2");
    EXPECT_EQ((*lista)[0].id, j["estacao"]);
    EXPECT_EQ((*lista)[0].ultimo_ip, e.ip);
    // The same certificate again, with a new code: 409 and the code is gone.
    gerar_codigo("123456");
    // The code was right, so the refusal comes from the certificate already being registered, and
    // the code is spent all the same.
    auto de_novo = parear(e);
    EXPECT_EQ(de_novo.status, 409u);
    EXPECT_EQ(Json::parse(de_novo.corpo)["erro"], "Os dados gravados estão inválidos: esta estação já foi pareada");
    EXPECT_EQ(tentativas(), std::nullopt);
}

TEST_F(PareamentoServidor, CodigoErradoRecusadoECincoErrosGastamOCodigo) {
    codigo_digitado = "000000";
    for (int i = 1; i <= 5; ++i) {
        auto r = parear();
        EXPECT_EQ(r.status, 403u);
        // While attempts are left the same code may be typed again; the last one spent asks for a new code.
        EXPECT_EQ(r.corpo, i < 5 ? ERRADO : PROIBIDO) << i;
        // Each try costs one attempt: after the first, 5 - 1 = 4 are left. The fifth is left out
        // of this check and judged by its sentence alone.
        if (i < 5) {
            EXPECT_EQ(tentativas(), 5u - i);
        }
    }
    // The sixth start, even with the right code, finds the code spent and clears it.
    codigo_digitado = "123456";
    EXPECT_EQ(parear().status, 403u);
    EXPECT_EQ(tentativas(), std::nullopt);
}

TEST_F(PareamentoServidor, PedidosMalFormadosEPrazos) {
    rede::Spake2 a;
    // Bad names spend nothing.
    for (std::string nome : {std::string(), std::string("   "), std::string("Caixa#1"), std::string("Caixa.1"), std::string(41, 'x')})
        EXPECT_EQ(iniciar(a, {}, nome).status, 400u) << nome;
    EXPECT_EQ(tentativas(), 5u);
    std::string acentos;
    // Forty accented letters take 80 bytes in UTF-8 and are accepted, while 41 plain ones were
    // refused above: the limit counts characters, not bytes.
    for (int i = 0; i < 40; ++i) acentos += "é";
    EXPECT_EQ(iniciar(a, {}, acentos).status, 200u);
    // A message from the wrong side spends an attempt.
    auto b = rede::iniciar_spake2(rede::Lado::B, "123456");
    Json j{{"nome_caixa", "X"}, {"msg", backup::hex(b.mensagem)}};
    EXPECT_EQ(atender_inicio_pareamento(*s, {j.dump(), {}}).status, 400u);
    // From 5, the accented start took one and the message from the wrong side another, leaving 3.
    EXPECT_EQ(tentativas(), 3u);
    // Unknown keys are the frame's 422.
    EXPECT_EQ(atender_inicio_pareamento(*s, {R"({"nome_caixa":"X","msg":"","x":""})", {}}).status, 422u);
    // A confirmation 60 seconds after its start is refused; a second one finds nothing.
    auto r = iniciar(a, {});
    auto sessao = Json::parse(r.corpo)["sessao"];
    // The code was given 600 seconds and is still in time; it is the session that has reached its
    // own limit.
    agora += std::chrono::seconds(60);
    Json c{{"sessao", sessao}, {"prova", std::string(64, '0')}};
    EXPECT_EQ(atender_confirmacao_pareamento(*s, {c.dump(), {std::string(64, 'b'), ""}}).status, 403u);
    EXPECT_EQ(atender_confirmacao_pareamento(*s, {c.dump(), {std::string(64, 'b'), ""}}).status, 403u);
}

TEST_F(PareamentoServidor, OitoPendentesDaoMuitos) {
    rede::Spake2 a;
    for (int i = 0; i < 8; ++i) {
        // Every start costs an attempt, so a single code would run out after five; a new one each
        // time lets eight sessions pile up. They all come from the same station and still count
        // separately.
        gerar_codigo("123456");
        ASSERT_EQ(iniciar(a, {}).status, 200u);
    }
    gerar_codigo("123456");
    auto r = iniciar(a, {});
    EXPECT_EQ(r.status, 429u);
    // The start refused for too many pending sessions is charged as well: 5 becomes 4.
    EXPECT_EQ(tentativas(), 4u);
    // After 60 seconds the eight sessions have expired and make room, while the code still has
    // time and attempts left.
    agora += std::chrono::seconds(60);
    EXPECT_EQ(iniciar(a, {}).status, 200u);
}

TEST(UuidV7, FormaECrescente) {
    auto a = uuid_v7(), b = uuid_v7();
    ASSERT_EQ(a.size(), 36u);
    // In the 36-character form, position 14 holds the version digit and position 19 the variant,
    // which must be 8, 9, a or b.
    EXPECT_EQ(a[14], '7');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    // Compared as text: two identifiers made one right after the other must still rise, even
    // within the same millisecond.
    EXPECT_LT(a, b);
}

TEST_F(PareamentoServidor, OlaIdentificaAEstacaoPareadaERecusaAsOutras) {
    Estacao e;
    ASSERT_EQ(parear(e).status, 200);
    // The body is empty, so the station is known by its certificate fingerprint alone. The address
    // differs from the one used in pairing to show that the greeting updates it.
    auto r = atender_ola(*s, {"", {e.impressao, "10.0.0.7"}});
    ASSERT_EQ(r.status, 200);
    auto j = Json::parse(r.corpo);
    // Position 1 is right after the opening brace, so nome_servidor is the first key sent.
    EXPECT_EQ(r.corpo.find("\"nome_servidor\""), 1u);
    EXPECT_EQ(j["nome_servidor"], "Loja Centro");
    EXPECT_EQ(j["nome_caixa"], "Caixa 2");
    auto estacoes = dados::com_conexao(*banco->pool, [](const dados::Conexao& c) { return dados::listar_estacoes(c); });
    ASSERT_TRUE(estacoes && estacoes->size() == 1);
    EXPECT_EQ(j["estacao"], (*estacoes)[0].id);
    EXPECT_EQ((*estacoes)[0].ultimo_ip, "10.0.0.7");
    EXPECT_TRUE((*estacoes)[0].ultimo_contato);

    // A fingerprint that was not paired gets 401 and a sentence that tells the user to pair again.
    auto estranha = atender_ola(*s, {"", {std::string(64, 'c'), "10.0.0.8"}});
    EXPECT_EQ(estranha.status, 401u);
    EXPECT_EQ(Json::parse(estranha.corpo)["erro"],
              "Esta estação não está pareada com o servidor (ou foi removida). Faça o pareamento de novo.");
}
