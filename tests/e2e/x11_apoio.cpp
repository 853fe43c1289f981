// What the remote-support end-to-end test asks of the X server besides the
// program: "ponteiro" prints where the pointer is ("x y", XQueryPointer);
// "fundo" paints the root window in four coloured quarters (red, green, blue,
// white), a picture the attendant must see wherever the program's window
// leaves the desktop uncovered; "emergencia" presses Ctrl+Alt+F12 as a
// keyboard would (X Test), wherever the focus is; "presas" prints the keys
// and mouse buttons down ("teclas=50 botoes=1", the X keycodes and button
// numbers); "apertar" presses the left Shift (X Test) and leaves it down;
// "teclas" reads lines of key names (X keysym names: "7", "Return", "F10"),
// presses and releases each key of a line in turn wherever the focus is, as a
// keyboard (or a barcode reader) does, and answers "ok" once the server has them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const std::string pedido = argc > 1 ? argv[1] : "";
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const Window raiz = DefaultRootWindow(d);
    if (pedido == "ponteiro") {
        Window r, f;
        int x = 0, y = 0, wx, wy;
        unsigned m = 0;
        XQueryPointer(d, raiz, &r, &f, &x, &y, &wx, &wy, &m);
        std::printf("%d %d\n", x, y);
    } else if (pedido == "fundo") {
        const int w = DisplayWidth(d, 0), h = DisplayHeight(d, 0);
        GC gc = XCreateGC(d, raiz, 0, nullptr);
        const unsigned long cores[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int i = 0; i < 4; ++i) {
            XSetForeground(d, gc, cores[i]);
            XFillRectangle(d, raiz, gc, (i % 2) * w / 2, (i / 2) * h / 2, w / 2, h / 2);
        }
        XFreeGC(d, gc);
        XSync(d, False);
    } else if (pedido == "presas") {
        char mapa[32];
        XQueryKeymap(d, mapa);
        std::string teclas, botoes;
        for (int k = 8; k < 256; ++k)
            if (mapa[k / 8] & (1 << (k % 8))) teclas += (teclas.empty() ? "" : ",") + std::to_string(k);
        Window r, f;
        int x, y, wx, wy;
        unsigned m = 0;
        XQueryPointer(d, raiz, &r, &f, &x, &y, &wx, &wy, &m);
        for (int b = 1; b <= 5; ++b)
            if (m & (Button1Mask << (b - 1))) botoes += (botoes.empty() ? "" : ",") + std::to_string(b);
        std::printf("teclas=%s botoes=%s\n", teclas.c_str(), botoes.c_str());
    } else if (pedido == "apertar") {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, CurrentTime);
        XSync(d, False);
    } else if (pedido == "emergencia") {
        const KeySym teclas[] = {XK_Control_L, XK_Alt_L, XK_F12};
        for (KeySym k : teclas) XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, CurrentTime);
        for (int i = 2; i >= 0; --i) XTestFakeKeyEvent(d, XKeysymToKeycode(d, teclas[i]), False, CurrentTime);
        XSync(d, False);
    } else if (pedido == "teclas") {
        for (std::string linha; std::getline(std::cin, linha);) {
            std::istringstream nomes(linha);
            for (std::string nome; nomes >> nome;) {
                const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(nome.c_str()));
                if (k == 0) return 3;
                XTestFakeKeyEvent(d, k, True, CurrentTime);
                XTestFakeKeyEvent(d, k, False, CurrentTime);
            }
            XSync(d, False);
            std::printf("ok\n");
            std::fflush(stdout);
        }
    } else {
        return 2;
    }
    XCloseDisplay(d);
    return 0;
}
