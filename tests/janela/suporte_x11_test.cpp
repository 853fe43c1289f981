// Remote support on a real X server with two monitors: the attendant's
// messages move the real pointer and reach a real client, withdrawing control
// lets go of everything held, another client's Ctrl+Alt+F12 ends the session,
// a client that took the key first makes it unavailable, and the banner
// window comes and goes with the session.
#include <gmock/gmock.h>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "dados/acesso.hpp"
#include "desktop/janelas_gtk.hpp"
#include "plataforma/janela/hospedeiro.hpp"
#include "plataforma/suporte/x11_entrada.hpp"
#include "plataforma/suporte/x11_tecla.hpp"
#include "plataforma/suporte/x11_telas.hpp"

// The X headers last: their macros (None, Bool, …) would break the others.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "apoio/aguardar.hpp"
#include "apoio/xvfb_monitores.hpp"

using namespace balcora;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

// Another program on the same desktop, with a connection of its own.
struct Cliente {
    Display* d = nullptr;  // opened once the private server runs
    ~Cliente() {
        if (d) XCloseDisplay(d);
    }
    std::pair<int, int> ponteiro(unsigned* mascara = nullptr) {
        Window r, f;
        int x = 0, y = 0, wx, wy;
        unsigned m = 0;
        XQueryPointer(d, DefaultRootWindow(d), &r, &f, &x, &y, &wx, &wy, &m);
        if (mascara) *mascara = m;
        return {x, y};
    }
    bool tecla_baixa(KeySym s) {
        char mapa[32];
        XQueryKeymap(d, mapa);
        const KeyCode k = XKeysymToKeycode(d, s);
        return (mapa[k / 8] >> (k % 8)) & 1;
    }
    void teclar(std::initializer_list<std::pair<KeySym, bool>> sequencia) {
        for (auto [s, desce] : sequencia) XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), desce, CurrentTime);
        XSync(d, False);
    }
};

using teste::aguardar;

class SuporteX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!teste::XvfbMonitores::garantir()) GTEST_SKIP() << "Xvfb não está instalado (pacote Debian xvfb).";
        outro.d = XOpenDisplay(nullptr);
        ASSERT_NE(outro.d, nullptr);
        s.ambiente.injetor = std::make_shared<plataforma::InjetorX11>();
        s.ambiente.telas = std::make_shared<plataforma::TelasX11>();
    }
    // A session in progress sharing the right-hand monitor, control granted.
    void compartilhar_direita() {
        const auto t = app.relogio->mono;
        app::travar_sessao(s)->fase = app::FaseEmAndamento{"Bia", "id-1", t, t, std::nullopt, false};
        ASSERT_EQ(app.texto("suporte_captura",
                            {{"captura", {{"superficie", "monitor"}, {"rotulo", "screen:1:0"}, {"largura", 600},
                                          {"altura", 900}}}}),
                  R"({"controlavel":true})");
        ASSERT_TRUE(app::conceder_controle(s, "id-1", t));
    }
    void entrada(const std::string& m) { ASSERT_EQ(app.texto("suporte_entrada", {{"mensagem", m}}), "null"); }

    teste::AppTeste app;
    app::EstadoSuporte& s = *app.estado->estado_suporte;
    Cliente outro;
};

TEST_F(SuporteX11, MonitoresDoServidor) {
    EXPECT_THAT(plataforma::TelasX11().monitores(),
                ElementsAre(plataforma::MonitorDaTela{"ESQ", 0, 0, 1000, 900, true},
                            plataforma::MonitorDaTela{"DIR", 1000, 0, 600, 900, false}));
    EXPECT_EQ(plataforma::TelasX11().dispositivo(1), "DIR");
}

TEST_F(SuporteX11, MouseVaiAoPontoDoMonitorCompartilhado) {
    compartilhar_direita();
    struct Caso {
        double x, y;
        std::pair<int, int> ponto;
    };
    for (auto c : {Caso{0.5, 0.5, {1300, 450}}, Caso{0, 0, {1000, 0}}, Caso{1, 1, {1599, 899}}}) {
        entrada(R"({"t":"mouse","a":"mover","x":)" + std::to_string(c.x) + R"(,"y":)" + std::to_string(c.y) + "}");
        EXPECT_EQ(outro.ponteiro(), c.ponto) << c.x << "," << c.y;
    }
}

