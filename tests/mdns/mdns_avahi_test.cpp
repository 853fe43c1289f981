// The real responder: an announcement published through the system's Avahi
// daemon is found by the real browse. Everything runs inside a private
// network and mount namespace (unshare -n -m) holding only the loopback
// interface, with a D-Bus system bus and an Avahi daemon of the test's own on
// a private /run; nothing reaches the machine's networks or its own daemons.
// Exit code 77 (skipped) where namespaces may not be made.
#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apoio/aguardar.hpp"
#include "apoio/namespace_privado.hpp"
#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/rede/descoberta.hpp"
#include "app/rede/mdns_avahi.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

using teste::UNSHARE;
constexpr const char* DBUS_DAEMON = "/usr/bin/dbus-daemon";
constexpr const char* AVAHI_DAEMON = "/usr/sbin/avahi-daemon";

// Starts a program with its output discarded; it is killed if this process dies first.
pid_t iniciar(std::vector<std::string> argumentos) {
    const pid_t pai = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != pai) ::_exit(127);
    const int nulo = ::open("/dev/null", O_RDWR);
    ::dup2(nulo, 0);
    ::dup2(nulo, 1);
    ::dup2(nulo, 2);
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int esperar(pid_t pid) {
    int estado = 0;
    if (::waitpid(pid, &estado, 0) != pid) return -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

void parar(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    esperar(pid);
    pid = -1;
}

// A daemon gets ten seconds to come up.
using teste::aguardar;

bool atende(const char* soquete) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", soquete);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The daemon answers on the bus and has taken its host name.
bool avahi_rodando() {
    AvahiSimplePoll* laco = avahi_simple_poll_new();
    int erro = 0;
    AvahiClient* c = avahi_client_new(avahi_simple_poll_get(laco), AvahiClientFlags(0), nullptr, nullptr, &erro);
    const bool ok = c && avahi_client_get_state(c) == AVAHI_CLIENT_S_RUNNING;
    if (c) avahi_client_free(c);
    avahi_simple_poll_free(laco);
    return ok;
}

std::string ns(const char* caminho) {
    std::error_code ec;
    return std::filesystem::read_symlink(caminho, ec).string();
}

pid_t dbus = -1;
pid_t avahi = -1;

// Inside the namespace: loopback up with multicast, a private /run, the two daemons.
std::string montar_ambiente() {
    // Never outside a namespace of its own: the steps below would touch the machine.
    if (ns("/proc/self/ns/net") == ns("/proc/1/ns/net") || ns("/proc/self/ns/mnt") == ns("/proc/1/ns/mnt"))
        return "fora de um namespace privado";
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    const bool lo = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP | IFF_MULTICAST, ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
    ::close(fd);
    if (!lo) return "não foi possível ligar a interface lo";
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) return "não foi possível montar /run";
    ::mkdir("/run/dbus", 0755);
    ::mkdir("/run/avahi-daemon", 0755);
    std::ofstream("/run/avahi-teste.conf") << "[server]\nallow-interfaces=lo\nuse-ipv6=no\n"
                                               "[publish]\npublish-workstation=no\n";
    dbus = iniciar({DBUS_DAEMON, "--system", "--nofork", "--nopidfile"});
    if (!aguardar([] { return atende("/run/dbus/system_bus_socket"); })) return "o dbus-daemon não atendeu";
    avahi = iniciar({AVAHI_DAEMON, "-f", "/run/avahi-teste.conf", "--no-drop-root", "--no-chroot", "--no-rlimits"});
    if (!aguardar(avahi_rodando)) return "o avahi-daemon não ficou pronto";
    return {};
}

TEST(MdnsAvahi, AnnouncedServerIsFoundWithItsTxtAndLoopbackAddress) {
    AnuncianteAvahi anunciante;
    auto a = anunciante.anunciar(montar_anuncio("CAIXA-B", "Loja\tCentro", 47800));
    auto b = anunciante.anunciar(montar_anuncio("CAIXA-A", "Outra loja", 47801));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->nome_completo(), "Balcora CAIXA-B._balcora._tcp.local.");

    // Through the command, as the screen asks for it.
    teste::AppTeste app;
    app.estado->servicos_rede->navegador = std::make_shared<NavegadorAvahi>();
    app.entrar({Permissao::configurar_rede});
    auto r = app.chamar("rede_procurar");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, Json::parse(R"([
        {"loja": "Outra loja", "computador": "CAIXA-A", "endereco": "127.0.0.1:47801", "versao": 1},
        {"loja": "LojaCentro", "computador": "CAIXA-B", "endereco": "127.0.0.1:47800", "versao": 1}])"));
}

