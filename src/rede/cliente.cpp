#include "rede/cliente.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <netdb.h>

#include <charconv>
#include <mutex>
#include <thread>

#include "dominio/texto.hpp"

namespace balcora::rede {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto TOKEN = asio::as_tuple(asio::use_awaitable);

std::unexpected<ErroRede> falha(ErroRede::Tipo t) { return std::unexpected(erro_rede(t)); }

std::optional<std::string> impressao_de(X509* cert) {
    if (!cert) return std::nullopt;
    unsigned char* der = nullptr;
    int n = i2d_X509(cert, &der);
    if (n <= 0) return std::nullopt;
    auto r = impressao(std::span<const std::uint8_t>(der, static_cast<std::size_t>(n)));
    OPENSSL_free(der);
    return r;
}

// "host:port" with a port from 1 to 65535; a bracketed address is refused
// (the server listens on IPv4 only).
std::optional<std::pair<std::string, std::uint16_t>> separar(std::string_view endereco) {
    auto pos = endereco.rfind(':');
    if (pos == std::string_view::npos || pos == 0 || endereco.front() == '[') return std::nullopt;
    auto porta_txt = endereco.substr(pos + 1);
    unsigned porta = 0;
    auto [fim, ec] = std::from_chars(porta_txt.data(), porta_txt.data() + porta_txt.size(), porta);
    if (ec != std::errc() || fim != porta_txt.data() + porta_txt.size() || porta == 0 || porta > 65535)
        return std::nullopt;
    return std::pair{std::string(endereco.substr(0, pos)), static_cast<std::uint16_t>(porta)};
}

// The IPv4 addresses of a name, or none by the deadline. The system's
// resolver may block well past it, so it runs on a thread of its own that
// nobody waits for; its late answer is dropped.
//
// The channel lives in this coroutine, on the connection's own thread: it
// belongs to the connection's io_context, and a channel let go by the
// resolver's thread once that context was gone used a destroyed mutex (the
// process aborted). The resolver's thread reaches it only through `Ponte`,
// under its lock, while the coroutine still waits.
asio::awaitable<std::vector<tcp::endpoint>> resolver_ipv4(const std::string& host, std::uint16_t porta,
                                                          std::chrono::steady_clock::time_point prazo) {
    auto ex = co_await asio::this_coro::executor;
    using Canal = asio::experimental::concurrent_channel<void(boost::system::error_code, std::vector<tcp::endpoint>)>;
    struct Ponte {
        std::mutex m;
        Canal* canal = nullptr;
    };
    Canal canal_proprio(ex, 1);
    auto ponte = std::make_shared<Ponte>();
    ponte->canal = &canal_proprio;
    // Declared after the channel, so it is let go before it, also when the
    // context is destroyed with this coroutine still waiting.
    struct Desligar {
        std::shared_ptr<Ponte> p;
        ~Desligar() {
            std::lock_guard trava(p->m);
            p->canal = nullptr;
        }
    } desligar{ponte};
    std::thread([ponte, host, porta] {
        std::vector<tcp::endpoint> r;
        addrinfo dicas{};
        dicas.ai_family = AF_INET;
        dicas.ai_socktype = SOCK_STREAM;
        addrinfo* lista = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &dicas, &lista) == 0) {
            for (auto* a = lista; a; a = a->ai_next)
                if (a->ai_family == AF_INET)
                    r.emplace_back(asio::ip::address_v4(ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr)),
                                   porta);
            ::freeaddrinfo(lista);
        }
        std::lock_guard trava(ponte->m);
        if (ponte->canal) ponte->canal->try_send(boost::system::error_code{}, std::move(r));
    }).detach();
    asio::steady_timer relogio(ex, prazo);
    auto v = co_await (canal_proprio.async_receive(TOKEN) || relogio.async_wait(TOKEN));
    if (v.index() != 0) co_return std::vector<tcp::endpoint>{};
    auto [ec, enderecos] = std::get<0>(std::move(v));
    if (ec) co_return std::vector<tcp::endpoint>{};
    co_return enderecos;
}

