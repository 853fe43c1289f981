#pragma once
// A print scheduler of the tests' own: cupsd started in a fresh folder,
// listening only on a local socket there, with raw queues pointed at
// listeners the test opened. CUPS_SERVER points this process's print calls at
// it. Stopped by its process id when the object goes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apoio/pasta_temporaria.hpp"

extern char** environ;

namespace balcora::teste {

class CupsPrivado {
public:
    static constexpr const char* CUPSD = "/usr/sbin/cupsd";
    static constexpr const char* LPADMIN = "/usr/sbin/lpadmin";

    CupsPrivado() {
        if (::access(CUPSD, X_OK) != 0 || ::access(LPADMIN, X_OK) != 0) {
            motivo_ = "cupsd ou lpadmin não estão instalados (pacotes cups e cups-client)";
            return;
        }
        auto raiz = pasta_.caminho();
        for (const char* d : {"etc", "spool", "tmp", "cache", "state", "log"})
            std::filesystem::create_directories(raiz / d);
        std::filesystem::permissions(raiz, std::filesystem::perms::all ^ std::filesystem::perms::group_write ^
                                               std::filesystem::perms::others_write);
        soquete_ = (raiz / "cups.sock").string();
        std::ofstream(raiz / "etc/cupsd.conf") << "Listen " << soquete_ << "\n"
                                               << "LogLevel warn\nDefaultAuthType None\nBrowsing Off\n"
                                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                  "  </Limit>\n</Policy>\n";
        std::ofstream(raiz / "etc/cups-files.conf")
            << "ServerRoot " << (raiz / "etc").string() << "\nRequestRoot " << (raiz / "spool").string()
            << "\nTempDir " << (raiz / "tmp").string() << "\nCacheDir " << (raiz / "cache").string()
            << "\nStateDir " << (raiz / "state").string() << "\nErrorLog " << (raiz / "log/error_log").string()
            << "\nAccessLog " << (raiz / "log/access_log").string() << "\nPageLog "
            << (raiz / "log/page_log").string() << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
        pid_ = rodar({CUPSD, "-f", "-c", (raiz / "etc/cupsd.conf").string(), "-s",
                      (raiz / "etc/cups-files.conf").string()},
                     false);
        if (pid_ <= 0) {
            motivo_ = "não foi possível iniciar o cupsd";
            return;
        }
        // Ready once its socket takes connections (a few milliseconds; at most ten seconds).
        for (int i = 0; i < 500 && !atende(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!atende()) {
            motivo_ = "o cupsd não começou a atender";
            return;
        }
        ::setenv("CUPS_SERVER", soquete_.c_str(), 1);
    }
    ~CupsPrivado() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
    }
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    // Empty when the scheduler runs; otherwise why it could not.
    const std::string& motivo() const { return motivo_; }
    const std::string& soquete() const { return soquete_; }

    // A raw queue whose device is the listener at 127.0.0.1:porta.
    bool criar_fila(const std::string& nome, std::uint16_t porta) {
        return rodar({LPADMIN, "-h", soquete_, "-p", nome, "-E", "-v", "socket://127.0.0.1:" + std::to_string(porta),
                      "-m", "raw"},
                     true) == 0;
    }

private:
    bool atende() const {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", soquete_.c_str());
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    // Starts a program with its output discarded; with `esperar`, its exit code (or -1), else its pid.
    static int rodar(std::vector<std::string> argumentos, bool esperar) {
        std::vector<char*> argv;
        for (auto& a : argumentos) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        if (r != 0) return -1;
        if (!esperar) return pid;
        int st = 0;
        if (::waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
        return WEXITSTATUS(st);
    }

    PastaTemporaria pasta_;
    std::string soquete_;
    std::string motivo_;
    pid_t pid_ = -1;
};

}  // namespace balcora::teste
