#include "rede/servidor.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace balcora::rede {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using Fluxo = beast::ssl_stream<beast::tcp_stream>;

RespostaHttp resposta_json(std::string corpo) { return {200, "application/json", std::move(corpo), {}}; }
RespostaHttp resposta_de_recusa(const Recusa& r) { return {r.status, "application/json", corpo_de_erro(r.texto), {}}; }

namespace {

constexpr auto TOKEN = asio::as_tuple(asio::use_awaitable);

RespostaHttp texto_puro(unsigned status, std::string corpo) {
    return {status, "text/plain; charset=utf-8", std::move(corpo), {}};
}

// Client offered ALPN protocols: "http/1.1" must be one of them. A client
// that offers none never reaches this callback and is served.
int escolher_alpn(SSL*, const unsigned char** saida, unsigned char* tam, const unsigned char* ofertas,
                  unsigned int n, void*) {
    static constexpr unsigned char HTTP11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    unsigned char* escolhido = nullptr;
    if (SSL_select_next_proto(&escolhido, tam, HTTP11, sizeof HTTP11, ofertas, n) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_ALERT_FATAL;
    *saida = escolhido;
    return SSL_TLSEXT_ERR_OK;
}

std::optional<asio::ssl::context> contexto_tls(const IdentidadeRede& id) {
    asio::ssl::context ctx(asio::ssl::context::tls_server);
    SSL_CTX* s = ctx.native_handle();
    if (SSL_CTX_set_min_proto_version(s, TLS1_3_VERSION) != 1 || SSL_CTX_set_max_proto_version(s, TLS1_3_VERSION) != 1)
        return std::nullopt;
    if (SSL_CTX_set1_groups_list(s, "X25519:P-256:P-384") != 1) return std::nullopt;
    if (SSL_CTX_set1_sigalgs_list(s, "ECDSA+SHA384:ECDSA+SHA256:ed25519:rsa_pss_rsae_sha512:rsa_pss_rsae_sha384:"
                                     "rsa_pss_rsae_sha256") != 1)
        return std::nullopt;
    boost::system::error_code ec;
    ctx.use_certificate(asio::buffer(id.cert_der), asio::ssl::context::asn1, ec);
    if (ec) return std::nullopt;
    ctx.use_private_key(asio::buffer(id.chave_pkcs8), asio::ssl::context::asn1, ec);
    if (ec || SSL_CTX_check_private_key(s) != 1) return std::nullopt;
    // A client certificate is required and taken as presented: no chain, no
    // dates. The handshake itself proves possession of its key.
    ctx.set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
    ctx.set_verify_callback([](bool, asio::ssl::verify_context&) { return true; });
    SSL_CTX_set_client_CA_list(s, nullptr);
    SSL_CTX_set_alpn_select_cb(s, escolher_alpn, nullptr);
    return ctx;
}

struct Rota {
    std::string_view caminho;
    http::verb metodo;
    Manipulador Rotas::*manipulador;
    bool pareamento;
    bool lote = false;
};
constexpr Rota ROTAS[] = {
    {ROTA_PAREAR_INICIO, http::verb::post, &Rotas::parear_inicio, true},
    {ROTA_PAREAR_CONFIRMAR, http::verb::post, &Rotas::parear_confirmar, true},
    {ROTA_OLA, http::verb::get, &Rotas::ola, false},
    {ROTA_SINC_ENVIAR, http::verb::post, &Rotas::sinc_enviar, false, true},
    {ROTA_SINC_RECEBER, http::verb::post, &Rotas::sinc_receber, false, true},
};

bool tipo_json(std::string_view t) {
    auto fim = t.find(';');
    auto base = t.substr(0, fim);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string m;
    for (char c : base) m += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return m == "application/json" || (m.starts_with("application/") && m.ends_with("+json"));
}

// A live connection as the stop and a full server see it. `fluxo`,
// `encerrar` and `escrevendo` belong to the connection's strand; `admitida`
// and `despejada` are guarded by the server's lock.
struct Viva {
    Fluxo* fluxo = nullptr;
    bool encerrar = false;
    bool escrevendo = false;  // an answer being written is let through
    asio::ip::address endereco{};
    std::chrono::steady_clock::time_point desde{};
    bool admitida = false;   // out of probation: holds a place of its own
    bool despejada = false;  // its place went to a newcomer
};

// Ends a connection at its next chance on its strand: at once while it waits,
// after the answer in hand while one is being written.
void encerrar_viva(const asio::any_io_executor& ex, std::shared_ptr<Viva> vivo) {
    asio::post(ex, [vivo = std::move(vivo)] {
        vivo->encerrar = true;
        if (vivo->fluxo && !vivo->escrevendo) beast::get_lowest_layer(*vivo->fluxo).cancel();
    });
}

class Servidor final : public ServidorRodando, public std::enable_shared_from_this<Servidor> {
public:
    Servidor(asio::any_io_executor ex, asio::ssl::context ctx, Rotas rotas, Prazos prazos)
        : ex_(ex), aceitador_(ex), ctx_(std::move(ctx)),
          rotas_(std::move(rotas)), prazos_(prazos) {}
    ~Servidor() override { parar(); }

    std::expected<void, ErroRede> abrir(std::uint16_t porta) {
        boost::system::error_code ec;
        tcp::endpoint ponto(asio::ip::address_v4::any(), porta);
        aceitador_.open(ponto.protocol(), ec);
        if (!ec) aceitador_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) aceitador_.bind(ponto, ec);
        if (!ec) aceitador_.listen(128, ec);
        if (ec) {
            aceitador_.close(ec);
            return std::unexpected(erro_rede(ErroRede::Tipo::PortaEmUso));
        }
        porta_ = aceitador_.local_endpoint(ec).port();
        return {};
    }

    void iniciar() { aceitar_proximo(); }

    void parar() override {
        if (parado_.exchange(true)) return;
        {
            // Closed here and now, so the port is free when parar answers.
            std::lock_guard lk(m_aceite_);
            boost::system::error_code ec;
            aceitador_.close(ec);
        }
        std::lock_guard lk(m_);
        // Each connection finishes the answer in hand, then closes.
        for (auto& [ex, vivo] : vivas_) encerrar_viva(ex, vivo);
    }

    std::uint16_t porta() const override { return porta_; }
    std::size_t conexoes() const override { return em_uso_.load(); }

    // Out of probation into a place of its own, when one is free (else it
    // stays on probation); nothing for a connection whose place was given away.
    void admitir(Viva& vivo) {
        std::lock_guard lk(m_);
        if (vivo.admitida || vivo.despejada || admitidas_ >= LIMITE_CONEXOES) return;
        soltar(vivo);
        vivo.admitida = true;
        ++admitidas_;
        em_uso_.fetch_add(1);
    }
    bool reconhecida(const Par& par) const { return rotas_.reconhecer && rotas_.reconhecer(par); }

private:
    // The acceptor is touched only under m_aceite_: started here, closed by parar.
    void aceitar_proximo() {
        std::lock_guard lk(m_aceite_);
        if (parado_) return;
        aceitador_.async_accept(asio::make_strand(ex_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                    tcp::socket sock) {
            self->aceito(ec, std::move(sock));
        });
    }

    void aceito(boost::system::error_code ec, tcp::socket sock) {
        if (parado_) return;
        if (ec) {
            // A failing accept (out of descriptors, …) waits a little instead of spinning.
            auto t = std::make_shared<asio::steady_timer>(ex_, prazos_.pausa_aceite);
            t->async_wait([t, self = shared_from_this()](boost::system::error_code) { self->aceitar_proximo(); });
            return;
        }
        boost::system::error_code er;
        const auto endereco = sock.remote_endpoint(er).address();
        auto ex = sock.get_executor();
        auto vivo = er ? nullptr : ocupar(endereco, ex);
        if (!vivo) {
            recusar(std::move(sock));
        } else {
            asio::co_spawn(ex, conexao(shared_from_this(), std::move(sock), std::move(vivo)),
                           asio::detached);
        }
        aceitar_proximo();
    }

    // Closes a refused connection once it was held its time (at once past
    // the bound, or when the time is none).
    void recusar(tcp::socket sock) {
        boost::system::error_code ig;
        if (prazos_.segurar_recusada <= std::chrono::steady_clock::duration::zero()) {
            sock.close(ig);
            return;
        }
        if (recusadas_.fetch_add(1) >= LIMITE_RECUSADAS) {
            recusadas_.fetch_sub(1);
            sock.close(ig);
            return;
        }
        auto segura = std::make_shared<tcp::socket>(std::move(sock));
        auto t = std::make_shared<asio::steady_timer>(segura->get_executor(), prazos_.segurar_recusada);
        t->async_wait([t, segura, self = shared_from_this()](boost::system::error_code) {
            boost::system::error_code e;
            segura->close(e);
            self->recusadas_.fetch_sub(1);
        });
    }

    // A place on probation for a new connection from `endereco`, within both
    // limits; on a full probation, one given away by another connection (see
    // LIMITE_EM_PROVA). Registered here, before the connection runs, so that
    // it counts (and can be chosen) from its arrival on.
    std::shared_ptr<Viva> ocupar(const asio::ip::address& endereco, const asio::any_io_executor& ex) {
        std::lock_guard lk(m_);
        if (parado_) return nullptr;
        const std::size_t deste = contagem(endereco);
        if (deste >= LIMITE_CONEXOES_POR_ENDERECO) return nullptr;
        if (em_prova_ >= LIMITE_EM_PROVA && !despejar_para(deste)) return nullptr;
        ++por_endereco_[endereco];
        ++em_prova_;
        em_uso_.fetch_add(1);
        auto vivo = std::make_shared<Viva>();
        vivo->endereco = endereco;
        vivo->desde = prazos_.agora();
        vivas_.emplace_back(ex, vivo);
        return vivo;
    }
    // Under m_: connections on probation from `endereco`.
    std::size_t contagem(const asio::ip::address& endereco) const {
        const auto it = por_endereco_.find(endereco);
        return it == por_endereco_.end() ? 0 : it->second;
    }
    // Under m_: frees a place on probation for a newcomer from an address
    // holding `deste` of them, ending the connection that gives it up.
    bool despejar_para(std::size_t deste) {
        const asio::ip::address* maior = nullptr;
        std::size_t mais = 0;
        for (const auto& [endereco, n] : por_endereco_)
            if (n > mais) {
                mais = n;
                maior = &endereco;
            }
        const auto ate = prazos_.agora() - prazos_.folga_cheio;
        const auto pode = [&](const Viva& v) {
            if (v.despejada || v.admitida) return false;
            if (mais >= deste + 2) return v.endereco == *maior;
            return deste == 0 && v.desde <= ate;
        };
        // Oldest first.
        for (auto& [ex, vivo] : vivas_) {
            if (!pode(*vivo)) continue;
            soltar(*vivo);
            vivo->despejada = true;
            encerrar_viva(ex, vivo);
            return true;
        }
        return false;
    }
    // Under m_: gives back the place `vivo` holds.
    void soltar(const Viva& vivo) {
        em_uso_.fetch_sub(1);
        if (vivo.admitida) {
            --admitidas_;
            return;
        }
        --em_prova_;
        if (auto it = por_endereco_.find(vivo.endereco); it != por_endereco_.end() && --it->second == 0)
            por_endereco_.erase(it);
    }

    static asio::awaitable<void> conexao(std::shared_ptr<Servidor> self, tcp::socket sock,
                                         std::shared_ptr<Viva> vivo) {
        // Lives on the connection's strand; the stop reaches it only there.
        struct Permissao {
            Servidor* s;
            Viva* v;
            ~Permissao() {
                v->fluxo = nullptr;
                std::lock_guard lk(s->m_);
                if (!v->despejada) s->soltar(*v);
                std::erase_if(s->vivas_, [this](const auto& p) { return p.second.get() == v; });
            }
        } permissao{self.get(), vivo.get()};
        // Ended before it ran (the stop, or its place given away).
        if (vivo->encerrar || self->parado_) co_return;
        Fluxo fluxo(beast::tcp_stream(std::move(sock)), self->ctx_);
        vivo->fluxo = &fluxo;
        beast::get_lowest_layer(fluxo).expires_after(self->prazos_.aperto);
        auto [eh] = co_await fluxo.async_handshake(asio::ssl::stream_base::server, TOKEN);
        if (eh) co_return;
        X509* cert = SSL_get0_peer_certificate(fluxo.native_handle());
        if (!cert) co_return;
        unsigned char* der = nullptr;
        int n = i2d_X509(cert, &der);
        if (n <= 0) co_return;
        Par par{impressao(std::span<const std::uint8_t>(der, static_cast<std::size_t>(n))),
                vivo->endereco.to_string()};
        OPENSSL_free(der);
        if (self->reconhecida(par)) self->admitir(*vivo);
        co_await self->servir(fluxo, par, *vivo);
    }

    asio::awaitable<void> servir(Fluxo& fluxo, const Par& par, Viva& vivo) {
        beast::flat_buffer buf;
        while (!vivo.encerrar) {
            http::request_parser<http::string_body> leitor;
            leitor.header_limit(LIMITE_CABECALHO);
            // The head is read without a body limit, so a declared length is
            // judged by its route (after the station is known), not refused
            // as an unreadable head; each route sets its limit before the body.
            leitor.body_limit(boost::none);
            beast::get_lowest_layer(fluxo).expires_after(prazos_.cabecalho);
            auto [ec, _] = co_await http::async_read_header(fluxo, buf, leitor, TOKEN);
            if (ec) {
                if (ec == http::error::header_limit || ec.category() == http::make_error_code(http::error::bad_target).category()) {
                    http::response<http::string_body> r{http::status::bad_request, 11};
                    r.keep_alive(false);
                    r.prepare_payload();
                    beast::get_lowest_layer(fluxo).expires_after(prazos_.cabecalho);
                    co_await http::async_write(fluxo, r, TOKEN);
                }
                co_return;
            }
            // The request's whole time: body, handler and answer.
            beast::get_lowest_layer(fluxo).expires_after(prazos_.pedido);
            auto resposta = co_await atender(fluxo, buf, leitor, par, vivo);
            if (!resposta) co_return;
            auto& req = leitor.get();
            http::response<http::string_body> r{static_cast<http::status>(resposta->status), req.version()};
            if (!resposta->tipo.empty()) r.set(http::field::content_type, resposta->tipo);
            for (auto& [k, v] : resposta->cabecalhos) r.set(k, v);
            r.body() = std::move(resposta->corpo);
            r.prepare_payload();
            if (req.method() == http::verb::head) r.body().clear();
            const bool manter = req.keep_alive() && leitor.is_done();
            r.keep_alive(manter);
            vivo.escrevendo = true;
            auto [ew, __] = co_await http::async_write(fluxo, r, TOKEN);
            vivo.escrevendo = false;
            if (ew || !manter || vivo.encerrar) {
                beast::get_lowest_layer(fluxo).expires_after(prazos_.aperto);
                co_await fluxo.async_shutdown(TOKEN);
                co_return;
            }
        }
    }

    // The answer to one request whose head is read; none when the
    // connection must end without one.
    asio::awaitable<std::optional<RespostaHttp>> atender(Fluxo& fluxo, beast::flat_buffer& buf,
                                                         http::request_parser<http::string_body>& leitor,
                                                         const Par& par, Viva& vivo) {
        auto& req = leitor.get();
        auto cab = req.find(CABECALHO_PROTOCOLO);
        std::optional<std::string_view> valor;
        if (cab != req.end()) valor = std::string_view(cab->value().data(), cab->value().size());
        if (!protocolo_aceito(valor))
            co_return resposta_de_recusa({426, mensagem(erro_rede(ErroRede::Tipo::VersaoDiferente))});

        std::string_view alvo(req.target().data(), req.target().size());
        auto caminho = alvo.substr(0, alvo.find('?'));
        const Rota* rota = nullptr;
        for (const auto& r : ROTAS)
            if (r.caminho == caminho) rota = &r;
        if (!rota) co_return RespostaHttp{404, {}, {}, {}};
        auto metodo = req.method();
        const bool ola = rota->metodo == http::verb::get;
        if (!(metodo == rota->metodo || (ola && metodo == http::verb::head)))
            co_return RespostaHttp{405, {}, {}, {{"allow", ola ? "GET,HEAD" : "POST"}}};

        if (rota->pareamento) {
            // Pairing is how a new station comes in: it keeps room of its own too.
            admitir(vivo);
            auto tipo = req.find(http::field::content_type);
            if (tipo == req.end() || !tipo_json(std::string_view(tipo->value().data(), tipo->value().size())))
                co_return texto_puro(415, "Expected request with `Content-Type: application/json`");
        }
        if (rota->lote && rotas_.identificar_lote)
            if (auto recusa = rotas_.identificar_lote(par)) co_return std::move(*recusa);
        const std::size_t limite = rota->pareamento ? LIMITE_CORPO_PAREAMENTO : LIMITE_CORPO_SINC;
        if (auto n = leitor.content_length(); n && *n > limite) {
            if (!rota->pareamento) co_return resposta_de_recusa({413, "lote grande demais"});
            co_return texto_puro(413, "Failed to buffer the request body: length limit exceeded");
        }
        leitor.body_limit(std::uint64_t{limite});
        auto [ec, _] = co_await http::async_read(fluxo, buf, leitor, TOKEN);
        if (ec == beast::error::timeout) co_return RespostaHttp{408, {}, {}, {}};
        if (ec) {
            if (!rota->pareamento) co_return resposta_de_recusa({413, "lote grande demais"});
            if (ec == http::error::body_limit)
                co_return texto_puro(413, "Failed to buffer the request body: length limit exceeded");
            co_return texto_puro(400, "Failed to buffer the request body: " + ec.message());
        }
        Pedido pedido{std::move(req.body()), par};
        if (rota->pareamento) {
            try {
                [[maybe_unused]] auto lido = nlohmann::json::parse(pedido.corpo);
            } catch (const nlohmann::json::exception& e) {
                co_return texto_puro(400, std::string("Failed to parse the request body as JSON: ") + e.what());
            }
        }
        const auto& manipulador = rotas_.*(rota->manipulador);
        if (!manipulador) co_return RespostaHttp{404, {}, {}, {}};
        auto resposta = manipulador(pedido);
        // Only a paired station is answered on its own routes.
        if (!rota->pareamento && resposta.status >= 200 && resposta.status < 300) admitir(vivo);
        co_return resposta;
    }

    asio::any_io_executor ex_;
    tcp::acceptor aceitador_;
    asio::ssl::context ctx_;
    Rotas rotas_;
    Prazos prazos_;
    std::uint16_t porta_ = 0;
    std::atomic<bool> parado_{false};
    std::mutex m_aceite_;
    // Guards the places: the counts and the live connections, oldest first.
    std::mutex m_;
    std::atomic<std::size_t> em_uso_{0};  // every live connection; changed only under m_
    std::atomic<std::size_t> recusadas_{0};  // refused connections held
    std::size_t em_prova_ = 0;
    std::size_t admitidas_ = 0;
    std::map<asio::ip::address, std::size_t> por_endereco_;  // on probation; only addresses that hold some
    std::vector<std::pair<asio::any_io_executor, std::shared_ptr<Viva>>> vivas_;
};

}  // namespace

std::expected<std::shared_ptr<ServidorRodando>, ErroRede> ligar_servidor_tls(asio::any_io_executor executor,
                                                                             std::uint16_t porta,
                                                                             const IdentidadeRede& identidade,
                                                                             Rotas rotas, Prazos prazos) {
    // A stored key that does not match its certificate refuses the start
    // here, instead of a server that reports success and never answers.
    auto ctx = chave_confere(identidade) ? contexto_tls(identidade) : std::nullopt;
    if (!ctx) return std::unexpected(erro_rede(ErroRede::Tipo::Identidade));
    auto s = std::make_shared<Servidor>(executor, std::move(*ctx), std::move(rotas), prazos);
    if (auto r = s->abrir(porta); !r) return std::unexpected(r.error());
    s->iniciar();
    // The running tasks keep the server alive; the caller's handle stops it
    // when its last copy goes.
    return std::shared_ptr<ServidorRodando>(s.get(), [s](ServidorRodando*) mutable {
        s->parar();
        s.reset();
    });
}

}  // namespace balcora::rede
