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

#include "apoio/xvfb.hpp"

namespace balcora::teste {

class XvfbMonitores {
public:
    static bool garantir() {
        static XvfbMonitores x;
        return x.pronto_;
    }

private:
    XvfbMonitores() {
        auto x = iniciar_xvfb({"-noreset"});
        if (!x) return;
        xvfb_ = *x;
        setenv("DISPLAY", xvfb_.tela.c_str(), 1);
        pronto_ = definir_monitores();
    }
    ~XvfbMonitores() { parar_xvfb(xvfb_); }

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

    Xvfb xvfb_;
    bool pronto_ = false;
};

}  // namespace balcora::teste
