/*
 * Reads the monitors of the X11 desktop and picks or places things on them. Each monitor query
 * opens a display connection of its own and closes it before returning, so nothing is cached
 * between calls. The lookup by number and the choice of the primary monitor both start from that
 * fresh list, in its order, while window placement is plain arithmetic on one monitor.
 */
#include "plataforma/suporte/x11_telas.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <limits>

namespace balcora::plataforma {

std::vector<MonitorDaTela> TelasX11::monitores() {
    std::vector<MonitorDaTela> lista;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return lista;
    const Window raiz = DefaultRootWindow(d);
    int evento = 0, erro = 0, maior = 0, menor = 0;
    int n = 0;
    XRRMonitorInfo* info = nullptr;
    // XRRGetMonitors needs RandR 1.5, so with 1.4 `info` stays null and the single-screen entry
    // below is used.
    if (XRRQueryExtension(d, &evento, &erro) && XRRQueryVersion(d, &maior, &menor) &&
        (maior > 1 || (maior == 1 && menor >= 5)))
        info = XRRGetMonitors(d, raiz, True, &n);
    for (int i = 0; info && i < n; ++i) {
        MonitorDaTela m;
        if (char* nome = XGetAtomName(d, info[i].name)) {
            m.dispositivo = nome;
            XFree(nome);
        }
        m.x = info[i].x;
        m.y = info[i].y;
        m.largura = info[i].width;
        m.altura = info[i].height;
        m.principal = info[i].primary != 0;
        lista.push_back(std::move(m));
    }
    if (info) XRRFreeMonitors(info);
    if (lista.empty()) {
        const int tela = DefaultScreen(d);
        lista.push_back({"screen", 0, 0, DisplayWidth(d, tela), DisplayHeight(d, tela), true});
    }
    XCloseDisplay(d);
    return lista;
}

std::optional<std::string> TelasX11::dispositivo(std::uint32_t n) {
    auto lista = monitores();
    if (n >= lista.size()) return std::nullopt;
    return lista[n].dispositivo;
}

std::optional<std::size_t> indice_principal(const std::vector<MonitorDaTela>& lista) {
    if (lista.empty()) return std::nullopt;
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (lista[i].principal) return i;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const auto& m = lista[i];
        // The right and bottom edges are exclusive: a monitor at x = -1920 with width 1920 ends at
        // 0 and does not hold the origin.
        if (m.x <= 0 && m.y <= 0 && m.x + m.largura > 0 && m.y + m.altura > 0) return i;
    }
    return 0;
}

std::optional<MonitorDaTela> TelasX11::principal() {
    auto lista = monitores();
    auto i = indice_principal(lista);
    if (!i) return std::nullopt;
    return lista[*i];
}

std::pair<int, int> posicao_no_topo(const MonitorDaTela& monitor, double escala, int largura) {
    const double s = std::max(escala, 0.5);
    // With a 1920 wide monitor at x = 1920, `escala` 1.5 and `largura` 400, this is (1280 - 400) /
    // 2 + 1280 = 1720. A window wider than the monitor starts at its left edge.
    const double x = std::max((monitor.largura / s - largura) / 2, 0.0) + monitor.x / s;
    return {static_cast<int>(x), 0};
}

}  // namespace balcora::plataforma