TEST_F(SuporteX11, TeclaChegaAoClienteComFoco) {
    // A small client that logs the keys it receives.
    Window janela = XCreateSimpleWindow(outro.d, DefaultRootWindow(outro.d), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(outro.d, janela, KeyPressMask | KeyReleaseMask);
    XMapWindow(outro.d, janela);
    XSync(outro.d, False);
    XSetInputFocus(outro.d, janela, RevertToParent, CurrentTime);
    XSync(outro.d, False);

    compartilhar_direita();
    for (const char* code : {"KeyA", "NumpadEnter", "ArrowUp", "Digit1"}) {
        entrada(std::string(R"({"t":"tecla","a":"apertar","code":")") + code + "\"}");
        entrada(std::string(R"({"t":"tecla","a":"soltar","code":")") + code + "\"}");
    }
    XSync(outro.d, False);
    std::vector<std::string> log;
    while (XPending(outro.d)) {
        XEvent e;
        XNextEvent(outro.d, &e);
        if (e.type != KeyPress && e.type != KeyRelease) continue;
        const KeySym s = XkbKeycodeToKeysym(outro.d, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
        log.push_back(std::string(e.type == KeyPress ? "+" : "-") + XKeysymToString(s));
    }
    EXPECT_THAT(log, ElementsAre("+a", "-a", "+KP_Enter", "-KP_Enter", "+Up", "-Up", "+1", "-1"));
}

TEST_F(SuporteX11, RetirarOControleSoltaTudoQueEstavaPreso) {
    compartilhar_direita();
    entrada(R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})");
    entrada(R"({"t":"mouse","a":"apertar","x":0.5,"y":0.5,"botao":0})");
    unsigned mascara = 0;
    outro.ponteiro(&mascara);
    ASSERT_TRUE(outro.tecla_baixa(XK_Shift_L));
    ASSERT_TRUE(mascara & Button1Mask);

    app::desligar_controle(*app::travar_sessao(s));
    app::aplicar_estado_suporte(*app.estado);
    outro.ponteiro(&mascara);
    EXPECT_FALSE(outro.tecla_baixa(XK_Shift_L));
    EXPECT_FALSE(mascara & Button1Mask);
}

TEST_F(SuporteX11, CtrlAltF12DeOutroClienteEncerraOAtendimento) {
    app::iniciar_suporte(app.estado, app.runtime, nullptr,
                         app::AmbienteSuporte{.injetor = s.ambiente.injetor, .telas = s.ambiente.telas,
                                              .tecla = std::make_shared<plataforma::TeclaX11>()});
    const auto t = app.relogio->mono;
    // With a lock key on, too (Caps Lock and Num Lock change the modifier state
    // the key arrives with), and with a keymap that leaves the combination to
    // the clients instead of switching to a text console: then the grab itself
    // receives it, besides the raw events, and the session still ends once.
    struct Variante {
        const char* id;
        KeySym trava;
        bool sem_troca_de_console;
    };
    auto encerrados = [&] {
        return *dados::com_conexao(*app.estado->banco.pool, [](const dados::Conexao& c) {
            return dados::todas<std::string>(c, "SELECT detalhe FROM auditoria WHERE acao = 'suporte_encerrado'");
        });
    };
    std::vector<Variante> variantes{{"id-1", NoSymbol, false}, {"id-2", XK_Caps_Lock, false}, {"id-3", XK_Num_Lock, false}};
    if (std::filesystem::exists("/usr/bin/setxkbmap")) variantes.push_back({"id-4", NoSymbol, true});
    std::size_t feitos = 0;
    for (auto [id, trava, sem_troca] : variantes) {
        ++feitos;
        if (sem_troca) ASSERT_EQ(std::system("/usr/bin/setxkbmap -option srvrkeys:none"), 0);
        app::travar_sessao(s)->fase = app::FaseEmAndamento{"Bia", id, t, t, std::nullopt, false};
        app::aplicar_estado_suporte(*app.estado);
        ASSERT_TRUE(app::situacao_suporte(s, t).tecla_emergencia) << id;
        if (trava != NoSymbol) outro.teclar({{trava, true}, {trava, false}});
        outro.teclar({{XK_Control_L, true}, {XK_Alt_L, true}, {XK_F12, true}, {XK_F12, false}, {XK_Alt_L, false},
                      {XK_Control_L, false}});
        // The ending runs as a task: done once its record is written.
        ASSERT_TRUE(aguardar([&] { return encerrados().size() == feitos; })) << id;
        auto r = app::situacao_suporte(s, t);
        EXPECT_EQ(std::pair(r.fase, r.tecla_emergencia), std::pair(std::string("livre"), false)) << id;
        if (trava != NoSymbol) outro.teclar({{trava, true}, {trava, false}});
    }
    std::vector<std::string> esperados;
    for (const auto& v : variantes)
        esperados.push_back(std::string(R"({"atendimento":")") + v.id + R"(","por":"tecla de emergência"})");
    EXPECT_EQ(encerrados(), esperados);
}

TEST_F(SuporteX11, TeclaTomadaPorOutroClienteFicaIndisponivel) {
    const KeyCode f12 = XKeysymToKeycode(outro.d, XK_F12);
    XGrabKey(outro.d, f12, ControlMask | Mod1Mask, DefaultRootWindow(outro.d), True, GrabModeAsync, GrabModeAsync);
    XSync(outro.d, False);
    plataforma::TeclaX11 tecla;
    EXPECT_EQ(tecla.registrar([] {}), nullptr);
    XUngrabKey(outro.d, f12, ControlMask | Mod1Mask, DefaultRootWindow(outro.d));
    XSync(outro.d, False);
    EXPECT_NE(tecla.registrar([] {}), nullptr);  // the next attempt takes it
}

// A display that takes the connection and never answers it (a server stuck or
// overloaded): the key is not taken, within the limit, instead of holding the
// session's commands for ever; the thread ends once the display goes.
TEST(TeclaX11Mudo, DisplayQueNaoRespondeNaoPrendeQuemRegistra) {
    int mudo = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mudo, 0);
    int numero = 900;
    for (; numero < 1000; ++numero) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string nome = "/tmp/.X11-unix/X" + std::to_string(numero);
        std::memcpy(a.sun_path + 1, nome.data(), nome.size());  // the abstract name libxcb tries first
        if (::bind(mudo, reinterpret_cast<sockaddr*>(&a), offsetof(sockaddr_un, sun_path) + 1 + nome.size()) == 0)
            break;
    }
    ASSERT_LT(numero, 1000);
    ASSERT_EQ(::listen(mudo, 4), 0);
    const char* antes = std::getenv("DISPLAY");
    const std::string anterior = antes ? antes : "";
    ::setenv("DISPLAY", (":" + std::to_string(numero)).c_str(), 1);
    plataforma::TeclaX11 tecla(200ms);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(tecla.registrar([] {}), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
    if (antes) ::setenv("DISPLAY", anterior.c_str(), 1);
    else ::unsetenv("DISPLAY");
    ::close(mudo);  // the connection waiting in its queue is refused: the thread ends
    EXPECT_TRUE(teste::aguardar([] {
        for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream nome(t.path() / "comm");
            std::string n;
            std::getline(nome, n);
            if (n == "suporte-emerg") return false;
        }
        return true;
    }));
}

