/*
 * Takes Ctrl+Alt+F12 on the root window and runs a callback from a thread with an X connection of
 * its own. registrar() starts that thread and waits, up to a limit, for its promise to say whether
 * the key was taken. Presses then arrive by two paths, the key grab and the input extension's raw
 * events, and a flag shared by both keeps a press heard twice from counting twice. An eventfd
 * owned jointly by the thread and its registration ends the watch.
 */
#include "plataforma/suporte/x11_tecla.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace balcora::plataforma {

namespace {

// With Ctrl and Alt held, the common keymaps turn F12 into a switch to the
// twelfth text console; the key is the same either way.
constexpr xcb_keysym_t TROCA_VT_12 = 0x1008FE0C;
constexpr xcb_keysym_t F12 = 0xFFC9, NUM_LOCK = 0xFF7F, SCROLL_LOCK = 0xFF14, ALT_L = 0xFFE9, ALT_R = 0xFFEA;
constexpr std::uint32_t REPETICAO = XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT;

// Read from the server once, when the thread starts, and not changed afterwards.
struct Teclado {
    std::vector<xcb_keycode_t> f12;
    std::set<xcb_keycode_t> control, alt;  // keys that set each modifier
    std::uint16_t mascara_alt = XCB_MOD_MASK_1;
    std::vector<std::uint16_t> travas;  // every combination of the lock modifiers
};

Teclado ler_teclado(xcb_connection_t* c) {
    Teclado t;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t menor = setup->min_keycode, maior = setup->max_keycode;
    auto* mapa = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, menor, maior - menor + 1), nullptr);
    // Tells whether key `k` carries symbol `s` in any column. The reply is a flat array with `n`
    // symbols for each keycode, counted from `menor`. Without a reply no key matches, so no F12 is
    // found and the registration fails.
    auto tem = [&](xcb_keycode_t k, xcb_keysym_t s) {
        if (!mapa || k < menor) return false;
        const xcb_keysym_t* simbolos = xcb_get_keyboard_mapping_keysyms(mapa);
        const int n = mapa->keysyms_per_keycode;
        for (int i = 0; i < n; ++i)
            if (simbolos[(k - menor) * n + i] == s) return true;
        return false;
    };
    // The counter is an int: `maior` may be 255, where an 8-bit keycode would wrap to 0 and the
    // loop would never end.
    for (int k = menor; k <= maior; ++k)
        if (tem(static_cast<xcb_keycode_t>(k), F12) || tem(static_cast<xcb_keycode_t>(k), TROCA_VT_12))
            t.f12.push_back(static_cast<xcb_keycode_t>(k));
    std::uint16_t num = 0, scroll = 0;
    if (auto* mod = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* teclas = xcb_get_modifier_mapping_keycodes(mod);
        const int por = mod->keycodes_per_modifier;
        // Eight rows of `por` keycodes: Shift, Lock, Control, then Mod1 to Mod5. With `por` 4,
        // Control (row 2) takes entries 8 to 11. A zero entry is an unused place.
        for (int m = 0; m < 8; ++m) {
            for (int i = 0; i < por; ++i) {
                const xcb_keycode_t k = teclas[m * por + i];
                if (k == 0) continue;
                if (m == 2) t.control.insert(k);
                if (tem(k, NUM_LOCK)) num = static_cast<std::uint16_t>(1u << m);
                if (tem(k, SCROLL_LOCK)) scroll = static_cast<std::uint16_t>(1u << m);
                if (m >= 3 && (tem(k, ALT_L) || tem(k, ALT_R))) t.mascara_alt = static_cast<std::uint16_t>(1u << m);
            }
        }
        // Alt's keys need a second pass, since its row is known only once all rows are read. The
        // mask is turned back into a row number: 0x08 gives 3.
        int indice_alt = 3;
        for (int m = 3; m < 8; ++m)
            if ((1u << m) == t.mascara_alt) indice_alt = m;
        for (int i = 0; i < por; ++i)
            if (const xcb_keycode_t k = teclas[indice_alt * por + i]; k != 0) t.alt.insert(k);
        std::free(mod);
    }
    std::free(mapa);
    // A grab matches the exact modifier state, so Ctrl+Alt with Num Lock on is a different
    // combination. With Lock 0x02, Num Lock 0x10 and no Scroll Lock, the set holds 0x00, 0x02,
    // 0x10 and 0x12; being a set, it drops the repeats an unmapped lock brings.
    std::set<std::uint16_t> travas;
    for (std::uint16_t a : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}})
        for (std::uint16_t b : {std::uint16_t{0}, num})
            for (std::uint16_t d : {std::uint16_t{0}, scroll}) travas.insert(static_cast<std::uint16_t>(a | b | d));
    t.travas.assign(travas.begin(), travas.end());
    return t;
}

