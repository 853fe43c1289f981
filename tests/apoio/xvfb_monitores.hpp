#pragma once
// A private X server for the remote-support tests: Xvfb on a free display of
// 1600 × 900, split into two monitors through RandR ("ESQ", primary, 1000
// pixels wide, and "DIR", 600 wide, to its right), with DISPLAY pointing at
// it. Started once per test process, without the reset that would drop the
// monitors when the last client leaves; none when Xvfb is not installed.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace balcora::teste {

class XvfbMonitores {
public:
    static bool garantir() {
        static XvfbMonitores x;
        return x.pronto_;
    }

private:
    XvfbMonitores() {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
        for (int n = 300 + static_cast<int>(getpid() % 600); n < 1400; ++n) {
            const std::string soquete = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") || std::filesystem::exists(soquete))
                continue;
            const std::string tela = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a test that crashed
                execl("/usr/bin/Xvfb", "Xvfb", tela.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 200 && !std::filesystem::exists(soquete); ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (!std::filesystem::exists(soquete)) {
                kill(pid_, SIGTERM);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                continue;
            }
            setenv("DISPLAY", tela.c_str(), 1);
            pronto_ = definir_monitores();
            return;
        }
    }
    ~XvfbMonitores() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    static bool definir_monitores() {
        Display* d = nullptr;
        for (int i = 0; i < 100 && !(d = XOpenDisplay(nullptr)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!d) return false;
        const Window raiz = DefaultRootWindow(d);
        // The server's own output becomes the left monitor, so no automatic one stays.
        XRRScreenResources* recursos = XRRGetScreenResources(d, raiz);
        RROutput saida = recursos && recursos->noutput > 0 ? recursos->outputs[0] : None;
        struct Def {
            const char* nome;
            int x, largura;
            bool principal;
            RROutput* saidas;
            int nsaidas;
        };
        const Def defs[] = {{"ESQ", 0, 1000, true, &saida, saida != None ? 1 : 0}, {"DIR", 1000, 600, false, nullptr, 0}};
        for (const auto& def : defs) {
            XRRMonitorInfo* m = XRRAllocateMonitor(d, def.nsaidas);
            m->name = XInternAtom(d, def.nome, False);
            m->primary = def.principal;
            m->x = def.x;
            m->y = 0;
            m->width = def.largura;
            m->height = 900;
            m->mwidth = def.largura / 4;
            m->mheight = 225;
            for (int i = 0; i < def.nsaidas; ++i) m->outputs[i] = def.saidas[i];
            XRRSetMonitor(d, raiz, m);
            XRRFreeMonitors(m);
        }
        if (recursos) XRRFreeScreenResources(recursos);
        XSync(d, False);
        XCloseDisplay(d);
        return true;
    }

    pid_t pid_ = -1;
    bool pronto_ = false;
};

}  // namespace balcora::teste
