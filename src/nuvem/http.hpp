#pragma once
// One HTTP client over libcurl for every cloud request: connection and whole
// request time-outs, a fixed user-agent, answers read into memory up to a
// cap, and no redirect followed. A header name or value holding CR, LF or
// NUL is never sent: the request fails as unsent, like a lost connection.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace balcora::nuvem {

struct OpcoesHttp {
    std::chrono::milliseconds conexao{8'000};
    std::chrono::milliseconds total{20'000};
    std::string agente;                       // the user-agent header
    std::optional<std::string> autoridade;    // a CA file trusted instead of the system's (loopback tests)
};

struct PedidoHttp {
    std::string metodo = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    std::optional<std::chrono::milliseconds> total;  // replaces the client's whole-request time-out
    std::optional<std::size_t> limite;               // answer bodies longer than this stop the request
    bool so_https = false;                           // refuses any other scheme before connecting
};

struct RespostaHttp {
    long status = 0;
    std::string corpo;
};

enum class FalhaHttp {
    SemConexao,  // no complete answer: no connection, time-out, cut off, or a request that cannot be built
    Excedeu,     // the body went past the request's limit
};

class ClienteHttp {
public:
    virtual ~ClienteHttp() = default;
    virtual std::expected<RespostaHttp, FalhaHttp> enviar(const PedidoHttp& pedido) const = 0;
};

// The libcurl client; none when libcurl cannot start.
std::shared_ptr<ClienteHttp> criar_cliente_http(OpcoesHttp opcoes);

// Whether a header name or value may be sent (no CR, LF or NUL).
bool cabecalho_seguro(std::string_view texto);

}  // namespace balcora::nuvem