// The thread's wake-up: held by the registration and by the thread, closed by
// whichever lets it go last (a thread given up on outlives its registration).
struct Despertador {
    // Nothing reads this counter, so one acordar() stays visible for good, both to the check after
    // connecting and to the poll in the watch loop.
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    ~Despertador() {
        if (fd >= 0) ::close(fd);
    }
    void acordar() const {
        const std::uint64_t um = 1;
        (void)::write(fd, &um, sizeof um);
    }
    bool acordado() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
};

class RegistroX11 final : public TeclaGlobal::Registro {
public:
    RegistroX11(std::shared_ptr<const Despertador> despertador, std::thread linha)
        : despertador_(std::move(despertador)), linha_(std::move(linha)) {}
    ~RegistroX11() override {
        // Woken before the join, because the watch has no end of its own while the display lives.
        despertador_->acordar();
        linha_.join();
    }

private:
    std::shared_ptr<const Despertador> despertador_;
    std::thread linha_;
};

// The thread's whole life: take the key, report, watch until woken, let go.
void vigiar(const Despertador& despertador, const std::function<void()>& ao_apertar, std::promise<bool>& relatorio) {
    const int acordar = despertador.fd;
    int numero_tela = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &numero_tela);
    // Woken while connecting: the registration gave up waiting for it.
    if (xcb_connection_has_error(c) || despertador.acordado()) {
        // xcb_connect answers an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(c);
        return relatorio.set_value(false);
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < numero_tela && it.rem; ++i) xcb_screen_next(&it);
    const xcb_window_t raiz = it.data->root;
    const Teclado t = ler_teclado(c);
    const std::uint16_t base = XCB_MOD_MASK_CONTROL | t.mascara_alt;

    // All grabs are sent before any answer is awaited, which saves a round trip for each
    // combination.
    std::vector<xcb_void_cookie_t> pedidos;
    for (xcb_keycode_t k : t.f12)
        for (std::uint16_t trava : t.travas)
            pedidos.push_back(xcb_grab_key_checked(c, 1, raiz, static_cast<std::uint16_t>(base | trava), k,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // A keymap without F12 makes no request at all, which must not pass for success.
    bool tomada = !t.f12.empty();
    for (auto p : pedidos) {
        if (xcb_generic_error_t* e = xcb_request_check(c, p)) {
            tomada = false;  // another program holds it (BadAccess)
            std::free(e);
        }
    }
    auto soltar = [&] {
        for (xcb_keycode_t k : t.f12)
            for (std::uint16_t trava : t.travas) xcb_ungrab_key(c, k, raiz, static_cast<std::uint16_t>(base | trava));
        // Ungrabs are only queued until flushed.
        xcb_flush(c);
    };
    if (!tomada) {
        // Some combinations may have been granted before one was refused; they are given back, so
        // the key is taken whole or not at all.
        soltar();
        xcb_disconnect(c);
        return relatorio.set_value(false);
    }

    // The raw key events, where the input extension has them.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    // From version 2.1 on, raw events reach a client even while another one holds the keyboard
    // grabbed.
    const bool com_brutos = xi && xi->present && [&] {
        auto* v = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
        const bool ok = v && v->major_version >= 2;
        std::free(v);
        return ok;
    }();
    if (com_brutos) {
        // The request expects the mask words right behind the header, hence one struct; the 1 in
        // the header counts those 32-bit words.
        struct {
            xcb_input_event_mask_t cabeca;
            std::uint32_t mascara;
        } m{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        // Checked, so the server has taken the selection before the key is
        // reported as watched: a press sent right after must not slip past it.
        if (xcb_generic_error_t* e = xcb_request_check(c, xcb_input_xi_select_events_checked(c, raiz, 1, &m.cabeca)))
            std::free(e);
    }
    xcb_flush(c);
    // Reported only now, with grabs and selection in place; from here registrar() may return while
    // the loop below is starting.
    relatorio.set_value(true);

    auto eh_f12 = [&](xcb_keycode_t k) { return std::find(t.f12.begin(), t.f12.end(), k) != t.f12.end(); };
    std::set<xcb_keycode_t> baixas;  // keys down, from the raw events
    bool disparado = false;          // once per press of F12
    auto disparar = [&] {
        if (disparado) return;
        disparado = true;
        ao_apertar();
    };
    auto segurando = [&](const std::set<xcb_keycode_t>& mod) {
        return std::any_of(mod.begin(), mod.end(), [&](xcb_keycode_t k) { return baixas.contains(k); });
    };
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {acordar, POLLIN, 0}};
    for (;;) {
        // The queue is emptied before each poll(): xcb may already have read events into memory,
        // and the socket would not show them as readable.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            // The top bit only marks events sent by another client.
            const std::uint8_t tipo = ev->response_type & 0x7F;
            if (tipo == XCB_KEY_PRESS) {
                if (eh_f12(reinterpret_cast<xcb_key_press_event_t*>(ev)->detail)) disparar();
            } else if (tipo == XCB_KEY_RELEASE) {
                if (eh_f12(reinterpret_cast<xcb_key_release_event_t*>(ev)->detail)) disparado = false;
            } else if (tipo == XCB_GE_GENERIC && com_brutos &&
                       reinterpret_cast<xcb_ge_generic_event_t*>(ev)->extension == xi->major_opcode) {
                // Raw presses and releases share one layout, so the press type serves for both.
                const auto* bruto = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
                const auto k = static_cast<xcb_keycode_t>(bruto->detail);
                if (bruto->event_type == XCB_INPUT_RAW_KEY_PRESS && !(bruto->flags & REPETICAO)) {
                    baixas.insert(k);
                    // Raw events carry no check of the modifiers, so both are looked up among the
                    // keys known to be down; either the left or the right key will do.
                    if (eh_f12(k) && segurando(t.control) && segurando(t.alt)) disparar();
                } else if (bruto->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                    baixas.erase(k);
                    if (eh_f12(k)) disparado = false;
                }
            }
            std::free(ev);
        }
        // xcb_poll_for_event answers null for an empty queue and for a broken connection alike, so
        // the two are told apart here.
        if (xcb_connection_has_error(c)) break;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
    }
    soltar();
    xcb_disconnect(c);
}

}  // namespace

