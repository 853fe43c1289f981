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

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/rede/descoberta.hpp"
#include "app/rede/mdns_avahi.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

constexpr const char* UNSHARE = "/usr/bin/unshare";
constexpr const char* DBUS_DAEMON = "/usr/bin/dbus-daemon";
constexpr const char* AVAHI_DAEMON = "/usr/sbin/avahi-daemon";
constexpr const char* DENTRO = "--dentro-do-namespace";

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

// Waits for a daemon to come up: at most ten seconds.
template <class F>
bool aguardar(F&& pronto) {
    for (int i = 0; i < 500; ++i) {
        if (pronto()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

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
    const bool dentro = argc > 1 && std::string(argv[1]) == DENTRO;
    if (!dentro) {
        for (const char* p : {UNSHARE, DBUS_DAEMON, AVAHI_DAEMON})
            if (::access(p, X_OK) != 0) {
                std::fprintf(stderr, "falta %s (pacotes util-linux, dbus, avahi-daemon)\n", p);
                return 1;
            }
        if (esperar(iniciar({UNSHARE, "-n", "-m", "/bin/true"})) != 0) {
            std::fprintf(stderr, "unshare -n -m não é permitido aqui: teste pulado\n");
            return 77;
        }
        std::vector<std::string> args{UNSHARE, "-n", "-m", ns("/proc/self/exe"), DENTRO};
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        std::vector<char*> v;
        for (auto& a : args) v.push_back(a.data());
        v.push_back(nullptr);
        ::execv(UNSHARE, v.data());
        std::perror("unshare");
        return 1;
    }
    argv[1] = argv[0];
    ++argv;
    --argc;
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
