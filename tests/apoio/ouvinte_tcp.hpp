#pragma once
// A stand-in network printer on 127.0.0.1: accepts one connection and keeps
// every byte until the sender closes (or, when asked, never reads, so the
// sender's buffers fill up).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace balcora::teste {

// A listening socket on 127.0.0.1 at a free port.
inline int escutar_local(int fila, std::uint16_t& porta) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, fila);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    porta = ntohs(a.sin_port);
    return fd;
}

// A port free on 127.0.0.1 now, for another program to listen on later.
// Taken below the range the system hands out on its own: a port from that
// range, once let go, can become the local end of any connection made
// meanwhile (a test run beside this one makes thousands), and the program
// would find its port taken.
inline std::uint16_t porta_livre() {
    unsigned menor = 32768;  // the range's first port
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> menor;
    const unsigned ate = menor > 1024 ? menor : 65536;
    const unsigned de = ate > 20000 ? ate - 20000 : 1024;
    std::mt19937 sorteio(std::random_device{}());
    for (int vez = 0; vez < 200; ++vez) {
        const auto porta = static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(de, ate - 1)(sorteio));
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta);
        const bool livre = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (livre) return porta;
    }
    std::uint16_t porta = 0;
    ::close(escutar_local(1, porta));
    return porta;
}

class OuvinteTcp {
public:
    explicit OuvinteTcp(bool ler = true) {
        fd_ = escutar_local(4, porta_);
        recebido_ = std::async(std::launch::async, [this, ler] {
            std::vector<std::uint8_t> dados;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return dados;
            conexao_ = c;
            if (!ler) return dados;
            std::uint8_t buf[65536];
            for (;;) {
                auto k = ::recv(c, buf, sizeof buf, 0);
                if (k <= 0) break;
                dados.insert(dados.end(), buf, buf + k);
            }
            return dados;
        });
    }
    ~OuvinteTcp() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (recebido_.valid()) recebido_.wait();
        if (conexao_ >= 0) ::close(conexao_);
    }
    OuvinteTcp(const OuvinteTcp&) = delete;
    OuvinteTcp& operator=(const OuvinteTcp&) = delete;

    std::uint16_t porta() const { return porta_; }
    // Every byte of the one connection, once the sender closed it (empty when nobody came in time).
    std::vector<std::uint8_t> bytes() {
        if (recebido_.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {};
        return recebido_.get();
    }

private:
    int fd_ = -1;
    int conexao_ = -1;
    std::uint16_t porta_ = 0;
    std::future<std::vector<std::uint8_t>> recebido_;
};

// A port on 127.0.0.1 that takes no new connection: its listener's queue is full and nobody accepts,
// so a connect waits with no answer, like a printer that is switched off behind a switch.
class PortaMuda {
public:
    PortaMuda() {
        fd_ = escutar_local(0, porta_);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta_);
        for (int i = 0; i < 3; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            enchimento_.push_back(c);
        }
    }
    ~PortaMuda() {
        for (int c : enchimento_) ::close(c);
        ::close(fd_);
    }
    PortaMuda(const PortaMuda&) = delete;
    PortaMuda& operator=(const PortaMuda&) = delete;
    std::uint16_t porta() const { return porta_; }

private:
    int fd_ = -1;
    std::uint16_t porta_ = 0;
    std::vector<int> enchimento_;
};

}  // namespace balcora::teste
