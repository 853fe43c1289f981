/*
 * Delivers a finished run of bytes to a printer through a CUPS queue or a direct TCP connection,
 * and turns failures into Portuguese text for the user. The queue path creates a job, opens one
 * document, writes the bytes in pieces and finishes it, each step depending on the one before. The
 * network path parses the address, connects without blocking under a deadline, then returns to
 * blocking sends with a timeout. CUPS and errno keep just the latest error, so it has to be read
 * before another call can replace it.
 */
#include "plataforma/impressao/impressao.hpp"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

namespace balcora::plataforma {

namespace {

// Both endings open with the full stop that closes the reason before them, so the reason texts
// carry no final punctuation.
const std::string CONFIRA_FILA = ". Confira o nome da impressora e se ela está instalada.";
const std::string CONFIRA_REDE = ". Confira o cabo de rede e o IP impresso no autoteste da impressora.";

// The print service's refusal in the shop's words: its own text is English.
std::string motivo_do_cups(ipp_status_t estado) {
    switch (estado) {
        case IPP_STATUS_ERROR_NOT_FOUND:
            return "a impressora não foi encontrada neste computador";
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
            return "a impressora está pausada e não aceita documentos";
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
            return "o serviço de impressão não deixou este usuário imprimir";
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        case IPP_STATUS_ERROR_INTERNAL:
            return "o serviço de impressão do computador não respondeu";
        default: {
            // Four hex digits and the terminator fit in eight bytes. The mask keeps a negative
            // status from widening to eight digits; 0x0408 shows as 0408.
            char codigo[8];
            std::snprintf(codigo, sizeof codigo, "%04x", static_cast<unsigned>(estado) & 0xFFFFu);
            return std::string("o serviço de impressão recusou o documento (código ") + codigo + ")";
        }
    }
}

// The default argument is evaluated at each call, so a caller that passes no status gets the last
// CUPS error of that moment and must not make another CUPS request first.
FalhaImpressao falha_da_fila(std::string_view nome, ipp_status_t estado = cupsLastError()) {
    return {false, std::string(nome) + ": " + motivo_do_cups(estado) + CONFIRA_FILA};
}

// A job refused before it began. The service answers a queue it does not have
// with a bare internal failure; asking for the queue itself tells the two apart.
FalhaImpressao falha_ao_criar(const std::string& fila) {
    // Saved before the queue lookup below, which can replace the last CUPS error.
    auto estado = cupsLastError();
    if (estado == IPP_STATUS_ERROR_INTERNAL) {
        cups_dest_t* destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, fila.c_str(), nullptr);
        // When the queue does exist the internal error stands, and the user reads that the print
        // service did not respond.
        if (!destino) estado = IPP_STATUS_ERROR_NOT_FOUND;
        cupsFreeDests(destino ? 1 : 0, destino);
    }
    return falha_da_fila(fila, estado);
}

FalhaImpressao falha_de_rede(const std::string& texto) { return {false, texto + CONFIRA_REDE}; }

// A socket failure as the shop would say it; the code stays for a technician
// when no plain reason fits.
std::string erro_do_sistema(int codigo) {
    switch (codigo) {
        case ECONNREFUSED:
            return "a impressora recusou a ligação";
        case ETIMEDOUT:
        case EHOSTDOWN:
            return "a impressora não respondeu";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "a rede não chega até a impressora";
        case ENETDOWN:
        case EADDRNOTAVAIL:
            return "este computador está sem rede";
        case EPIPE:
        case ECONNRESET:
        case ECONNABORTED:
            return "a impressora fechou a ligação antes do fim do documento";
        // A blocking send that outlasts SO_SNDTIMEO fails with this code, hence the wording about
        // a printer that stopped receiving.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Compiled only where the two codes differ, since a repeated case value is a compile
        // error.
        case EWOULDBLOCK:
#endif
            return "a impressora parou de receber o documento";
        case EACCES:
        case EPERM:
            return "este computador bloqueou a ligação com a impressora";
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return "faltou memória no computador para a ligação";
        default:
            return "falha de rede nº " + std::to_string(codigo);
    }
}

// Owns one descriptor and closes it on each way out of the function that holds it. Copying is
// deleted because two owners would close the same number twice, the second time perhaps on a
// descriptor opened since.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        // A failed socket call leaves a negative number here, and there is nothing to close.
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool modo_bloqueante(int fd, bool bloqueante) {
    // The current flags are read first and one bit is changed, so the descriptor's other status
    // flags stay as they were.
    int f = ::fcntl(fd, F_GETFL);
    if (f < 0) return false;
    f = bloqueante ? (f & ~O_NONBLOCK) : (f | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, f) == 0;
}

// Waits for the pending connect; none when it stands, else the failure's text.
std::optional<std::string> esperar_conexao(int fd, std::chrono::milliseconds limite) {
    // A fixed end point, not a fresh wait per round: with a limit of 3000 ms and a signal after
    // 1000, the next poll gets about 2000.
    auto fim = std::chrono::steady_clock::now() + limite;
    for (;;) {
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
        // poll takes a negative timeout as a wait without end, so a deadline already passed
        // becomes zero, which checks once and returns.
        if (resta.count() < 0) resta = std::chrono::milliseconds(0);
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(resta.count(), std::numeric_limits<int>::max())));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return erro_do_sistema(errno);
        if (r == 0) return std::string("a impressora não respondeu");
        break;
    }
    // poll wakes for a refused connection as well as for an accepted one. SO_ERROR tells them
    // apart: zero when the connection stands, else the error code.
    int erro = 0;
    socklen_t n = sizeof erro;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) != 0) return erro_do_sistema(errno);
    if (erro != 0) return erro_do_sistema(erro);
    return std::nullopt;
}

}  // namespace

