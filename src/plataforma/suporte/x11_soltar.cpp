/*
 * Asks the X server which keys and buttons its X Test devices hold down and sends a fake release
 * for each. It opens a connection for this one task, lists the input devices, picks the slaves
 * with "XTEST" in their name and reads the state of each. Without a display or the needed
 * extensions it releases nothing.
 */
#include "plataforma/suporte/x11_soltar.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <string_view>

namespace balcora::plataforma {

namespace {

// Calls `f` with the number of each bit set in the first `n` bits of `bits`.
template <class F>
void para_cada_bit(const char* bits, int n, F f) {
    // The lowest bit of each byte comes first: number 37 is bit 5 of byte 4.
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bits[i / 8]) & (1u << (i % 8))) f(i);
}

void soltar_do_dispositivo(Display* d, XID id) {
    XDevice* dispositivo = XOpenDevice(d, id);
    if (!dispositivo) return;
    if (XDeviceState* estado = XQueryDeviceState(d, dispositivo)) {
        auto* classe = estado->data;
        // The class records lie one after another and differ in size, so each step advances by the
        // record's own `length` in bytes.
        for (int i = 0; i < estado->num_classes; ++i) {
            if (classe->c_class == KeyClass) {
                const auto* k = reinterpret_cast<XKeyState*>(classe);
                para_cada_bit(k->keys, 256, [&](int codigo) {
                    // X keycodes start at 8; lower bits stand for no key.
                    if (codigo >= 8) XTestFakeKeyEvent(d, static_cast<unsigned>(codigo), False, CurrentTime);
                });
            } else if (classe->c_class == ButtonClass) {
                const auto* b = reinterpret_cast<XButtonState*>(classe);
                para_cada_bit(b->buttons, 256, [&](int botao) {
                    if (botao >= 1) XTestFakeButtonEvent(d, static_cast<unsigned>(botao), False, CurrentTime);
                });
            }
            classe = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(classe) + classe->length);
        }
        XFreeDeviceState(estado);
    }
    XCloseDevice(d, dispositivo);
}

}  // namespace

void soltar_entrada_sintetica_x11() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    int opcode = 0, evento = 0, erro = 0, maior = 2, menor = 0;
    // XIQueryVersion reads the wanted version, 2.0, from `maior` and `menor` and must precede the
    // other XInput 2 requests; the X Test query then overwrites both.
    if (XQueryExtension(d, "XInputExtension", &opcode, &evento, &erro) && XIQueryVersion(d, &maior, &menor) == Success &&
        XTestQueryExtension(d, &evento, &erro, &maior, &menor)) {
        int n = 0;
        if (XIDeviceInfo* lista = XIQueryDevice(d, XIAllDevices, &n)) {
            // Every master has its own X Test keyboard and pointer, named after it.
            for (int i = 0; i < n; ++i) {
                const std::string_view nome = lista[i].name ? lista[i].name : "";
                const bool escravo = lista[i].use == XISlaveKeyboard || lista[i].use == XISlavePointer;
                if (escravo && nome.find("XTEST") != std::string_view::npos) soltar_do_dispositivo(d, lista[i].deviceid);
            }
            XIFreeDeviceInfo(lista);
        }
    }
    // Waits until the server has handled the releases before the connection closes.
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace balcora::plataforma
