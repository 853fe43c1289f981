/*
 * Drives the TLS server over real loopback sockets with a blocking client. SetUp makes both
 * identities and starts a server whose handlers report back through fixture members; a test then
 * calls conectar for the handshake and pedir for one request and its answer. Where the client must
 * misbehave, hand-written headers or sockets that never speak TLS are used instead. The grace of a
 * full server follows relogio, so a test moves that clock rather than sleeping, and uses aguardar
 * for what the server does in its own time. The last tests call ligar_servidor_tls directly to see
 * it refuse.
 */
#include "rede/servidor.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "apoio/aguardar.hpp"
#include "apoio/servidor_rede.hpp"

#include <poll.h>

#include <atomic>
#include <thread>

using namespace balcora::rede;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// How the test client presents itself.
struct Cliente {
    bool certificado = true;
    int versao = TLS1_3_VERSION;
    // ALPN wire format: one length byte, then the name, so 8 precedes the eight letters of
    // http/1.1. An empty list means that no ALPN is offered.
    std::vector<unsigned char> alpn = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
};

struct Resp {
    unsigned status = 0;
    std::string corpo;
    std::string tipo;
    std::string allow;
};

class ServidorTeste : public ::testing::Test {
protected:
    void SetUp() override {
        servidor_id = *gerar_identidade_rede("SERVIDOR");
        cliente_id = *gerar_identidade_rede("CAIXA");
        Rotas rotas;
        rotas.ola = [this](const Pedido& p) {
            // Tests read this after the answer has arrived, when the handler has already stored
            // it.
            visto = p.par;
            return resposta_json(R"({"ok":true})");
        };
        // Echoes the body, so a test can see that it reached the handler unchanged.
        rotas.parear_inicio = [](const Pedido& p) { return resposta_json(p.corpo); };
        rotas.sinc_receber = [](const Pedido& p) { return resposta_json(std::to_string(p.corpo.size())); };
        // A response returned here refuses the batch, and nullopt lets it go on. The flag is read
        // at each call, so a test can change the verdict while the server runs.
        rotas.identificar_lote = [this](const Par&) -> std::optional<RespostaHttp> {
            if (recusar_lote) return resposta_de_recusa({401, "desconhecida"});
            return std::nullopt;
        };
        Prazos prazos;
        // The clock stands still unless a test moves relogio, so however slow the machine is, no
        // connection outlives its grace by accident.
        prazos.agora = [this] { return std::chrono::steady_clock::time_point(relogio.load()); };
        servidor.emplace(servidor_id, rotas, prazos);
        ASSERT_TRUE(servidor->ligado());
    }

    using Fluxo = beast::ssl_stream<tcp::socket>;

    // Connects and shakes hands; nothing when the handshake fails.
    std::unique_ptr<Fluxo> conectar(const Cliente& c = {}) {
        // A new context for each connection lets clients with different settings coexist.
        // Replacing the old one does not break earlier streams, because each SSL object holds its
        // own reference to its SSL_CTX.
        ctx_cliente = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        SSL_CTX* s = ctx_cliente->native_handle();
        // Equal minimum and maximum pin one version, so the client cannot negotiate another.
        SSL_CTX_set_min_proto_version(s, c.versao);
        SSL_CTX_set_max_proto_version(s, c.versao);
        if (c.certificado) {
            ctx_cliente->use_certificate(asio::buffer(cliente_id.cert_der), asio::ssl::context::asn1);
            ctx_cliente->use_private_key(asio::buffer(cliente_id.chave_pkcs8), asio::ssl::context::asn1);
        }
        if (!c.alpn.empty()) SSL_CTX_set_alpn_protos(s, c.alpn.data(), static_cast<unsigned>(c.alpn.size()));
        auto f = std::make_unique<Fluxo>(io_cliente, *ctx_cliente);
        // A failed TCP connection throws here; the null result is kept for a failed handshake.
        f->next_layer().connect({asio::ip::make_address("127.0.0.1"), (*servidor)->porta()});
        boost::system::error_code ec;
        f->handshake(asio::ssl::stream_base::client, ec);
        if (ec) return nullptr;
        // TLS 1.3 sends the server's verdict on the client certificate after
        // the client's Finished: a refused client learns it at its first read.
        return f;
    }

