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

#include "apoio/xvfb.hpp"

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
        auto x = iniciar_xvfb();
        if (!x) return;
        xvfb_ = *x;
        setenv("DISPLAY", xvfb_.tela.c_str(), 1);
        pronta_ = true;
    }
    ~TelaVirtual() { parar_xvfb(xvfb_); }

    Xvfb xvfb_;
    bool pronta_ = false;
};

}  // namespace balcora::teste