// The lifetimes the responder gives each record: its answer to a multicast
// query for the service type, read from the wire.
std::map<std::uint16_t, std::uint32_t> tempos_de_vida_na_rede() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int um = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &um, sizeof um);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(5353);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ip_mreq grupo{};
    grupo.imr_multiaddr.s_addr = ::inet_addr("224.0.0.251");
    grupo.imr_interface.s_addr = ::inet_addr("127.0.0.1");
    ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &grupo, sizeof grupo);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &grupo.imr_interface, sizeof grupo.imr_interface);
    const unsigned char ttl = 255;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    timeval espera{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);

    // One question: _balcora._tcp.local PTR IN.
    std::vector<std::uint8_t> pergunta{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (std::string rotulo : {"_balcora", "_tcp", "local"}) {
        pergunta.push_back(static_cast<std::uint8_t>(rotulo.size()));
        pergunta.insert(pergunta.end(), rotulo.begin(), rotulo.end());
    }
    pergunta.insert(pergunta.end(), {0, 0, 12, 0, 1});
    sockaddr_in destino = local;
    destino.sin_addr.s_addr = ::inet_addr("224.0.0.251");
    ::sendto(fd, pergunta.data(), pergunta.size(), 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino);

    std::map<std::uint16_t, std::uint32_t> tempos;
    std::uint8_t p[9000];
    auto completo = [&] {
        return std::ranges::all_of(std::array{1, 12, 16, 33}, [&](int t) { return tempos.contains(t); });
    };
    while (!completo()) {
        const auto n = ::recv(fd, p, sizeof p, 0);
        if (n < 12) break;
        if (!(p[2] & 0x80)) continue;  // our own question
        auto u16 = [&](std::size_t i) { return static_cast<std::uint16_t>(p[i] << 8 | p[i + 1]); };
        std::size_t i = 12;
        auto pular_nome = [&] {
            while (i < static_cast<std::size_t>(n) && p[i] != 0) {
                if ((p[i] & 0xC0) == 0xC0) {
                    ++i;
                    break;
                }
                i += p[i] + 1;
            }
            ++i;
        };
        for (int q = 0; q < u16(4); ++q) pular_nome(), i += 4;
        const int registros = u16(6) + u16(8) + u16(10);
        for (int r = 0; r < registros && i + 10 <= static_cast<std::size_t>(n); ++r) {
            pular_nome();
            const auto tipo = u16(i);
            const auto segundos = static_cast<std::uint32_t>(u16(i + 4)) << 16 | u16(i + 6);
            if (segundos > 0) tempos[tipo] = segundos;  // 0: a withdrawal, not a lifetime
            i += 10 + u16(i + 8);
        }
    }
    ::close(fd);
    return tempos;
}

TEST(MdnsAvahi, RecordLifetimesAreTheRecommendedOnes) {
    AnuncianteAvahi anunciante;
    auto a = anunciante.anunciar(montar_anuncio("CAIXA-01", "Loja", 47800));
    ASSERT_TRUE(a);
    // PTR (12) and TXT (16): 4500 s; the SRV (33) and the address records (A 1, AAAA 28): 120 s.
    auto tempos = tempos_de_vida_na_rede();
    for (int tipo : {1, 12, 16, 33}) EXPECT_TRUE(tempos.contains(tipo)) << "tipo " << tipo;
    for (const auto& [tipo, segundos] : tempos)
        EXPECT_EQ(segundos, tipo == 12 || tipo == 16 ? 4500u : 120u) << "tipo " << tipo;
}

TEST(MdnsAvahi, WithoutDaemonNothingIsAnnouncedAndTheBrowseFails) {
    parar(avahi);
    AnuncianteAvahi anunciante;
    EXPECT_FALSE(anunciante.anunciar(montar_anuncio("CAIXA-01", "Loja", 47800)));
    NavegadorAvahi navegador;
    auto r = procurar_servidores(navegador);
    ASSERT_FALSE(r);
    EXPECT_EQ(rede::mensagem(r.error()), "O servidor não respondeu. Confira se ele está ligado e na mesma rede.");
}

}  // namespace

int main(int argc, char** argv) {
    if (int r = teste::entrar_no_namespace(argc, argv, {"-n", "-m"}, {UNSHARE, DBUS_DAEMON, AVAHI_DAEMON},
                                            "util-linux, dbus, avahi-daemon");
        r >= 0)
        return r;
    ::testing::InitGoogleTest(&argc, argv);
    if (auto motivo = montar_ambiente(); !motivo.empty()) {
        std::fprintf(stderr, "%s\n", motivo.c_str());
        parar(avahi);
        parar(dbus);
        return 1;
    }
    const int r = RUN_ALL_TESTS();
    parar(avahi);
    parar(dbus);
    return r;
}