    // Gives nullopt when the write or the read fails, so a connection closed by the server and a
    // certificate refused after the handshake look the same to the caller. A null protocolo leaves
    // the version header out.
    std::optional<Resp> pedir(Fluxo& f, http::verb metodo, std::string alvo, std::optional<std::string> protocolo = "1",
                              std::string corpo = {}, std::string tipo = "application/json") {
        http::request<http::string_body> req{metodo, alvo, 11};
        req.set(http::field::host, "servidor.balcora.local");
        if (protocolo) req.set("x-pm-protocolo", *protocolo);
        if (!corpo.empty() || metodo == http::verb::post) {
            req.set(http::field::content_type, tipo);
            req.body() = corpo;
        }
        req.prepare_payload();
        boost::system::error_code ec;
        http::write(f, req, ec);
        if (ec) return std::nullopt;
        // The buffer dies with the call, along with any bytes read past the answer. That works on
        // a kept-alive connection because the next request is not sent until this answer has been
        // read.
        beast::flat_buffer buf;
        http::response_parser<http::string_body> p;
        // An answer to HEAD may declare the length of a body that never follows; without the skip,
        // the parser would wait for it.
        if (metodo == http::verb::head) p.skip(true);
        http::read(f, buf, p, ec);
        if (ec) return std::nullopt;
        auto& r = p.get();
        return Resp{r.result_int(), r.body(), std::string(r[http::field::content_type]),
                    std::string(r[http::field::allow])};
    }

    asio::io_context io_cliente;
    IdentidadeRede servidor_id, cliente_id;
    std::optional<balcora::teste::ServidorDeTeste> servidor;
    std::unique_ptr<asio::ssl::context> ctx_cliente;
    Par visto;
    std::atomic<bool> recusar_lote{false};
    // The server's clock, moved only by the test.
    std::atomic<std::chrono::steady_clock::duration> relogio{std::chrono::hours(1)};
};

const std::string VERSAO = R"({"erro":"Servidor e estação estão em versões diferentes do sistema. Atualize os dois."})";

}  // namespace

TEST_F(ServidorTeste, OlaComCertificadoIdentificaOPar) {
    auto f = conectar();
    ASSERT_TRUE(f);
    // The query string takes no part in choosing the route.
    auto r = pedir(*f, http::verb::get, "/v1/ola?x=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200u);
    EXPECT_EQ(r->tipo, "application/json");
    EXPECT_EQ(r->corpo, R"({"ok":true})");
    EXPECT_EQ(visto.impressao, impressao(cliente_id.cert_der));
    EXPECT_EQ(visto.ip, "127.0.0.1");
    // Keep-alive: a second request on the same connection; HEAD has no body.
    auto h = pedir(*f, http::verb::head, "/v1/ola");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status, 200u);
    EXPECT_EQ(h->corpo, "");
}

TEST_F(ServidorTeste, ApertosRecusados) {
    struct Caso {
        const char* nome;
        Cliente c;
    };
    // A refusal may show in either of two places. The client can see the handshake fail, or finish
    // it and find the connection useless at its first request, as happens with TLS 1.3 when the
    // server rejects the client afterwards. Both count as refused.
    for (auto& [nome, c] : {Caso{"TLS 1.2", Cliente{true, TLS1_2_VERSION, {8, 'h', 't', 't', 'p', '/', '1', '.', '1'}}},
                            Caso{"sem certificado", Cliente{false}}, Caso{"só h2", Cliente{true, TLS1_3_VERSION, {2, 'h', '2'}}}}) {
        auto f = conectar(c);
        if (!f) continue;  // refused in the handshake
        EXPECT_FALSE(pedir(*f, http::verb::get, "/v1/ola")) << nome;
    }
    // No ALPN offered at all is served.
    auto f = conectar(Cliente{true, TLS1_3_VERSION, {}});
    ASSERT_TRUE(f);
    EXPECT_EQ(pedir(*f, http::verb::get, "/v1/ola")->status, 200u);
}