std::unique_ptr<TeclaGlobal::Registro> TeclaX11::registrar(std::function<void()> ao_apertar) {
    auto despertador = std::make_shared<const Despertador>();
    if (despertador->fd < 0) return nullptr;
    std::promise<bool> relatorio;
    auto tomada = relatorio.get_future();
    // The thread owns the callback, the promise and a share of the eventfd, so it can outlive this
    // call when the wait is given up.
    std::thread linha([despertador, ao_apertar = std::move(ao_apertar), relatorio = std::move(relatorio)]() mutable {
        // Linux limits a thread name to 15 characters; a longer one would be refused.
        pthread_setname_np(pthread_self(), "suporte-emerg");
        vigiar(*despertador, ao_apertar, relatorio);
    });
    // A display that takes the connection and never answers it would hold the
    // caller (the session's commands) for ever: past the limit the key is not
    // taken, and the thread, woken, ends once the display answers or goes.
    if (tomada.wait_for(prazo_) != std::future_status::ready) {
        despertador->acordar();
        linha.detach();
        return nullptr;
    }
    if (!tomada.get()) {
        // After a negative report the thread has already disconnected, so this join is short.
        linha.join();
        return nullptr;
    }
    return std::make_unique<RegistroX11>(std::move(despertador), std::move(linha));
}

}  // namespace balcora::plataforma
