#pragma once
// Starts a private Xvfb and lets the server choose its display number
// (-displayfd): picking a "free" number ourselves races with the other test
// processes doing the same, and the loser would end up drawing on a display
// that disappears when its owner finishes.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace balcora::teste {

struct Xvfb {
    pid_t pid = -1;
    std::string tela;  // ":N"
};

// Extra arguments go after the screen's (`tela`: width x height x depth); nothing when Xvfb is missing or
// does not come up within ten seconds.
inline std::optional<Xvfb> iniciar_xvfb(const std::vector<std::string>& extras = {},
                                        const std::string& tela = "1600x900x24") {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) return std::nullopt;
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a test that crashed
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", tela, "-nolisten", "tcp"};
        args.insert(args.end(), extras.begin(), extras.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/usr/bin/Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string numero;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        numero.push_back(c);
    }
    close(fds[0]);
    if (numero.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return Xvfb{pid, ":" + numero};
}

inline void parar_xvfb(Xvfb& x) {
    if (x.pid > 0) {
        kill(x.pid, SIGTERM);
        waitpid(x.pid, nullptr, 0);
        x.pid = -1;
    }
}

}  // namespace balcora::teste