TEST_F(ServidorTeste, ProtocoloRotasEMetodos) {
    auto f = conectar();
    ASSERT_TRUE(f);
    struct Caso {
        http::verb metodo;
        std::string alvo;
        std::optional<std::string> protocolo;
        unsigned status;
        std::string corpo;
        std::string allow;
    };
    // The rows fix the order of the checks: /nada without a version gets 426, and gets 404 once
    // the version is accepted. A trailing slash makes another path. All rows share one connection,
    // so these refusals must leave it open.
    for (const auto& c : std::vector<Caso>{
             {http::verb::get, "/v1/ola", std::nullopt, 426, VERSAO, ""},
             {http::verb::get, "/v1/ola", "2", 426, VERSAO, ""},
             {http::verb::get, "/nada", std::nullopt, 426, VERSAO, ""},
             {http::verb::get, "/nada", "+1", 404, "", ""},
             {http::verb::get, "/v1/ola/", "1", 404, "", ""},
             {http::verb::get, "/v1/parear/inicio", "1", 405, "", "POST"},
             {http::verb::post, "/v1/ola", "01", 405, "", "GET,HEAD"},
         }) {
        auto r = pedir(*f, c.metodo, c.alvo, c.protocolo);
        ASSERT_TRUE(r) << c.alvo;
        EXPECT_EQ(r->status, c.status) << c.alvo;
        EXPECT_EQ(r->corpo, c.corpo) << c.alvo;
        EXPECT_EQ(r->allow, c.allow) << c.alvo;
    }
    // A refusal before the body is read closes the connection: each on a fresh one.
    auto nova = [&](std::string corpo, std::string tipo) {
        auto g = conectar();
        EXPECT_TRUE(g);
        auto r = pedir(*g, http::verb::post, "/v1/parear/inicio", "1", std::move(corpo), std::move(tipo));
        EXPECT_TRUE(r);
        // Without an answer the status stays 0, which fails the comparisons below instead of
        // throwing.
        return r.value_or(Resp{});
    };
    auto texto = nova("{}", "text/plain");
    EXPECT_EQ(texto.status, 415u);
    EXPECT_EQ(texto.corpo, "Expected request with `Content-Type: application/json`");
    EXPECT_EQ(texto.tipo, "text/plain; charset=utf-8");
    // The content type is right here, so the 400 comes from the broken JSON.
    EXPECT_EQ(nova("{x", "application/json").status, 400u);
    auto ok = nova(R"({"a":1})", "application/vnd.x+json");
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(ok.corpo, R"({"a":1})");
    // A declared length above the limit is refused before any body is sent.
    auto g = conectar();
    ASSERT_TRUE(g);
    // Written by hand because pedir computes the length from the real body. No body follows this
    // header, so the answer has to come from the declared length alone; a server waiting for the
    // bytes would leave the read below blocked.
    std::string cabeca = "POST /v1/parear/inicio HTTP/1.1\r\nhost: x\r\nx-pm-protocolo: 1\r\n"
                         "content-type: application/json\r\ncontent-length: " +
                         std::to_string(LIMITE_CORPO_PAREAMENTO + 1) + "\r\n\r\n";
    asio::write(*g, asio::buffer(cabeca));
    beast::flat_buffer buf;
    http::response<http::string_body> grande;
    http::read(*g, buf, grande);
    EXPECT_EQ(grande.result_int(), 413u);
    EXPECT_EQ(grande.body(), "Failed to buffer the request body: length limit exceeded");
}

