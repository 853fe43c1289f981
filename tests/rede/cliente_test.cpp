/*
 * Exercises the station's blocking HTTPS request against a server on the loopback address, and the
 * mapping of refusals to ErroRede. The fixture makes an identity for each side and starts the
 * server with canned routes; pedir then builds a client configuration, keeps its vista and sends
 * one request. The tests vary the pin, the answer's size, the address and the deadlines. The last
 * one replaces the server with a hand-written TLS peer that stalls in the middle of a body.
 */
#include "rede/cliente.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>

#include <thread>

#include "apoio/ouvinte_tcp.hpp"
#include "apoio/servidor_rede.hpp"
#include "rede/servidor.hpp"

using namespace balcora::rede;
namespace asio = boost::asio;
using Tipo = ErroRede::Tipo;
using std::chrono::milliseconds;

namespace {

struct Cliente : ::testing::Test {
    void SetUp() override {
        servidor_id = *gerar_identidade_rede("SERVIDOR");
        estacao_id = *gerar_identidade_rede("CAIXA");
        Rotas rotas;
        rotas.identificar_lote = [](const Par&) -> std::optional<RespostaHttp> { return std::nullopt; };
        // Reads the fixture's resposta on every request, so a test changes the answer by assigning
        // it between two calls to pedir.
        rotas.sinc_receber = [this](const Pedido& p) { return resposta; };
        rotas.sinc_enviar = [](const Pedido& p) {
            return resposta_de_recusa({401, "não"});  // any refusal the station reads by its status
        };
        servidor.emplace(servidor_id, rotas);
        ASSERT_TRUE(servidor->ligado());
    }
    std::string local(std::uint16_t porta) { return "127.0.0.1:" + std::to_string(porta); }
    // Without a pino, whichever certificate the server shows is accepted; an empty endereco means
    // the fixture's own server.
    std::expected<std::string, ErroRede> pedir(std::optional<std::string> pino, std::string endereco = {},
                                               std::string caminho = "/v1/sinc/receber", PrazosCliente prazos = {}) {
        auto config = config_tls_cliente(estacao_id, std::move(pino));
        EXPECT_TRUE(config);
        // Kept before the request goes out, so a test can read the fingerprint even when the
        // connection is refused.
        vista = config->vista;
        if (endereco.empty()) endereco = local((*servidor)->porta());
        return requisicao_servidor_bloqueante(endereco, *config, caminho, "{}", prazos);
    }

    IdentidadeRede servidor_id, estacao_id;
    std::optional<balcora::teste::ServidorDeTeste> servidor;
    RespostaHttp resposta = resposta_json("{\"ok\":1}");
    std::shared_ptr<Vista> vista;
};

}  // namespace

TEST(ErroDeRecusa, StatusEBody) {
    const std::string longo(250, 'x');
    std::string acentos;
    // Each é takes two bytes in UTF-8, so the 500 bytes built here are expected back as 400: the
    // cut is at 200 characters, not 200 bytes, and never splits one.
    for (int i = 0; i < 250; ++i) acentos += "é";
    // A 403 is CodigoErrado only with the exact wrong-code sentence; other bodies give
    // CodigoRecusado. For the statuses that end in Recusado, the text is kept only when the body
    // is an object whose single key is a string erro: an extra key, a repeated key, a number or
    // plain text leaves it empty.
    struct Caso {
        unsigned status;
        std::string corpo;
        ErroRede esperado;
    } casos[] = {
        {401, R"({"erro":"x"})", erro_rede(Tipo::NaoPareada)},
        {403, R"({"erro":"x"})", erro_rede(Tipo::CodigoRecusado)},
        {403, R"({"erro":"Código de pareamento errado. Confira os 6 números que aparecem no servidor e digite de novo."})",
         erro_rede(Tipo::CodigoErrado)},
        {403, "", erro_rede(Tipo::CodigoRecusado)},
        {426, "", erro_rede(Tipo::VersaoDiferente)},
        {429, R"({"erro":"x"})", {Tipo::Recusado, "x"}},
        {500, R"({"erro":")" + longo + "\"}", {Tipo::Recusado, std::string(200, 'x')}},
        {500, R"({"erro":")" + acentos + "\"}", {Tipo::Recusado, acentos.substr(0, 400)}},
        {409, R"({"erro":"x","outra":1})", {Tipo::Recusado, ""}},
        {409, R"({"erro":"x","erro":"y"})", {Tipo::Recusado, ""}},
        {409, R"({"erro":5})", {Tipo::Recusado, ""}},
        {409, "texto", {Tipo::Recusado, ""}},
        {404, "", {Tipo::Recusado, ""}},
    };
    for (const auto& c : casos) EXPECT_EQ(erro_de_recusa(c.status, c.corpo), c.esperado) << c.status << c.corpo;
}

