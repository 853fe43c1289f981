#pragma once
// The station's side of the local network: its TLS configuration, which pins
// the server's certificate by fingerprint, and the one request it makes per
// connection.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "rede/identidade.hpp"

namespace balcora::rede {

// The fingerprint of the certificate the server presented at the last
// handshake made with a configuration, written before it is compared.
class Vista {
public:
    void gravar(std::string impressao) {
        std::lock_guard lk(m_);
        valor_ = std::move(impressao);
    }
    std::optional<std::string> ler() const {
        std::lock_guard lk(m_);
        return valor_;
    }

private:
    mutable std::mutex m_;
    std::optional<std::string> valor_;
};

struct ConfigCliente {
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::shared_ptr<Vista> vista;
};

// TLS 1.3 only, this computer's certificate as client certificate, ALPN
// "http/1.1", and in place of any chain check the pin: with `esperado` only
// the certificate of that fingerprint is accepted; without it (pairing) any
// certificate is, and `vista` tells which one it was.
std::expected<ConfigCliente, ErroRede> config_tls_cliente(const IdentidadeRede& identidade,
                                                          std::optional<std::string> esperado);

// Time limits of one request; tests shorten them.
struct PrazosCliente {
    std::chrono::steady_clock::duration conexao = std::chrono::seconds(5);
    std::chrono::steady_clock::duration aperto = std::chrono::seconds(5);
    std::chrono::steady_clock::duration cabecalho = std::chrono::seconds(15);
    // The body of the answer must arrive within this after its head.
    std::chrono::steady_clock::duration corpo = std::chrono::seconds(15);
};

inline constexpr std::size_t LIMITE_RESPOSTA = 64 * 1024 * 1024;
inline constexpr std::size_t LIMITE_TEXTO_RECUSA = 200;

// One POST of the protocol to `endereco` (host or IPv4 address, ":", port):
// the success body unread, or the failure in the user's words. Names are
// resolved to IPv4 addresses only: the server listens on nothing else.
boost::asio::awaitable<std::expected<std::string, ErroRede>> requisicao_servidor(std::string endereco,
                                                                                 ConfigCliente config,
                                                                                 std::string caminho,
                                                                                 std::string corpo,
                                                                                 PrazosCliente prazos = {});

// The same, run to its end on a private event loop of the calling thread
// (for command bodies, which are plain functions).
std::expected<std::string, ErroRede> requisicao_servidor_bloqueante(std::string endereco, ConfigCliente config,
                                                                    std::string caminho, std::string corpo,
                                                                    PrazosCliente prazos = {});

// What the station makes of a refusal: the status and the body of the answer.
ErroRede erro_de_recusa(unsigned status, std::string_view corpo);

}  // namespace balcora::rede
