// The store server flooded with idle connections from 64 addresses, eight
// each, every one opened again as soon as the server drops it (connections
// that never start a handshake, or that finish it with a certificate of no
// station and ask nothing), inside a network namespace of the test's own: a
// paired station's requests and a new station's pairing still get their
// answers, each on a connection of its own.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apoio/aguardar.hpp"
#include "apoio/namespace_privado.hpp"
#include "apoio/servidor_rede.hpp"

using namespace balcora;
using namespace balcora::rede;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr int ENDERECOS = 64;
constexpr int PEDIDOS = 12;

// Idle connections, each opened again from its address as soon as the
// server drops it; with `certificado`, each finishes a handshake with it first.
class Inundacao {
public:
    // Everything the coroutines read (`ctx_`, `tls_`) is set before the thread starts, so those
    // fields need no lock. The certificate is only read in here: a null pointer leaves `tls_`
    // false and the connections never start a handshake.
    Inundacao(std::uint16_t porta, const IdentidadeRede* certificado) {
        if (certificado) {
            SSL_CTX_set_min_proto_version(ctx_.native_handle(), TLS1_3_VERSION);
            ctx_.use_certificate(asio::buffer(certificado->cert_der), asio::ssl::context::asn1);
            ctx_.use_private_key(asio::buffer(certificado->chave_pkcs8), asio::ssl::context::asn1);
            tls_ = true;
        }
        for (int e = 0; e < ENDERECOS; ++e)
            for (std::size_t i = 0; i < LIMITE_CONEXOES_POR_ENDERECO; ++i)
                asio::co_spawn(io_, ociosa("127.0.1." + std::to_string(e + 1), porta), asio::detached);
        // The coroutines are only queued until `run` begins. As each of them loops forever, `run`
        // comes back only through `stop`.
        fio_ = std::thread([this] { io_.run(); });
    }
    // `stop` abandons the suspended coroutines, and the join has to come before the members go:
    // the thread is still using them, and destroying a joinable `std::thread` ends the process.
    ~Inundacao() {
        io_.stop();
        fio_.join();
    }
    std::size_t reabertas() const { return reabertas_.load(); }

private:
    // `origem` is taken by value because the coroutine outlives the temporary string built in the
    // constructor's loop; a reference would dangle at the first suspension.
    asio::awaitable<void> ociosa(std::string origem, std::uint16_t porta) {
        for (;;) {
            // A new stream on every round, because a TLS session that has ended cannot be started
            // over. Leaving the round destroys it and closes the socket, which frees the slot for
            // the next one.
            boost::beast::ssl_stream<tcp::socket> f(io_, ctx_);
            auto& s = f.next_layer();
            boost::system::error_code ec;
            s.open(tcp::v4(), ec);
            // Port 0 lets the kernel choose the local port; only the address matters, since that
            // is what the server counts connections by.
            s.bind({asio::ip::make_address(origem), 0}, ec);
            co_await s.async_connect({asio::ip::make_address("127.0.0.1"), porta},
                                     asio::redirect_error(asio::use_awaitable, ec));
            if (!ec && tls_)
                co_await f.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
            // Until the server drops it (through the TLS layer: its session tickets are no answer).
            char byte;
            // The one-byte read is just a way to wait: a byte, an end of stream or an error all
            // end it. In the TLS case a raw socket read would return as soon as the tickets
            // arrived, long before any drop.
            if (!ec && tls_)
                co_await f.async_read_some(asio::buffer(&byte, 1), asio::redirect_error(asio::use_awaitable, ec));
            else if (!ec)
                co_await s.async_read_some(asio::buffer(&byte, 1), asio::redirect_error(asio::use_awaitable, ec));
            // Counts every finished round, one whose connect or handshake failed included, so it
            // measures attempts rather than accepted connections.
            ++reabertas_;
        }
    }
    asio::io_context io_;
    asio::ssl::context ctx_{asio::ssl::context::tls_client};
    bool tls_ = false;
    // Atomic because the flood's thread adds to it while the test's thread reads it.
    std::atomic<std::size_t> reabertas_{0};
    std::thread fio_;
};

// `tempo` is filled in whether or not an answer came, so a request that got none still counts
// towards the slowest time.
struct Resultado {
    unsigned status = 0;  // 0: no answer
    std::chrono::steady_clock::duration tempo{};
};

// One request on a connection of its own, from the station's address, as a station makes it.
Resultado pedir(const IdentidadeRede& id, std::uint16_t porta, http::verb metodo, const std::string& alvo) {
    // The clock starts before the keys are loaded, so the time covers setup, connect, handshake,
    // request and answer.
    const auto inicio = std::chrono::steady_clock::now();
    asio::io_context io;
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_3_VERSION);
    ctx.use_certificate(asio::buffer(id.cert_der), asio::ssl::context::asn1);
    ctx.use_private_key(asio::buffer(id.chave_pkcs8), asio::ssl::context::asn1);
    boost::beast::ssl_stream<boost::beast::tcp_stream> f(io, ctx);
    Resultado r;
    // Capturing by reference holds here because `io.run()` below does not return until the
    // coroutine is over, while all the captured locals are still alive. Every early `co_return`
    // leaves `status` at 0.
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        auto& tcp_ = boost::beast::get_lowest_layer(f);
        // Set once and never renewed, so the ten seconds are shared by connect, handshake, write
        // and read together. A server that stalls at any of them gives status 0 after about ten
        // seconds instead of hanging the test.
        tcp_.expires_after(std::chrono::seconds(10));
        boost::system::error_code ec;
        tcp_.socket().open(tcp::v4(), ec);
        // An address outside the flood's 127.0.1.x range, so the flood's connections do not use up
        // this address's own allowance.
        tcp_.socket().bind({asio::ip::make_address("127.0.2.1"), 0}, ec);
        co_await tcp_.async_connect(tcp::endpoint{asio::ip::make_address("127.0.0.1"), porta},
                                    asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        co_await f.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        // 11 is Beast's way of writing HTTP/1.1.
        http::request<http::string_body> req{metodo, alvo, 11};
        req.set(http::field::host, "servidor");
        req.set("x-pm-protocolo", "1");
        if (metodo == http::verb::post) {
            req.set(http::field::content_type, "application/json");
            req.body() = "{}";
        }
        // Asks for the connection to be closed after the answer, which fits a caller that opens a
        // new one per request.
        req.keep_alive(false);
        // Must follow the body: it derives Content-Length from it, 2 for the "{}" of a POST.
        req.prepare_payload();
        co_await http::async_write(f, req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        boost::beast::flat_buffer buf;
        http::response<http::string_body> resp;
        co_await http::async_read(f, buf, resp, asio::redirect_error(asio::use_awaitable, ec));
        // Set only once the whole response has been read, so an answer cut short counts as none.
        if (!ec) r.status = resp.result_int();
    }, asio::detached);
    io.run();
    r.tempo = std::chrono::steady_clock::now() - inicio;
    return r;
}