// The same oversized header gets 413 while identificar_lote lets it through and 401 once it
// refuses, so identification decides before size does. A stranger therefore does not learn that
// the batch was too large.
TEST_F(ServidorTeste, LoteGrandeDeQuemNaoFoiReconhecidoTemSoARecusaDaIdentificacao) {
    auto grande = [&] {
        auto g = conectar();
        EXPECT_TRUE(g);
        std::string cabeca = "POST /v1/sinc/receber HTTP/1.1\r\nhost: x\r\nx-pm-protocolo: 1\r\n"
                             "content-length: " + std::to_string(LIMITE_CORPO_SINC + 1) + "\r\n\r\n";
        asio::write(*g, asio::buffer(cabeca));
        beast::flat_buffer buf;
        http::response<http::string_body> r;
        http::read(*g, buf, r);
        return std::pair{r.result_int(), r.body()};
    };
    EXPECT_EQ(grande(), (std::pair<unsigned, std::string>{413, R"({"erro":"lote grande demais"})"}));
    recusar_lote = true;
    EXPECT_EQ(grande(), (std::pair<unsigned, std::string>{401, R"({"erro":"desconhecida"})"}));
}

TEST_F(ServidorTeste, ParadoFechaAPortaNaHoraELigaDeNovo) {
    auto porta = (*servidor)->porta();
    auto f = conectar();
    ASSERT_TRUE(f);
    ASSERT_EQ(pedir(*f, http::verb::get, "/v1/ola")->status, 200u);
    (*servidor)->parar();
    // The live connection ends, and the same port binds again at once.
    EXPECT_FALSE(pedir(*f, http::verb::get, "/v1/ola"));
    Rotas rotas;
    asio::io_context outro;
    // The test never runs outro, so this checks that the port can be bound, not that connections
    // are served on it.
    auto de_novo = ligar_servidor_tls(outro.get_executor(), porta, servidor_id, rotas);
    ASSERT_TRUE(de_novo);
    EXPECT_EQ((*de_novo)->porta(), porta);
}