// The TCP connection, name resolution included, before the deadline.
asio::awaitable<bool> conectar(beast::tcp_stream& fluxo, const std::string& host, std::uint16_t porta,
                               std::chrono::steady_clock::time_point prazo) {
    boost::system::error_code ec;
    auto ip = asio::ip::make_address_v4(host, ec);
    std::vector<tcp::endpoint> enderecos;
    if (!ec) enderecos.emplace_back(ip, porta);
    else enderecos = co_await resolver_ipv4(host, porta, prazo);
    if (enderecos.empty()) co_return false;
    fluxo.expires_at(prazo);
    auto [ec2, _] = co_await fluxo.async_connect(enderecos, TOKEN);
    co_return !ec2;
}

}  // namespace

std::expected<ConfigCliente, ErroRede> config_tls_cliente(const IdentidadeRede& identidade,
                                                          std::optional<std::string> esperado) {
    auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* s = tls->native_handle();
    if (SSL_CTX_set_min_proto_version(s, TLS1_3_VERSION) != 1 || SSL_CTX_set_max_proto_version(s, TLS1_3_VERSION) != 1)
        return falha(ErroRede::Tipo::Identidade);
    if (SSL_CTX_set1_sigalgs_list(s, "ECDSA+SHA384:ECDSA+SHA256:ed25519:rsa_pss_rsae_sha512:rsa_pss_rsae_sha384:"
                                     "rsa_pss_rsae_sha256") != 1)
        return falha(ErroRede::Tipo::Identidade);
    boost::system::error_code ec;
    tls->use_certificate(asio::buffer(identidade.cert_der), asio::ssl::context::asn1, ec);
    if (!ec) tls->use_private_key(asio::buffer(identidade.chave_pkcs8), asio::ssl::context::asn1, ec);
    if (ec || SSL_CTX_check_private_key(s) != 1) return falha(ErroRede::Tipo::Identidade);
    static constexpr unsigned char HTTP11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    if (SSL_CTX_set_alpn_protos(s, HTTP11, sizeof HTTP11) != 0) return falha(ErroRede::Tipo::Identidade);

    auto vista = std::make_shared<Vista>();
    tls->set_verify_mode(asio::ssl::verify_peer);
    // Only the end-entity certificate counts, by fingerprint: no chain, name
    // or date. The fingerprint is kept before the comparison, so a refused
    // server is still known by what it presented.
    tls->set_verify_callback([vista, esperado = std::move(esperado)](bool, asio::ssl::verify_context& v) {
        X509_STORE_CTX* x = v.native_handle();
        if (X509_STORE_CTX_get_error_depth(x) != 0) return true;
        auto visto = impressao_de(X509_STORE_CTX_get0_cert(x));
        if (!visto) return false;
        vista->gravar(*visto);
        if (!esperado || *esperado == *visto) {
            X509_STORE_CTX_set_error(x, X509_V_OK);
            return true;
        }
        // The one mark of a server that is not the pinned one.
        X509_STORE_CTX_set_error(x, X509_V_ERR_APPLICATION_VERIFICATION);
        return false;
    });
    return ConfigCliente{std::move(tls), std::move(vista)};
}

ErroRede erro_de_recusa(unsigned status, std::string_view corpo) {
    if (status == 401) return erro_rede(ErroRede::Tipo::NaoPareada);
    if (status == 426) return erro_rede(ErroRede::Tipo::VersaoDiferente);
    // The server's text only from a body that is exactly {"erro": text}.
    int chaves = 0;
    auto contar = [&](int nivel, nlohmann::json::parse_event_t ev, nlohmann::json&) {
        if (nivel == 1 && ev == nlohmann::json::parse_event_t::key) ++chaves;
        return true;
    };
    std::string texto;
    auto j = nlohmann::json::parse(corpo, contar, false);
    if (j.is_object() && chaves == 1 && j.contains("erro") && j["erro"].is_string())
        texto = dominio::primeiros_caracteres(j["erro"].get<std::string>(), LIMITE_TEXTO_RECUSA);
    if (status == 403) {
        // Only a sentence of our own is shown: a wrong code with attempts left, else the code refused.
        const auto errado = erro_rede(ErroRede::Tipo::CodigoErrado);
        return texto == mensagem(errado) ? errado : erro_rede(ErroRede::Tipo::CodigoRecusado);
    }
    return {ErroRede::Tipo::Recusado, std::move(texto)};
}

