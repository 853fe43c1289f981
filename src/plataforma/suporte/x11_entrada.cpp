/*
 * Turns synthesized inputs into X Test requests on a private display connection, which is opened
 * on demand and kept. A batch runs under one lock: enviar() first asks the server for its keycode
 * range and button count, then translates each input in order and finally waits until the server
 * has processed them. Scan codes become keycodes, absolute positions become pixels, and wheel
 * units become button clicks through accumulators that carry fractions of a notch from one batch
 * to the next.
 */
#include "plataforma/suporte/x11_entrada.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <cmath>

namespace balcora::plataforma {

namespace {

// `scan` is kept without its prefix, so it is comparable only when the input is flagged as
// extended.
struct Estendida {
    std::uint16_t scan;
    std::uint8_t tecla;  // the kernel's key number
};
// The keys whose set-1 code carries the E0 prefix, and NumLock.
constexpr std::array<Estendida, 19> ESTENDIDAS{{{0x1C, 96},  {0x1D, 97},  {0x35, 98},  {0x37, 99},  {0x38, 100},
                                                {0x45, 69},  {0x47, 102}, {0x48, 103}, {0x49, 104}, {0x4B, 105},
                                                {0x4D, 106}, {0x4F, 107}, {0x50, 108}, {0x51, 109}, {0x52, 110},
                                                {0x53, 111}, {0x5B, 125}, {0x5C, 126}, {0x5D, 127}}};

// The server has no wheel request here: one notch is one press and release. Zero steps send
// nothing.
void clicar(Display* d, unsigned botao, std::int32_t passos) {
    for (std::int32_t i = 0; i < passos; ++i) {
        XTestFakeButtonEvent(d, botao, True, CurrentTime);
        XTestFakeButtonEvent(d, botao, False, CurrentTime);
    }
}

}  // namespace

// The same code differs with the prefix: 0x1D alone gives 29 + 8 = 37, extended it gives 97 + 8 =
// 105. An unknown code gives none, and enviar() skips it.
std::optional<std::uint8_t> tecla_x_do_scan(std::uint16_t scan, bool estendida) {
    constexpr std::uint8_t DESLOCAMENTO = 8;
    if (estendida) {
        for (const auto& e : ESTENDIDAS)
            if (e.scan == scan) return static_cast<std::uint8_t>(e.tecla + DESLOCAMENTO);
        return std::nullopt;
    }
    // The first 88 codes are the kernel's key numbers themselves.
    if (scan >= 0x01 && scan <= 0x58) return static_cast<std::uint8_t>(scan + DESLOCAMENTO);
    if (scan == 0x73) return 89 + DESLOCAMENTO;   // the ABNT/JIS key beside the right Shift
    if (scan == 0x7E) return 121 + DESLOCAMENTO;  // the keypad's comma
    return std::nullopt;
}

std::int32_t pixel_do_absoluto(std::int32_t absoluto, std::int32_t origem, std::int32_t tamanho) {
    // One pixel or less leaves no distance to scale.
    if (tamanho <= 1) return origem;
    // Scaled by `tamanho - 1`, so both ends are reachable, and rounded to the nearest. On 1920
    // pixels 32768 gives 960 and 65535 gives 1919. The product is 64 bits wide because a very wide
    // axis would overflow 32.
    const std::int64_t p = (std::int64_t{absoluto} * (tamanho - 1) + 32767) / 65535;
    return static_cast<std::int32_t>(origem + p);
}

std::int32_t AcumuladorRoda::passos(std::int32_t unidades) {
    resto_ += unidades;
    // Division truncates towards zero, so the remainder keeps its sign: 50, 50, 50 give 0, 0, 1
    // with 30 left, and -130 from zero gives -1 with -10 left.
    const std::int32_t n = resto_ / 120;
    resto_ -= n * 120;
    return n;
}

InjetorX11::~InjetorX11() {
    if (d_) XCloseDisplay(d_);
}

Display* InjetorX11::conexao() {
    if (d_) return d_;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    int evento = 0, erro = 0, maior = 0, menor = 0;
    if (!XTestQueryExtension(d, &evento, &erro, &maior, &menor)) {
        XCloseDisplay(d);
        return nullptr;
    }
    // Stored only after X Test has answered; after a failure `d_` stays null and the next call
    // tries again.
    d_ = d;
    return d_;
}

AreaVirtual InjetorX11::area_virtual() {
    std::scoped_lock lk(m_);
    Display* d = conexao();
    if (!d) return {};
    const int tela = DefaultScreen(d);
    return {0, 0, DisplayWidth(d, tela), DisplayHeight(d, tela)};
}

void InjetorX11::enviar(std::span<const EntradaSintetica> entradas) {
    std::scoped_lock lk(m_);
    Display* d = conexao();
    if (!d) return;
    const int tela = DefaultScreen(d);
    const std::int32_t largura = DisplayWidth(d, tela), altura = DisplayHeight(d, tela);
    // Keycodes and buttons outside the server's ranges are skipped: the server would answer with
    // an error, and Xlib's default handler ends the program on one.
    int menor_tecla = 0, maior_tecla = 0;
    XDisplayKeycodes(d, &menor_tecla, &maior_tecla);
    std::array<unsigned char, 32> mapa{};
    const int botoes = XGetPointerMapping(d, mapa.data(), static_cast<int>(mapa.size()));
    auto botao = [&](unsigned b, bool desce) {
        if (static_cast<int>(b) <= botoes) XTestFakeButtonEvent(d, b, desce ? True : False, CurrentTime);
    };
    for (const EntradaSintetica& e : entradas) {
        if (e.tipo == EntradaSintetica::Tipo::teclado) {
            auto tecla = tecla_x_do_scan(e.scan, (e.flags & TECLA_ESTENDIDA) != 0);
            if (tecla && *tecla >= menor_tecla && *tecla <= maior_tecla)
                XTestFakeKeyEvent(d, *tecla, (e.flags & TECLA_SOBE) ? False : True, CurrentTime);
            continue;
        }
        // Movement goes before the buttons, so an input carrying both clicks at the new position.
        // Relative movement is ignored.
        if ((e.flags & MOUSE_MOVER) && (e.flags & MOUSE_ABSOLUTO))
            XTestFakeMotionEvent(d, tela, pixel_do_absoluto(e.dx, 0, largura), pixel_do_absoluto(e.dy, 0, altura),
                                 CurrentTime);
        if (e.flags & MOUSE_ESQUERDO_DESCE) botao(1, true);
        if (e.flags & MOUSE_ESQUERDO_SOBE) botao(1, false);
        if (e.flags & MOUSE_MEIO_DESCE) botao(2, true);
        if (e.flags & MOUSE_MEIO_SOBE) botao(2, false);
        if (e.flags & MOUSE_DIREITO_DESCE) botao(3, true);
        if (e.flags & MOUSE_DIREITO_SOBE) botao(3, false);
        // Wheel notches are buttons 4 (away from the user) and 5; tilts 6 (left) and 7.
        if (e.flags & MOUSE_RODA) {
            // Units are accumulated even when the pointer has too few buttons to send them.
            const std::int32_t n = vertical_.passos(e.dados);
            if (botoes >= 5) clicar(d, n > 0 ? 4 : 5, std::abs(n));
        }
        if (e.flags & MOUSE_RODA_HORIZONTAL) {
            const std::int32_t n = horizontal_.passos(e.dados);
            if (botoes >= 7) clicar(d, n > 0 ? 7 : 6, std::abs(n));
        }
    }
    // Processed before the next event is admitted: what the held lists say was sent has arrived.
    XSync(d, False);
}

}  // namespace balcora::plataforma