// Each kind of flood gets a fresh server. The test first proves that the flood has filled it and
// is still cycling, and only then measures the requests; without those two waits the requests
// could slip in before there was any pressure.
TEST(ServidorInundado, EstacaoPareadaENovaEntramSempre) {
    const auto servidor_id = *gerar_identidade_rede("SERVIDOR");
    const auto estacao_id = *gerar_identidade_rede("CAIXA-2");
    const auto nova_id = *gerar_identidade_rede("CAIXA-3");
    const auto intrusa_id = *gerar_identidade_rede("INTRUSA");
    const std::string pareada = impressao(estacao_id.cert_der);
    Rotas rotas;
    rotas.reconhecer = [&](const Par& p) { return p.impressao == pareada; };
    // The 401 branch makes the 200 meaningful: a request gets it only if the server passed on the
    // paired station's own fingerprint.
    rotas.ola = [&](const Pedido& p) {
        return p.par.impressao == pareada ? resposta_json("{}") : resposta_de_recusa({401, "não pareada"});
    };
    rotas.parear_inicio = [](const Pedido&) { return resposta_json("{}"); };
    // The null entry gives connections that stay silent; the other gives ones that finish the
    // handshake with a certificate `reconhecer` turns down.
    const std::pair<const char*, const IdentidadeRede*> inundacoes[] = {{"sem aperto", nullptr},
                                                                         {"com aperto", &intrusa_id}};
    for (const auto& [nome, certificado] : inundacoes) {
        SCOPED_TRACE(nome);
        teste::ServidorDeTeste servidor(servidor_id, rotas);
        ASSERT_TRUE(servidor.ligado());
        const auto porta = servidor->porta();
        // Declared after `servidor`, so it is destroyed first: the flood has stopped before the
        // server goes down at the end of each round.
        Inundacao inundacao(porta, certificado);
        // Full: the probation holds all it may, and the addresses keep coming back.
        ASSERT_TRUE(teste::aguardar([&] { return servidor->conexoes() >= LIMITE_EM_PROVA; }));
        // Taken after the server is full, so the next wait counts only later rounds: more than
        // `LIMITE_EM_PROVA` of them must end, which shows connections being dropped and replaced
        // rather than one batch sitting still.
        const auto antes = inundacao.reabertas();
        ASSERT_TRUE(teste::aguardar([&] { return inundacao.reabertas() > antes + LIMITE_EM_PROVA; }));

        std::chrono::steady_clock::duration pior{};
        int respondidos = 0;
        // One after another, each on a new connection, so every request has to win its own place
        // against the flood.
        for (int i = 0; i < PEDIDOS; ++i) {
            const auto r = pedir(estacao_id, porta, http::verb::get, "/v1/ola");
            respondidos += r.status == 200;
            pior = std::max(pior, r.tempo);
        }
        EXPECT_EQ(respondidos, PEDIDOS);
        // The new station is not in `reconhecer`, so to the server it starts out as unknown as the
        // intruder; what sets it apart is that it asks for something.
        const auto pareamento = pedir(nova_id, porta, http::verb::post, "/v1/parear/inicio");
        EXPECT_EQ(pareamento.status, 200u);
        pior = std::max(pior, pareamento.tempo);
        std::printf("inundação %s: %d endereços, %zu reaberturas; %d de %d pedidos e o pareamento %s, o mais lento em %lld ms\n",
                    nome, ENDERECOS, inundacao.reabertas(), respondidos, PEDIDOS,
                    pareamento.status == 200 ? "respondidos" : "sem resposta",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(pior).count()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A result of zero or more is an exit code to hand back at once; a negative one means this
    // process should go on and run the tests.
    if (int r = teste::entrar_no_namespace(argc, argv, {"-n"}, {teste::UNSHARE, teste::IP}, "util-linux, iproute2");
        r >= 0)
        return r;
    // Loopback starts down in a new network namespace, and every address used here lives on it.
    if (teste::rodar_programa({teste::IP, "link", "set", "lo", "up"}) != 0) {
        std::fprintf(stderr, "a rede do namespace não pôde ser montada\n");
        return 1;
    }
    // Both ends of every flooding connection live in this process.
    rlimit limite{};
    ::getrlimit(RLIMIT_NOFILE, &limite);
    // 512 flooding connections with both ends in this process take 1024 descriptors, which is
    // already a common soft limit. The hard limit still rules: with a maximum of 4096 the result
    // is 4096, not 8192.
    limite.rlim_cur = std::min<rlim_t>(limite.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limite);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