TEST_F(SuporteX11, FaixaExisteEnquantoOAtendimentoDura) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto host = std::make_unique<plataforma::Hospedeiro>(plataforma::ConfigHospedeiro{});
    desktop::JanelasGtk janelas(*host, "");
    s.ambiente.janelas = &janelas;
    auto girar_ate = [](auto condicao) {
        const gint64 limite = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!condicao() && g_get_monotonic_time() < limite) g_main_context_iteration(nullptr, FALSE);
        return condicao();
    };
    auto esvaziar = [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    };

    const auto t = app.relogio->mono;
    app::travar_sessao(s)->fase = app::FaseAceito{"Bia", "id-1", t, std::nullopt};
    app::aplicar_estado_suporte(*app.estado);
    esvaziar();
    EXPECT_FALSE(janelas.existe("suporte-faixa"));

    app::aplicar_status_da_nuvem(*app::travar_sessao(s), "id-1", "em_andamento", t);
    std::get<app::FaseEmAndamento>(app::travar_sessao(s)->fase).conectado_em = t;
    app::aplicar_estado_suporte(*app.estado);
    ASSERT_TRUE(girar_ate([&] { return janelas.existe("suporte-faixa"); }));
    GtkWindow* faixa = host->janela("suporte-faixa");
    ASSERT_TRUE(girar_ate([&] { return gtk_widget_get_mapped(GTK_WIDGET(faixa)); }));
    EXPECT_FALSE(gtk_window_get_decorated(faixa));
    EXPECT_FALSE(gtk_window_get_resizable(faixa));
    EXPECT_FALSE(gtk_window_get_deletable(faixa));
    EXPECT_FALSE(gtk_window_get_accept_focus(faixa));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(faixa));
    EXPECT_STREQ(gtk_window_get_title(faixa), "Suporte remoto");

    // Where it stands on the screen: the top centre of the primary monitor.
    // The size asked at the show reaches the X server after the map on a busy
    // machine, so the geometry is read until it settles.
    const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(faixa)));
    auto geometria = [&] {
        XWindowAttributes a;
        XGetWindowAttributes(outro.d, xid, &a);
        int x = 0, y = 0;
        Window filho;
        XTranslateCoordinates(outro.d, xid, DefaultRootWindow(outro.d), 0, 0, &x, &y, &filho);
        return std::tuple(x, y, a.width, a.height);
    };
    const auto esperada = std::tuple((1000 - 620) / 2, 0, 620, 52);
    girar_ate([&] { return geometria() == esperada; });
    EXPECT_EQ(geometria(), esperada);

    gtk_window_close(faixa);  // its close command does nothing
    esvaziar();
    EXPECT_TRUE(janelas.existe("suporte-faixa"));

    // Ending waits for the window system to close the banner: end from another thread.
    auto fim = std::async(std::launch::async, [&] { return app::encerrar_localmente(*app.estado); });
    EXPECT_TRUE(girar_ate([&] { return !janelas.existe("suporte-faixa"); }));
    EXPECT_EQ(fim.get(), "id-1");
    s.ambiente.janelas = nullptr;
}

}  // namespace