asio::awaitable<std::expected<std::string, ErroRede>> requisicao_servidor(std::string endereco, ConfigCliente config,
                                                                          std::string caminho, std::string corpo,
                                                                          PrazosCliente prazos) {
    const auto prazo_conexao = std::chrono::steady_clock::now() + prazos.conexao;
    auto alvo = separar(endereco);
    if (!alvo) co_return falha(ErroRede::Tipo::EnderecoInvalido);
    auto ex = co_await asio::this_coro::executor;

    beast::tcp_stream tcp_fluxo(ex);
    if (!co_await conectar(tcp_fluxo, alvo->first, alvo->second, prazo_conexao))
        co_return falha(ErroRede::Tipo::SemResposta);

    beast::ssl_stream<beast::tcp_stream> fluxo(std::move(tcp_fluxo), *config.tls);
    if (SSL_set_tlsext_host_name(fluxo.native_handle(), std::string(NOME_DNS_CERTIFICADO).c_str()) != 1)
        co_return falha(ErroRede::Tipo::SemResposta);
    beast::get_lowest_layer(fluxo).expires_after(prazos.aperto);
    if (auto [eh] = co_await fluxo.async_handshake(asio::ssl::stream_base::client, TOKEN); eh) {
        if (SSL_get_verify_result(fluxo.native_handle()) == X509_V_ERR_APPLICATION_VERIFICATION)
            co_return falha(ErroRede::Tipo::ServidorTrocado);
        co_return falha(ErroRede::Tipo::SemResposta);
    }

    http::request<http::string_body> pedido;
    try {
        pedido = http::request<http::string_body>{http::verb::post, caminho, 11};
        pedido.set(http::field::host, NOME_DNS_CERTIFICADO);
        pedido.set("x-pm-protocolo", "1");
        pedido.set(http::field::content_type, "application/json");
        pedido.body() = std::move(corpo);
        pedido.prepare_payload();
    } catch (const std::exception&) {
        co_return falha(ErroRede::Tipo::EnderecoInvalido);
    }

    beast::get_lowest_layer(fluxo).expires_after(prazos.cabecalho);
    if (auto [ew, _] = co_await http::async_write(fluxo, pedido, TOKEN); ew)
        co_return falha(ErroRede::Tipo::SemResposta);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> leitor;
    leitor.body_limit(std::uint64_t{LIMITE_RESPOSTA});
    if (auto [er, _] = co_await http::async_read_header(fluxo, buf, leitor, TOKEN); er)
        // A head announcing a body above the limit is refused as it is read.
        co_return falha(er == http::error::body_limit ? ErroRede::Tipo::RespostaInvalida : ErroRede::Tipo::SemResposta);
    beast::get_lowest_layer(fluxo).expires_after(prazos.corpo);
    if (auto [eb, _] = co_await http::async_read(fluxo, buf, leitor, TOKEN); eb)
        co_return falha(ErroRede::Tipo::RespostaInvalida);

    auto resposta = leitor.release();
    const unsigned status = resposta.result_int();
    if (status >= 200 && status <= 299) co_return std::move(resposta.body());
    co_return std::unexpected(erro_de_recusa(status, resposta.body()));
}

std::expected<std::string, ErroRede> requisicao_servidor_bloqueante(std::string endereco, ConfigCliente config,
                                                                    std::string caminho, std::string corpo,
                                                                    PrazosCliente prazos) {
    asio::io_context io;
    std::optional<std::expected<std::string, ErroRede>> r;
    asio::co_spawn(io,
                   requisicao_servidor(std::move(endereco), std::move(config), std::move(caminho), std::move(corpo),
                                       prazos),
                   [&](std::exception_ptr e, std::expected<std::string, ErroRede> v) {
                       if (!e) r = std::move(v);
                   });
    io.run();
    if (!r) return falha(ErroRede::Tipo::SemResposta);
    return std::move(*r);
}

}  // namespace balcora::rede