TEST_F(Cliente, PinoAceitaSoOServidorPareadoEVistaGuardaOQueFoiVisto) {
    const auto real = impressao(servidor_id.cert_der);
    EXPECT_EQ(pedir(std::nullopt), "{\"ok\":1}");
    EXPECT_EQ(vista->ler(), real);
    EXPECT_EQ(pedir(real), "{\"ok\":1}");
    // Upper case never matches; another certificate is refused before any request.
    std::string maiusculas = real;
    // The cast matters because toupper is undefined for negative char values.
    for (auto& c : maiusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(pedir(maiusculas).error(), erro_rede(Tipo::ServidorTrocado));
    // The pin mismatch still records what the server showed, so the caller can tell which
    // certificate was refused.
    EXPECT_EQ(vista->ler(), real);
    // Refusals come back as the station's sentences.
    EXPECT_EQ(pedir(real, {}, "/v1/sinc/enviar").error(), erro_rede(Tipo::NaoPareada));
    EXPECT_EQ(pedir(real, {}, "/v1/nada").error(), (ErroRede{Tipo::Recusado, ""}));
}

TEST_F(Cliente, RespostaAteOLimiteDeTamanho) {
    resposta = resposta_json(std::string(LIMITE_RESPOSTA, 'a'));
    auto r = pedir(std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), LIMITE_RESPOSTA);
    // One byte over the limit is RespostaInvalida even with status 500, which would otherwise be
    // read as Recusado: size is judged before status.
    resposta = {500, "application/json", std::string(LIMITE_RESPOSTA + 1, 'a'), {}};
    EXPECT_EQ(pedir(std::nullopt).error(), erro_rede(Tipo::RespostaInvalida));
}

TEST_F(Cliente, EnderecosEServidoresQueNaoRespondem) {
    EXPECT_EQ(pedir(std::nullopt, "[::1]:" + std::to_string((*servidor)->porta())).error(),
              erro_rede(Tipo::EnderecoInvalido));
    EXPECT_EQ(pedir(std::nullopt, "127.0.0.1").error(), erro_rede(Tipo::EnderecoInvalido));
    // The .invalid domain is reserved and never resolves, so a failed lookup counts as
    // SemResposta, not as a malformed address.
    EXPECT_EQ(pedir(std::nullopt, "nao-existe.invalid:47800").error(), erro_rede(Tipo::SemResposta));
    // A name resolves (to IPv4) before connecting.
    EXPECT_EQ(pedir(std::nullopt, "localhost:" + std::to_string((*servidor)->porta())), "{\"ok\":1}");
    const auto fechada = balcora::teste::porta_livre();
    EXPECT_EQ(pedir(std::nullopt, local(fechada)).error(), erro_rede(Tipo::SemResposta));
    // Accepted but never answered: the handshake's own limit.
    balcora::teste::OuvinteTcp mudo(false);
    PrazosCliente curtos{milliseconds(500), milliseconds(100), milliseconds(100), milliseconds(100)};
    EXPECT_EQ(pedir(std::nullopt, local(mudo.porta()), "/v1/sinc/receber", curtos).error(),
              erro_rede(Tipo::SemResposta));
}

TEST_F(Cliente, CorpoQueParaNoMeioTemPrazo) {
    // A server that sends the head of its answer and then nothing more.
    asio::io_context io_falso;
    asio::ssl::context ctx(asio::ssl::context::tls_server);
    ctx.use_certificate(asio::buffer(servidor_id.cert_der), asio::ssl::context::asn1);
    ctx.use_private_key(asio::buffer(servidor_id.chave_pkcs8), asio::ssl::context::asn1);
    ctx.set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
    // Requires a client certificate but accepts whichever one comes, so the station's needs no
    // known issuer here.
    ctx.set_verify_callback([](bool, asio::ssl::verify_context&) { return true; });
    // Port 0 lets the system choose a free one. The acceptor already listens before the thread
    // starts, so the client cannot connect too early.
    asio::ip::tcp::acceptor aceitador(io_falso, {asio::ip::make_address("127.0.0.1"), 0});
    const auto porta = aceitador.local_endpoint().port();
    std::thread falso([&] {
        asio::ssl::stream<asio::ip::tcp::socket> f(io_falso, ctx);
        aceitador.accept(f.next_layer());
        boost::system::error_code ec;
        // The error_code overloads matter on this thread: an exception leaving it would end the
        // test program.
        f.handshake(asio::ssl::stream_base::server, ec);
        char buf[4096];
        (void)f.read_some(asio::buffer(buf), ec);
        // The head promises 100 bytes and only 3 follow, so the client waits for the other 97
        // until its corpo limit of 200 ms runs out. With the head already received, that is
        // RespostaInvalida rather than SemResposta.
        asio::write(f, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc")), ec);
        (void)f.read_some(asio::buffer(buf), ec);  // until the client gives up
    });
    PrazosCliente curtos;
    curtos.corpo = milliseconds(200);
    EXPECT_EQ(pedir(std::nullopt, local(porta), "/v1/sinc/receber", curtos).error(),
              erro_rede(Tipo::RespostaInvalida));
    // The client's disconnect ends the thread's last read. Joining here keeps io_falso, ctx and
    // aceitador alive until the thread is done with them.
    falso.join();
}