// Idle connections from other addresses fill the probation. A newcomer from
// an address that holds fewer takes the place of the oldest one of the
// address that holds the most; one that would even nothing is refused. A
// connection answered on a station's route is out of probation and never
// gives its place.
TEST_F(ServidorTeste, CheioDaOLugarDoEnderecoQueMaisTemEGuardaAEstacao) {
    // This request must come before the crowd: its answer takes the connection out of probation,
    // which is why the count expected below is one above the limit.
    auto estacao = conectar();
    ASSERT_TRUE(estacao);
    ASSERT_EQ(pedir(*estacao, http::verb::get, "/v1/ola")->status, 200u);
    auto ociosa = [&](int ultimo) {
        tcp::socket s(io_cliente);
        s.open(tcp::v4());
        s.bind({asio::ip::make_address("127.0.0." + std::to_string(ultimo)), 0});
        s.connect({asio::ip::make_address("127.0.0.1"), (*servidor)->porta()});
        return s;
    };
    std::vector<tcp::socket> ociosas;
    for (std::size_t i = 0; i < LIMITE_EM_PROVA; ++i)
        ociosas.push_back(ociosa(static_cast<int>(2 + i / LIMITE_CONEXOES_POR_ENDERECO)));
    // connect returns once the kernel has completed the connection, perhaps before the server has
    // accepted it, so the count is awaited before going on.
    ASSERT_TRUE(balcora::teste::aguardar([&] { return (*servidor)->conexoes() == 1 + LIMITE_EM_PROVA; }));
    // These sockets have sent nothing, so the server has no TLS reply to give them; becoming
    // readable means the end of the connection or an error. The zero timeout makes this a glance,
    // not a wait.
    auto fechada = [](tcp::socket& s) {
        pollfd p{s.native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    // Holding none, the newcomer gets in at once, though every idle one is
    // within its grace; it stays on probation until it asks.
    auto nova = conectar();
    ASSERT_TRUE(nova);
    EXPECT_TRUE(balcora::teste::aguardar([&] { return fechada(ociosas[0]); }));
    // Its address now holds seven: a newcomer from it evens nothing and is refused, past the grace too.
    relogio = relogio.load() + Prazos{}.folga_cheio;
    // Taking a place from an address with eight would leave that one with seven and this one with
    // eight: the counts swap and nothing gets more even.
    auto recusada = ociosa(2);
    EXPECT_TRUE(balcora::teste::aguardar([&] { return fechada(recusada); }));
    // Now the oldest of its address, it would have been the one to go had the refused newcomer
    // been given a place.
    EXPECT_FALSE(fechada(ociosas[1]));
    EXPECT_EQ(pedir(*nova, http::verb::get, "/v1/ola")->status, 200u);
    EXPECT_EQ(pedir(*estacao, http::verb::get, "/v1/ola")->status, 200u);
}

// One idle connection from each of as many addresses as the probation holds:
// no newcomer evens anything, so one from an address holding none waits for
// the oldest to pass its grace, and one from an address holding one is refused.
TEST_F(ServidorTeste, CheioComUmPorEnderecoDaOLugarDaMaisAntigaDepoisDaFolga) {
    auto ociosa = [&](const std::string& origem) {
        tcp::socket s(io_cliente);
        s.open(tcp::v4());
        s.bind({asio::ip::make_address(origem), 0});
        s.connect({asio::ip::make_address("127.0.0.1"), (*servidor)->porta()});
        return s;
    };
    std::vector<tcp::socket> ociosas;
    for (std::size_t i = 0; i < LIMITE_EM_PROVA; ++i)
        ociosas.push_back(ociosa("127.0." + std::to_string(10 + i / 200) + "." + std::to_string(1 + i % 200)));
    ASSERT_TRUE(balcora::teste::aguardar([&] { return (*servidor)->conexoes() == LIMITE_EM_PROVA; }));
    auto fechada = [](tcp::socket& s) {
        pollfd p{s.native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    EXPECT_EQ(conectar(), nullptr);
    relogio = relogio.load() + Prazos{}.folga_cheio;
    // The address of ociosas[1]: the grace is over for all of them now, but an address that
    // already holds one still gets no second place.
    auto de_quem_ja_tem = ociosa("127.0.10.2");
    EXPECT_TRUE(balcora::teste::aguardar([&] { return fechada(de_quem_ja_tem); }));
    auto nova = conectar();
    ASSERT_TRUE(nova);
    EXPECT_EQ(pedir(*nova, http::verb::get, "/v1/ola")->status, 200u);
    EXPECT_TRUE(balcora::teste::aguardar([&] { return fechada(ociosas[0]); }));
    // One newcomer costs one place: the next oldest stays, though its grace has passed too.
    EXPECT_FALSE(fechada(ociosas[1]));
}

TEST(ServidorTls, ChaveQueNaoConfereRecusaALigacao) {
    asio::io_context io;
    auto a = *gerar_identidade_rede("A");
    auto b = *gerar_identidade_rede("B");
    // The certificate of one identity with the key of another is refused when the server is
    // started, before any client connects.
    auto r = ligar_servidor_tls(io.get_executor(), 0, {a.cert_der, b.chave_pkcs8}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ErroRede::Tipo::Identidade);
}

TEST(ServidorTls, PortaOcupada) {
    asio::io_context io;
    // The acceptor listens on all addresses of a free port and lives through the call below, so
    // the second bind is sure to meet a port in use.
    tcp::acceptor ocupante(io, {asio::ip::address_v4::any(), 0}, /*reuse_addr=*/false);
    auto id = *gerar_identidade_rede("A");
    auto r = ligar_servidor_tls(io.get_executor(), ocupante.local_endpoint().port(), id, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(mensagem(r.error()), "Não foi possível ligar o servidor da loja nesta porta (ela pode estar em uso).");
}
