#pragma once
// A private X display for tests that open real windows: starts Xvfb on a free
// display number once per test process and points DISPLAY at it. Tests skip
// when Xvfb is not installed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace balcora::teste {

class TelaVirtual {
public:
    // True when a display is ready (ours or one already given).
    static bool garantir() {
        static TelaVirtual tela;
        return tela.pronta_;
    }

private:
    TelaVirtual() {
        if (const char* d = std::getenv("DISPLAY"); d && *d && std::getenv("BALCORA_TESTE_NOVA_TELA") == nullptr) {
            pronta_ = true;
            return;
        }
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
        for (int n = 200 + static_cast<int>(getpid() % 500); n < 1200; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            const std::string tela = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                execl("/usr/bin/Xvfb", "Xvfb", tela.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            const auto soquete = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100 && !std::filesystem::exists(soquete); ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (std::filesystem::exists(soquete)) {
                setenv("DISPLAY", tela.c_str(), 1);
                pronta_ = true;
                return;
            }
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~TelaVirtual() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid_ = -1;
    bool pronta_ = false;
};

}  // namespace balcora::teste
