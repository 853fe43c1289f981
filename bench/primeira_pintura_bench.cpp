// From launch to the first painted page: the desktop program (on the
// demonstration store or on a store on disk) against a bare WebKitGTK window
// loading a small page and painting as the program paints
// (bench/piso/janela_nua.cpp), both on the same private X server and measured
// the same way: from the process's start until the middle of its window shows
// more than one colour (the page's text drawn), seen by polling the screen.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/apoio/pasta_temporaria.hpp"
#include "../tests/apoio/processo.hpp"
#include "../tests/apoio/xvfb.hpp"

using namespace balcora;
using Relogio = std::chrono::steady_clock;

namespace {

std::string pasta_do_programa() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A private X server and a session bus of its own, as a desktop session has
// (without one, each start would launch a bus before the tray is made).
struct Tela {
    std::optional<teste::Xvfb> xvfb = teste::iniciar_xvfb();
    Display* x = xvfb ? XOpenDisplay(xvfb->tela.c_str()) : nullptr;
    teste::Processo barramento{"/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}, {}};
    std::string endereco = barramento.iniciou() ? barramento.ler_linha().value_or("") : "";
    ~Tela() {
        barramento.sinalizar(SIGTERM);
        if (x) XCloseDisplay(x);
        if (xvfb) teste::parar_xvfb(*xvfb);
    }
    // Whether the screen's middle (inside any centred window of 1366x768 on
    // the 1600x900 screen) holds more than one colour.
    bool pintada() const {
        XImage* img = XGetImage(x, DefaultRootWindow(x), 400, 250, 800, 400, AllPlanes, ZPixmap);
        if (!img) return false;
        const unsigned long primeira = XGetPixel(img, 0, 0);
        bool outra = false;
        for (int y = 0; y < 400 && !outra; y += 2)
            for (int xx = 0; xx < 800 && !outra; ++xx) outra = XGetPixel(img, xx, y) != primeira;
        XDestroyImage(img);
        return outra;
    }
};

// Seconds from the start until the first painted page; none after 30 s.
std::optional<double> ate_a_pintura(const Tela& tela, const std::string& programa, const std::vector<std::string>& args,
                                    std::map<std::string, std::string> ambiente) {
    ambiente["DISPLAY"] = tela.xvfb->tela;
    ambiente["DBUS_SESSION_BUS_ADDRESS"] = tela.endereco;
    ambiente["NO_AT_BRIDGE"] = "1";
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) ambiente["XDG_RUNTIME_DIR"] = v;
    const auto t0 = Relogio::now();
    std::optional<double> segundos;
    {
        teste::Processo p(programa, args, ambiente);
        if (!p.iniciou()) return std::nullopt;
        while (Relogio::now() - t0 < std::chrono::seconds(30)) {
            if (tela.pintada()) {
                segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        p.sinalizar(SIGTERM);
    }
    // The screen is bare again before the next start.
    while (tela.pintada()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return segundos;
}

}  // namespace

// Each iteration starts both, one after the other; razao is the program's
// time over the bare window's. Argument 0: the demonstration; 1: a store on
// disk, made by a first start before the timing.
static void BM_PrimeiraPinturaLadoALado(benchmark::State& state) {
    Tela tela;
    if (!tela.x || tela.endereco.empty()) return state.SkipWithError("sem Xvfb ou sem dbus-daemon");
    teste::PastaTemporaria pasta;
    const std::map<std::string, std::string> ambiente{{"BALCORA_PASTA_DADOS", (pasta / "dados").string()},
                                                       {"COMPUTERNAME", "CAIXA1"}};
    // Another build of the program may be compared (before and after a change).
    const char* outro = std::getenv("BALCORA_BENCH_PROGRAMA");
    const std::string o_programa = outro ? outro : pasta_do_programa() + "/balcora";
    const std::vector<std::string> args = state.range(0) == 0 ? std::vector<std::string>{"--demo"}
                                                              : std::vector<std::string>{};
    if (state.range(0) == 1 && !ate_a_pintura(tela, o_programa, args, ambiente))
        return state.SkipWithError("a loja não abriu");
    double no_programa = 0, no_piso = 0;
    for (auto _ : state) {
        auto programa = ate_a_pintura(tela, o_programa, args, ambiente);
        auto piso = ate_a_pintura(tela, pasta_do_programa() + "/balcora_janela_nua", {}, {});
        if (!programa || !piso) return state.SkipWithError("uma das janelas não pintou em 30 s");
        no_programa += *programa;
        no_piso += *piso;
        state.SetIterationTime(*programa);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["programa_ms"] = 1000 * no_programa / n;
    state.counters["janela_nua_ms"] = 1000 * no_piso / n;
    state.counters["razao"] = no_programa / no_piso;
}
BENCHMARK(BM_PrimeiraPinturaLadoALado)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
