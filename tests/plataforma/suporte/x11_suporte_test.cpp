// The X11 side of remote support without a server: scan codes to X keycodes,
// absolute positions back to pixels, wheel units to notches, and the banner's
// place on the primary monitor.
#include <gtest/gtest.h>

#include "plataforma/suporte/x11_entrada.hpp"
#include "plataforma/suporte/x11_telas.hpp"

using namespace balcora::plataforma;

namespace {

TEST(SuporteX11Puro, TeclaXDoScan) {
    struct Caso {
        std::uint16_t scan;
        bool estendida;
        std::optional<std::uint8_t> tecla;
    };
    const Caso casos[] = {
        {0x01, false, 9},   {0x1E, false, 38},  {0x1C, false, 36},  {0x1C, true, 104}, {0x1D, true, 105},
        {0x45, true, 77},   {0x48, true, 111},  {0x48, false, 80},  {0x58, false, 96}, {0x56, false, 94},
        {0x73, false, 97},  {0x7E, false, 129}, {0x5D, true, 135},  {0x59, false, std::nullopt},
        {0x2A, true, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(tecla_x_do_scan(c.scan, c.estendida), c.tecla) << c.scan << c.estendida;
}

TEST(SuporteX11Puro, PixelDoAbsolutoDesfazOMapeamento) {
    for (std::int32_t tamanho : {2, 600, 1600, 3840, 65536}) {
        for (std::int32_t p : {0, 1, tamanho / 2, tamanho - 2, tamanho - 1}) {
            const std::int32_t absoluto =
                static_cast<std::int32_t>((std::int64_t{p} * 65535 + (tamanho - 1) / 2) / (tamanho - 1));
            EXPECT_EQ(pixel_do_absoluto(absoluto, 100, tamanho), 100 + p) << tamanho << " " << p;
        }
    }
}

TEST(SuporteX11Puro, RodaEmEntalhes) {
    AcumuladorRoda r;
    struct Passo {
        std::int32_t unidades, entalhes;
    };
    for (auto [u, n] : {Passo{1200, 10}, Passo{60, 0}, Passo{60, 1}, Passo{-100, 0}, Passo{-140, -2}, Passo{-120, -1}})
        EXPECT_EQ(r.passos(u), n) << u;
}

TEST(SuporteX11Puro, FaixaNoTopoDoMonitorPrincipal) {
    struct Caso {
        MonitorDaTela monitor;
        double escala;
        std::pair<int, int> posicao;
    };
    const Caso casos[] = {
        {{"A", 0, 0, 1920, 1080}, 1.5, {330, 0}},
        {{"A", 0, 0, 1920, 1080}, 1.0, {650, 0}},
        {{"A", 0, 0, 800, 600}, 2.0, {0, 0}},  // narrower than the banner
        {{"A", 1920, 200, 1000, 800}, 0.1, {4530, 0}},  // the scale counts as 0.5 at least
    };
    for (const auto& c : casos) EXPECT_EQ(posicao_no_topo(c.monitor, c.escala, 620), c.posicao) << c.escala;
}

}  // namespace