std::vector<std::string> listar_filas_de_impressao() {
    cups_dest_t* destinos = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    std::vector<std::string> nomes;
    for (int i = 0; i < n; ++i)
        if (destinos[i].name) nomes.emplace_back(destinos[i].name);
    // The names were copied into nomes, so the array that held them can go before the sort.
    cupsFreeDests(n, destinos);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

std::expected<void, FalhaImpressao> imprimir_na_fila(std::string_view nome, std::string_view titulo,
                                                     std::span<const std::uint8_t> bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(FalhaImpressao{false, std::string(nome) + ": documento grande demais"});
    std::string fila(nome), documento(titulo);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, fila.c_str(), documento.c_str(), 0, nullptr);
    // Zero is how cupsCreateJob reports failure; with no job made, there is nothing to cancel.
    if (job == 0) return std::unexpected(falha_ao_criar(fila));
    // The raw format sends the bytes on without conversion by print filters, and the final 1 marks
    // this as the job's last document. HTTP_STATUS_CONTINUE means the service is ready for the
    // data.
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, fila.c_str(), job, documento.c_str(), CUPS_FORMAT_RAW, 1) ==
              HTTP_STATUS_CONTINUE;
    constexpr std::size_t PEDACO = 64 * 1024;
    // A document of 150000 bytes goes as 65536, 65536 and 18928. An empty one writes nothing but
    // is still finished below.
    for (std::size_t i = 0; ok && i < bytes.size(); i += PEDACO) {
        auto n = std::min(PEDACO, bytes.size() - i);
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data() + i), n) ==
             HTTP_STATUS_CONTINUE;
    }
    if (ok) {
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.c_str()) == IPP_STATUS_OK;
        if (ok) return {};
    }
    // A job cut short is cancelled, so half a receipt never prints later.
    auto falha = falha_da_fila(nome);
    // Must follow the building of falha: the cancel request sets a last CUPS error of its own over
    // the one that explains the failure.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.c_str(), job, 0);
    return std::unexpected(std::move(falha));
}

std::expected<void, FalhaImpressao> imprimir_em_rede(std::string_view ip, std::uint16_t porta,
                                                     std::span<const std::uint8_t> bytes, TemposDeRede tempos) {
    std::string texto(ip);
    sockaddr_storage endereco{};
    socklen_t tamanho = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&endereco);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&endereco);
    // inet_pton takes numeric addresses only, so a host name ends in the invalid branch with no
    // DNS lookup. IPv4 is tried first, then IPv6.
    if (::inet_pton(AF_INET, texto.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(porta);
        tamanho = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, texto.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(porta);
        v6->sin6_flowinfo = 0;
        v6->sin6_scope_id = 0;
        tamanho = sizeof(sockaddr_in6);
    } else {
        // Marked as a settings error and given without the cable advice, since no connection was
        // tried.
        return std::unexpected(FalhaImpressao{true, "IP inválido."});
    }

    Socket s(::socket(endereco.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd() < 0) return std::unexpected(falha_de_rede(erro_do_sistema(errno)));
    // Non-blocking for the connect, so that its wait is bounded by tempos.conectar and not by the
    // system's own timeout.
    if (!modo_bloqueante(s.fd(), false)) return std::unexpected(falha_de_rede(erro_do_sistema(errno)));
    int r = ::connect(s.fd(), reinterpret_cast<sockaddr*>(&endereco), tamanho);
    // Copied at once, because the fcntl calls in modo_bloqueante may change errno.
    int erro_connect = r == 0 ? 0 : errno;
    // Going back to blocking does not disturb a connect still pending, and the sends below need
    // this mode for SO_SNDTIMEO to make them wait.
    if (!modo_bloqueante(s.fd(), true)) return std::unexpected(falha_de_rede(erro_do_sistema(errno)));
    if (r != 0) {
        // EINTR is waited for like EINPROGRESS: an interrupted connect carries on in the kernel.
        if (erro_connect != EINPROGRESS && erro_connect != EAGAIN && erro_connect != EINTR)
            return std::unexpected(falha_de_rede(erro_do_sistema(erro_connect)));
        if (auto falha = esperar_conexao(s.fd(), tempos.conectar)) return std::unexpected(falha_de_rede(*falha));
    }

    // 1500 ms becomes 1 second and 500000 microseconds; the remainder keeps tv_usec under one
    // million. The kernel reads a limit of zero as no timeout.
    timeval limite{};
    limite.tv_sec = static_cast<time_t>(tempos.envio.count() / 1000);
    limite.tv_usec = static_cast<suseconds_t>((tempos.envio.count() % 1000) * 1000);
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite) != 0)
        return std::unexpected(falha_de_rede(erro_do_sistema(errno)));

    // send may take fewer bytes than offered, so each round resumes at the first unsent byte. The
    // timeout holds for one send, so a slow printer that keeps receiving may take longer in total.
    std::size_t enviado = 0;
    while (enviado < bytes.size()) {
        auto n = std::min<std::size_t>(bytes.size() - enviado, std::numeric_limits<std::int32_t>::max());
        // MSG_NOSIGNAL: a printer that hangs up must not end the program with SIGPIPE.
        auto k = ::send(s.fd(), bytes.data() + enviado, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return std::unexpected(falha_de_rede(erro_do_sistema(errno)));
        if (k == 0) return std::unexpected(falha_de_rede("a impressora não recebeu o documento inteiro"));
        enviado += static_cast<std::size_t>(k);
    }
    // Success means that the system accepted the bytes, not that the printer has put them on
    // paper.
    return {};
}

}  // namespace balcora::plataforma
