// The desktop host in real windows on a private X display: which window and
// which page may call what, the files it serves and the events it delivers.
#include <brotli/encode.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/tela_virtual.hpp"
#include "desktop/janelas_gtk.hpp"
#include "plataforma/janela/arquivos.hpp"
#include "plataforma/janela/bandeja.hpp"
#include "plataforma/janela/hospedeiro.hpp"
#include "plataforma/janela/politica.hpp"

// The X headers last: their macros (None, Bool, …) would break the others.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

using namespace balcora::plataforma;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Owns the bytes that the table built in `tabela_teste` points to, with the plain text kept for
// its size.
struct Comprimido {
    std::string caminho, dados, original;
};

// Built once and kept for the whole process. The list must not be changed after `tabela_teste` has
// run, since growing it or editing a string could leave that table with dangling pointers.
std::vector<Comprimido>& arquivos_teste() {
    static std::vector<Comprimido> lista = [] {
        std::vector<Comprimido> l;
        for (auto [caminho, texto] : {std::pair<std::string, std::string>{"/index.html",
                                                                          "<!doctype html><title>t</title><p>oi</p>"},
                                      {"/app.js", "window.carregado = true;"},
                                      {"/raiz.html", "<!doctype html><title>r</title><div id=\"root\"></div>"}}) {
            // Room for the encoder's worst case, as short texts like these may grow when
            // compressed.
            std::string saida(BrotliEncoderMaxCompressedSize(texto.size()) + 16, '\0');
            // Goes in as the room available and comes out as the bytes written, which the resize
            // below then trims to.
            size_t n = saida.size();
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, texto.size(),
                                  reinterpret_cast<const uint8_t*>(texto.data()), &n,
                                  reinterpret_cast<uint8_t*>(saida.data()));
            saida.resize(n);
            l.push_back({caminho, saida, texto});
        }
        return l;
    }();
    return lista;
}

// The entries hold raw pointers into the strings of `arquivos_teste`. All three objects are
// static, so nothing pointed to ends while a host is using the table.
const TabelaArquivos& tabela_teste() {
    static std::vector<ArquivoEmbutido> itens = [] {
        std::vector<ArquivoEmbutido> v;
        for (const auto& a : arquivos_teste())
            v.push_back({a.caminho, reinterpret_cast<const unsigned char*>(a.dados.data()), a.dados.size(),
                         a.original.size()});
        return v;
    }();
    static TabelaArquivos t(itens);
    return t;
}

// The per-window rows the program grants, reduced to what these tests use.
std::optional<std::string> regra(std::string_view janela, std::string_view op) {
    // No value means allowed; text is the refusal the page receives. "main" may do all but drag,
    // "suporte-faixa" has a short list, and any other label falls through with `ok` false:
    // ("captcha", "info_app") gives "Command info_app not allowed by ACL".
    const bool evento = op.starts_with("plugin:event|");
    bool ok = false;
    if (janela == "main") ok = op != OP_ARRASTAR;
    if (janela == "suporte-faixa")
        ok = evento || op == OP_ARRASTAR || op == "suporte_encerrar" || op == "suporte_retirar_controle" ||
             op == "suporte_situacao";
    if (ok) return std::nullopt;
    return "Command " + std::string(op) + " not allowed by ACL";
}

// Runs the GTK loop in the test's own thread, so the callbacks that set `pronto` run in here and a
// plain bool will do. It returns after about 20 seconds even if nothing came, without saying so:
// callers find out from the value they were waiting for. The deadline is checked between
// iterations, each of which may block until there is an event.
void girar_ate(const bool& pronto) {
    const gint64 limite = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!pronto && g_get_monotonic_time() < limite) g_main_context_iteration(nullptr, TRUE);
}

// Builds a host whose commands are recorded and answered by name, and offers helpers that turn the
// engine's asynchronous calls into blocking ones: `abrir` waits for a load, `rodar` for a script,
// `invocar` for a bridge call. All of them work by running the main loop through `girar_ate`.
class Hospedeiro_ : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in here also skips the test's body, so no test ever sees `host_` null.
        if (!balcora::teste::TelaVirtual::garantir() || !gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "sem tela (Xvfb ausente)";
        ConfigHospedeiro c;
        c.arquivos = &tabela_teste();
        c.politica = politica_de_conteudo("tempo-real.exemplo");
        c.permitir = regra;
        // The call is recorded before the answering thread starts, so a page that has its answer
        // has surely been logged. The answer depends on the command: "falhar" is refused with a
        // phrase, "esquecer" lets the responder be destroyed unused, and anything else echoes its
        // name.
        c.despachar = [this](Chamada ch, Responder r) {
            {
                std::scoped_lock lk(m_);
                // One line per call, window first: `main info_app {"x":1}`. The tests compare
                // these strings as they stand.
                chamadas_.push_back(ch.janela + " " + ch.comando + " " + ch.argumentos);
            }
            // Answers from another thread, as the core's tasks do.
            std::thread([r = std::move(r), nome = ch.comando] {
                if (nome == "falhar") r(std::unexpected("O caixa está fechado."));
                else if (nome == "esquecer") return;  // dropped without an answer
                else r(R"({"eco":")" + nome + R"("})");
                r(R"("segunda resposta")");  // ignored: one answer per call
            }).detach();
        };
        host_ = std::make_unique<Hospedeiro>(std::move(c));
    }

    // The wait starts after the window is opened, yet the load cannot finish unseen: its signals
    // arrive through the main loop, which does not run again until `esperar_carga` has connected.
    WebKitWebView* abrir(const std::string& rotulo, const std::string& endereco = "index.html") {
        host_->abrir_janela({.rotulo = rotulo, .endereco = endereco, .titulo = "t", .largura = 400, .altura = 300});
        return esperar_carga(host_->visao(rotulo));
    }

    // Also used after a second load in the same view, as it waits for the next finished load from
    // the moment it is called.
    static WebKitWebView* esperar_carga(WebKitWebView* v) {
        bool pronto = false;
        auto id = g_signal_connect(v, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
                                       if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
                                   }),
                                   &pronto);
        girar_ate(pronto);
        // The handler writes to a local of this function, so it must be gone before the return; a
        // later load would otherwise write to a dead stack frame.
        g_signal_handler_disconnect(v, id);
        return v;
    }

    // Runs an async function body in the page and returns its result as text.
    static std::string rodar(WebKitWebView* v, const std::string& corpo) {
        // Filled in by the callback while `girar_ate` below keeps this frame alive.
        struct Saida {
            bool pronto = false;
            std::string texto;
        } s;
        // The text is treated as the body of an async function, which is why the tests can use
        // `await` and `return`; the callback comes only after the returned promise has settled.
        webkit_web_view_call_async_javascript_function(
            v, corpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* o, GAsyncResult* r, gpointer d) {
                auto* s = static_cast<Saida*>(d);
                GError* e = nullptr;
                JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(o), r, &e);
                // A null value means the script threw. The message is returned as text with a
                // prefix, so the failed comparison in the test shows the cause.
                if (valor) {
                    char* t = jsc_value_to_string(valor);
                    s->texto = t;
                    g_free(t);
                    g_object_unref(valor);
                } else {
                    s->texto = std::string("exceção: ") + (e ? e->message : "");
                    if (e) g_error_free(e);
                }
                s->pronto = true;
            },
            &s);
        girar_ate(s.pronto);
        return s.texto;
    }

    // A resolved call comes back as JSON and a rejected one as "recusa: " plus the reason. A
    // reason that is a plain string appears alone ("recusa: O caixa está fechado."), while an
    // Error object brings its own prefix ("recusa: Error: sem resposta").
    static std::string invocar(WebKitWebView* v, const std::string& chamada) {
        return rodar(v, "try { return JSON.stringify(await " + chamada + "); } catch (e) { return 'recusa: ' + e; }");
    }

    // Returns a copy made under the lock, so the test can examine it without holding the mutex.
    std::vector<std::string> chamadas() {
        std::scoped_lock lk(m_);
        return chamadas_;
    }

    std::unique_ptr<Hospedeiro> host_;
    std::mutex m_;
    std::vector<std::string> chamadas_;
};

// A call without arguments reaches the program as `{}`, and a responder dropped without an answer
// rejects the page's promise instead of leaving it pending.
TEST_F(Hospedeiro_, JanelaPrincipalChamaComandosERecebeResultadoOuFrase) {
    auto* v = abrir("main");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.invoke('info_app', {x: 1})"), R"({"eco":"info_app"})");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.invoke('falhar')"), "recusa: O caixa está fechado.");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.invoke('esquecer')"), "recusa: Error: sem resposta");
    EXPECT_EQ(rodar(v, "return window.__BALCORA__.janela"), "main");
    EXPECT_THAT(chamadas(), ElementsAre(R"(main info_app {"x":1})", "main falhar {}", "main esquecer {}"));
}

TEST_F(Hospedeiro_, NenhumaJanelaPedeCapturaDeTela) {
    for (const char* rotulo : {"main", "suporte-faixa"}) {
        auto* v = abrir(rotulo);
        // The expression gives "undefined" both when `mediaDevices` is missing and when only the
        // function is, so either way of withholding it passes.
        EXPECT_EQ(rodar(v, "return typeof (navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia)"),
                  "undefined")
            << rotulo;
    }
}

// Title and event operations go through the same rule as commands, under names beginning with
// `plugin:`, so one function decides for all of them.
TEST_F(Hospedeiro_, FaixaDeSuporteSoChamaSeusTresComandosEventosEArrastar) {
    auto* v = abrir("suporte-faixa");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.invoke('caixa_vender', {})"),
              "recusa: Command caixa_vender not allowed by ACL");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.setTitle('x')"),
              "recusa: Command plugin:window|set_title not allowed by ACL");
    for (const char* c : {"suporte_encerrar", "suporte_retirar_controle", "suporte_situacao"})
        EXPECT_EQ(invocar(v, std::string("window.__BALCORA__.invoke('") + c + "')"),
                  std::string(R"({"eco":")") + c + R"("})");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.startDragging()"), "null");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.emit('qualquer', 1)"), "null");
    // Just the three allowed commands: the refused ones stop before `despachar`, and the drag and
    // the event are not passed to it either.
    EXPECT_EQ(chamadas().size(), 3u);
}

TEST_F(Hospedeiro_, JanelaPrincipalMudaTituloMasNaoArrasta) {
    auto* v = abrir("main");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.setTitle('Loja — Balcora')"), "null");
    EXPECT_STREQ(gtk_window_get_title(host_->janela("main")), "Loja — Balcora");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.startDragging()"),
              "recusa: Command plugin:window|start_dragging not allowed by ACL");
}

// The refusal comes from the rule alone: the window has the bridge and a page of the program, but
// its label has no row.
TEST_F(Hospedeiro_, JanelaSemLinhaNaTabelaNaoChamaNada) {
    auto* v = abrir("captcha");
    EXPECT_EQ(invocar(v, "window.__BALCORA__.invoke('info_app')"), "recusa: Command info_app not allowed by ACL");
    EXPECT_TRUE(chamadas().empty());
}

TEST_F(Hospedeiro_, PaginaDeForaNaoChamaNadaMesmoNaJanelaPrincipal) {
    auto* v = abrir("main");
    // The base address only gives the text a foreign origin; the page itself comes from the
    // string.
    webkit_web_view_load_html(v, "<p>de fora</p>", "http://127.0.0.1:9/");
    esperar_carga(v);
    EXPECT_EQ(rodar(v, "return typeof window.__BALCORA__"), "undefined");
    // Posts straight to the engine's message handler, going around the missing `__BALCORA__`. The
    // window is "main", which the rule would let through, so this refusal has to come from the
    // check on the page.
    EXPECT_THAT(rodar(v, "return await window.webkit.messageHandlers.balcora.postMessage("
                         "JSON.stringify({op: 'invoke', comando: 'info_app', args: {}}))"),
                HasSubstr("not allowed from this page"));
    EXPECT_TRUE(chamadas().empty());
}

TEST_F(Hospedeiro_, ServeSoOsArquivosDaTabelaComAPolitica) {
    auto* v = abrir("main");
    EXPECT_EQ(rodar(v, "const r = await fetch('/app.js'); return r.status + ' ' + await r.text()"),
              "200 window.carregado = true;");
    // The header must be exactly the text the fixture configured, not merely be present.
    EXPECT_EQ(rodar(v, "const r = await fetch('/index.html'); return r.headers.get('content-security-policy')"),
              politica_de_conteudo("tempo-real.exemplo"));
    // The policy is in force: an inline script does not run, a script of our own does.
    EXPECT_EQ(rodar(v, "const s = document.createElement('script'); s.textContent = 'window.inline = 1';"
                       "document.head.append(s); return String(window.inline)"),
              "undefined");
    // Loading a script is asynchronous, so this one waits. Both outcomes resolve the promise: a
    // blocked script shows up as "undefined" instead of leaving the test waiting.
    EXPECT_EQ(rodar(v, "const s = document.createElement('script'); s.src = '/app.js';"
                       "await new Promise((ok) => { s.onload = ok; s.onerror = ok; document.head.append(s); });"
                       "return String(window.carregado)"),
              "true");
    // An absent name, a climb out of the root and a folder. The URL parser resolves the `..`
    // before the request is made, so the second one asks for `/etc/hostname`. A refusal is a
    // failed fetch, not a response with an error status.
    for (const char* caminho : {"/nao-existe.js", "/../../etc/hostname", "/assets/"})
        EXPECT_EQ(rodar(v, std::string("try { const r = await fetch('") + caminho +
                               "'); return 'servido ' + r.status; } catch (e) { return 'recusado'; }"),
                  "recusado")
            << caminho;
}

TEST_F(Hospedeiro_, EventosChegamAJanelasQueOuvem) {
    auto* v = abrir("main");
    // The `then` replaces whatever `listen` resolves to with a 1 that can be compared. Waiting for
    // it also guarantees that the listener is in place before the event is sent.
    EXPECT_EQ(invocar(v, "window.__BALCORA__.listen('suporte-mudou', (c) => { window.recebido = c; }).then(() => 1)"),
              "1");
    host_->emitir("suporte-mudou", R"({"fase":"livre"})");
    // Delivery is not immediate, so the page looks every 20 ms up to 100 times, about two seconds
    // in all. The comparison shows the payload arriving as an object and not as text.
    EXPECT_EQ(rodar(v, "for (let i = 0; i < 100 && !window.recebido; i++) await new Promise(r => setTimeout(r, 20));"
                       "return JSON.stringify(window.recebido)"),
              R"({"fase":"livre"})");
}

// Windows of the program that are up: popups (a menu) included.
int popups_visiveis() {
    int n = 0;
    // The caller owns the list but not the windows in it, so only the list is freed.
    GList* lista = gtk_window_list_toplevels();
    for (GList* i = lista; i; i = i->next)
        if (gtk_window_get_window_type(GTK_WINDOW(i->data)) == GTK_WINDOW_POPUP && gtk_widget_get_visible(GTK_WIDGET(i->data)))
            ++n;
    g_list_free(lista);
    return n;
}

// Proves two things together: the page did receive the right click, and no popup followed. Without
// the first, a click that never arrived would pass as success.
TEST_F(Hospedeiro_, BotaoDireitoNaoAbreMenuNaJanela) {
    auto* v = abrir("main");
    GtkWidget* janela = GTK_WIDGET(host_->janela("main"));
    // The click goes where the view is on screen: up first.
    const gint64 limite = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    // A window can be loaded before the X server has it on screen, and a click sent then would
    // land elsewhere.
    while (!(gtk_widget_get_window(GTK_WIDGET(v)) && gdk_window_is_viewable(gtk_widget_get_window(GTK_WIDGET(v)))) &&
           g_get_monotonic_time() < limite)
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_EQ(rodar(v, "document.addEventListener('contextmenu', () => { window.menus = (window.menus || 0) + 1; });"
                       "return 'ouvindo'"),
              "ouvindo");
    // A real right click in the middle of the page, through the X server.
    gint x = 0, y = 0;
    // The synthetic click takes coordinates of the whole screen. The window is 400 × 300, so its
    // origin plus (200, 150) is the middle.
    gdk_window_get_origin(gtk_widget_get_window(janela), &x, &y);
    Display* d = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    // The page had the click; the engine's menu, had it been asked for, came
    // before this answer on the same channel. A busy server may drop a click
    // sent before the view takes input: sent again until the page has one.
    std::string menus;
    // Up to five clicks, each followed by about two seconds of waiting in the page. The loop stops
    // at the first one counted, so the page normally sees just one.
    for (int tentativa = 0; tentativa < 5 && menus != "1"; ++tentativa) {
        // Screen -1 means the one the pointer is on, and button 3 is the right one. Press and
        // release are both needed for a complete click.
        XTestFakeMotionEvent(d, -1, x + 200, y + 150, CurrentTime);
        XTestFakeButtonEvent(d, 3, True, CurrentTime);
        XTestFakeButtonEvent(d, 3, False, CurrentTime);
        // These requests have no reply, so they could sit in the client's buffer while the page
        // waits for them.
        XFlush(d);
        menus = rodar(v, "for (let i = 0; i < 100 && !window.menus; i++) await new Promise(r => setTimeout(r, 20));"
                         "return String(window.menus)");
    }
    EXPECT_EQ(menus, "1");
    // Handles everything already queued, without blocking, so that a menu about to appear is on
    // the list before it is counted.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(popups_visiveis(), 0);
}

// Whether the engine would undo now (what Ctrl+Z in the window would do).
bool pode_desfazer(WebKitWebView* v) {
    struct Saida {
        bool pronto = false, pode = false;
    } s;
    // The question is answered by the page's process, hence the callback and the loop. With no
    // error slot passed, a failed query simply reads as "cannot undo".
    webkit_web_view_can_execute_editing_command(
        v, WEBKIT_EDITING_COMMAND_UNDO, nullptr,
        +[](GObject* o, GAsyncResult* r, gpointer d) {
            auto* s = static_cast<Saida*>(d);
            s->pode = webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(o), r, nullptr);
            s->pronto = true;
        },
        &s);
    girar_ate(s.pronto);
    return s.pode;
}

// The engine keeps every run of typing for undo, with the field's nodes, until
// a frame of the page closes its document; the pages never navigate, so they
// empty that history with a frame that comes and goes (`esquecerDesfazer` in
// the interface). This is the engine behaviour that relies on.
TEST_F(Hospedeiro_, QuadroQueVemEVaiEsvaziaODesfazerDaPagina) {
    auto* v = abrir("main");
    // `insertText` enters the undo history as typing does, while assigning `value` from a script
    // only empties the field. The check after it confirms that there is something to undo, so the
    // final one cannot pass by default.
    ASSERT_EQ(rodar(v, "const c = document.createElement('input'); document.body.appendChild(c); c.focus();"
                       "document.execCommand('insertText', false, '7891000100141'); c.value = '';"
                       "return 'digitado'"),
              "digitado");
    EXPECT_TRUE(pode_desfazer(v));
    // Adding and removing the frame within one script is enough; it needs no address and never has
    // to be seen.
    ASSERT_EQ(rodar(v, "const q = document.createElement('iframe'); q.hidden = true;"
                       "document.body.appendChild(q); q.remove(); return 'ok'"),
              "ok");
    EXPECT_FALSE(pode_desfazer(v));
}

// The program's extension runs in the page's process (it keeps the engine
// from holding every form's fields for the document's life).
TEST_F(Hospedeiro_, PaginaCarregaAExtensaoDoPrograma) {
    auto* v = abrir("main");
    struct Saida {
        bool pronto = false, carregada = false;
    } s;
    // The message goes out with no parameters, and a boolean true is expected in the reply. If
    // nobody in the page's process answers, the finish call returns null and `carregada` stays
    // false.
    webkit_web_view_send_message_to_page(
        v, webkit_user_message_new("balcora:extensao", nullptr), nullptr,
        +[](GObject* o, GAsyncResult* r, gpointer d) {
            auto* s = static_cast<Saida*>(d);
            if (WebKitUserMessage* m = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(o), r, nullptr)) {
                GVariant* p = webkit_user_message_get_parameters(m);
                // The type is checked first because `g_variant_get_boolean` may only be used on a
                // boolean.
                s->carregada = p && g_variant_is_of_type(p, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(p);
                g_object_unref(m);
            }
            s->pronto = true;
        },
        &s);
    girar_ate(s.pronto);
    EXPECT_TRUE(s.carregada);
}

TEST_F(Hospedeiro_, JanelaMostradaSoComAPaginaDesenhada) {
    // The 60-second limit is longer than the 20-second wait below, so when the window appears it
    // is because of the drawn content and not because time ran out.
    host_->abrir_janela({.rotulo = "suporte-faixa", .endereco = "raiz.html", .titulo = "t", .largura = 400,
                         .altura = 50, .mostrar_ao_desenhar = true, .prazo_desenho_ms = 60000});
    auto* v = esperar_carga(host_->visao("suporte-faixa"));
    GtkWidget* janela = GTK_WIDGET(host_->janela("suporte-faixa"));
    // Loaded but blank: still hidden.
    EXPECT_EQ(rodar(v, "return document.getElementById('root').childElementCount"), "0");
    EXPECT_FALSE(gtk_widget_get_visible(janela));
    // A single child under `#root` takes the page from blank to drawn.
    EXPECT_EQ(rodar(v, "const p = document.createElement('p'); p.textContent = 'faixa';"
                       "document.getElementById('root').append(p); return 'desenhada'"),
              "desenhada");
    // The same wait as `girar_ate`, written out because visibility has to be asked for on each
    // turn and is not a flag set by a callback.
    const gint64 limite = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!gtk_widget_get_visible(janela) && g_get_monotonic_time() < limite) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(gtk_widget_get_visible(janela));
}

// The same close request has two outcomes, chosen by the predicate given to `ao_fechar`: true
// hides the window and keeps the program going, false destroys it and asks to leave.
TEST_F(Hospedeiro_, FecharAJanelaPrincipalEscondeOuEncerraConformeOPapel) {
    balcora::desktop::JanelasGtk janelas(*host_, "");
    int saidas = 0;
    janelas.ao_sair = [&] { ++saidas; };
    abrir("main");
    janelas.aberta("main");
    ASSERT_TRUE(janelas.criar_bandeja("principal", {{"abrir", "Abrir Balcora"}, {"sair", "Sair"}}));
    GtkWidget* principal = GTK_WIDGET(host_->janela("main"));

    bool servidor = true;
    // `servidor` is captured by reference, and the change further down takes effect without
    // registering again: the predicate is consulted at each close, not once.
    janelas.ao_fechar("main", [&] { return servidor; });
    gtk_window_close(GTK_WINDOW(principal));
    // `gtk_window_close` only schedules the request, so nothing has happened until the loop has
    // run.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_TRUE(janelas.existe("main"));
    EXPECT_FALSE(gtk_widget_get_visible(principal));
    EXPECT_EQ(saidas, 0);

    janelas.mostrar("main");
    EXPECT_TRUE(gtk_widget_get_visible(principal));

    servidor = false;
    gtk_window_close(GTK_WINDOW(principal));
    while (g_main_context_iteration(nullptr, FALSE)) {}
    // From here on `principal` points to a destroyed widget, so the checks go through the label
    // instead.
    EXPECT_FALSE(janelas.existe("main"));
    EXPECT_EQ(host_->janela("main"), nullptr);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(janelas.codigo(), 0);
}

TEST(Bandeja, ItensDoMenu) {
    int abrir = 0, sair = 0;
    AcoesBandeja acoes{[&] { ++abrir; }, [&] { ++sair; }};
    // Identifiers that are not in the menu are ignored: four calls, yet each counter ends at 1.
    for (const char* id : {"abrir", "sair", "outro", ""}) acionar_item_bandeja(acoes, id);
    EXPECT_EQ(abrir, 1);
    EXPECT_EQ(sair, 1);
}

// Every copy of the program shows the one icon file of the user's: a copy that
// ends (or is killed) neither leaves a folder behind nor takes the icon from another.
TEST(Bandeja, IconeUnicoDoUsuarioSobreviveACadaCopia) {
    // A runtime folder of its own: the test takes the icon away to see it
    // written again, and a run of it beside this one (or the user's program)
    // would find it missing. GLib keeps the first folder it was asked for, so
    // with other tests before it in the process the user's folder stays.
    struct PastaDeExecucaoPropria {
        // A member, so it is destroyed after the destructor's body: the variable already points
        // elsewhere when the folder is removed.
        balcora::teste::PastaTemporaria pasta;
        std::optional<std::string> anterior;
        // The old value is copied before being replaced; its absence is remembered too, so the
        // destructor can unset the variable instead of leaving it empty.
        PastaDeExecucaoPropria() {
            if (const char* v = std::getenv("XDG_RUNTIME_DIR")) anterior = v;
            ::setenv("XDG_RUNTIME_DIR", pasta.caminho().c_str(), 1);
        }
        ~PastaDeExecucaoPropria() {
            if (anterior) ::setenv("XDG_RUNTIME_DIR", anterior->c_str(), 1);
            else ::unsetenv("XDG_RUNTIME_DIR");
        }
    } propria;
    if (!balcora::teste::TelaVirtual::garantir() || !gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "sem tela (Xvfb ausente)";
    gchar* bytes = nullptr;
    gsize tamanho = 0;
    ASSERT_TRUE(g_file_get_contents(BALCORA_RAIZ "/ui/public/icone.png", &bytes, &tamanho, nullptr));
    // Built with the length because a PNG contains zero bytes, at which a plain C string would
    // stop.
    const std::string png(bytes, tamanho);
    g_free(bytes);
    const std::string pasta = pasta_icone_bandeja();
    EXPECT_TRUE(pasta.starts_with(std::string(g_get_user_runtime_dir()) + "/")) << pasta;
    // Reads the file afresh on each call. A missing file gives a text no PNG can equal, so the
    // comparison fails with a readable message.
    const auto conteudo = [&] {
        gchar* c = nullptr;
        gsize n = 0;
        if (!g_file_get_contents((pasta + "/balcora.png").c_str(), &c, &n, nullptr)) return std::string("(ausente)");
        std::string s(c, n);
        g_free(c);
        return s;
    };
    // Written by the first copy even where an earlier run left none.
    g_remove((pasta + "/balcora.png").c_str());

    // Two trays in one process stand for two copies of the program. They are held by pointer so
    // that each can be ended at a chosen moment: first the second one while the other still lives,
    // then the last.
    auto primeira = std::make_unique<Bandeja>("balcora-teste-1", std::vector<std::pair<std::string, std::string>>{},
                                              AcoesBandeja{}, png, "t");
    EXPECT_EQ(conteudo(), png);
    auto segunda = std::make_unique<Bandeja>("balcora-teste-2", std::vector<std::pair<std::string, std::string>>{},
                                             AcoesBandeja{}, png, "t");
    segunda.reset();
    EXPECT_EQ(conteudo(), png);
    primeira.reset();
    EXPECT_EQ(conteudo(), png);
}

// "/" stands for the index page and a query string does not take part in the lookup. A path has to
// begin with a slash and match an entry as written: `..` is not resolved into one.
TEST(TabelaArquivos, SoCaminhosDaTabela) {
    const auto& t = tabela_teste();
    // The table holds compressed bytes, so getting the plain text back also proves the
    // decompression.
    EXPECT_EQ(t.abrir("/")->conteudo, "<!doctype html><title>t</title><p>oi</p>");
    EXPECT_EQ(t.abrir("/index.html?janela=suporte-faixa")->tipo, "text/html; charset=utf-8");
    EXPECT_EQ(t.abrir("/app.js")->tipo, "text/javascript; charset=utf-8");
    EXPECT_FALSE(t.abrir("/../index.html"));
    EXPECT_FALSE(t.abrir("index.html"));
    EXPECT_FALSE(t.abrir("/etc/passwd"));
}

TEST(Politica, DezDiretivasNaOrdem) {
    const auto p = politica_de_conteudo("abc.exemplo");
    EXPECT_EQ(p,
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
              "font-src 'self' data:; connect-src 'self' wss://abc.exemplo; object-src 'none'; base-uri 'self'; "
              "frame-ancestors 'none'; form-action 'none'");
}

// Each dimension is cut on its own, and the minimum is cut along with the size; a minimum larger
// than the work area would push the window off it. With an area of 1280 × 688, 1366 × 768 becomes
// 1280 × 688 and the minimum height drops from 720 to 688. An unknown or zero area changes
// nothing.
TEST(TamanhoNaTela, PedidoCortadoNaAreaDeTrabalho) {
    const DefinicaoJanela principal{.largura = 1366, .altura = 768, .largura_minima = 1280, .altura_minima = 720};
    const std::vector<std::tuple<std::optional<std::pair<int, int>>, Tamanhos>> casos = {
        {std::pair{1600, 900}, {1366, 768, 1280, 720}},
        {std::pair{1366, 768}, {1366, 768, 1280, 720}},
        {std::pair{1280, 720}, {1280, 720, 1280, 720}},
        {std::pair{1280, 688}, {1280, 688, 1280, 688}},  // a panel on top of a 1280 × 720 screen
        {std::pair{1024, 600}, {1024, 600, 1024, 600}},
        {std::nullopt, {1366, 768, 1280, 720}},
        {std::pair{0, 0}, {1366, 768, 1280, 720}},
    };
    for (const auto& [area, esperado] : casos)
        EXPECT_EQ(tamanhos_na_area(principal, area), esperado) << (area ? area->first : -1);
}

}  // namespace

// A window opened this way asks `filtro` about every navigation, its first page included, and the
// page gets neither the `__BALCORA__` object nor the message handler beneath it.
TEST_F(Hospedeiro_, JanelaDeForaPassaCadaNavegacaoPeloFiltroESemPonte) {
    balcora::desktop::JanelasGtk janelas(*host_, "");
    std::vector<std::string> navegacoes;
    int destruida = 0;
    // Records the destination before judging it, so refused navigations are on the list as well.
    auto filtro = [&](const std::string& destino) {
        navegacoes.push_back(destino);
        return destino.starts_with("balcora://app/");
    };
    ASSERT_TRUE(janelas.abrir_externa({"captcha", "Confirmação", "balcora://app/index.html", 460, 420}, filtro,
                                      [&] { ++destruida; }));
    auto* v = esperar_carga(host_->visao("captcha"));
    EXPECT_FALSE(gtk_window_get_resizable(host_->janela("captcha")));
    EXPECT_EQ(rodar(v, "const w = window.webkit; return typeof window.__BALCORA__ + ' ' + typeof (w && w.messageHandlers.balcora)"),
              "undefined undefined");
    rodar(v, "location.href = 'https://captcha.exemplo/pronto?t=abc'; return 1");
    // The script returns before the navigation is decided, so the loop runs until the second
    // destination is recorded. At most 50 turns, after which the comparison below shows what was
    // missing.
    for (int i = 0; i < 50 && navegacoes.size() < 2; ++i) g_main_context_iteration(nullptr, TRUE);
    EXPECT_THAT(navegacoes, ElementsAre("balcora://app/index.html", "https://captcha.exemplo/pronto?t=abc"));
    // The refused navigation leaves the page where it was.
    EXPECT_EQ(rodar(v, "return location.href"), "balcora://app/index.html");
    janelas.fechar("captcha");
    // Checked without running the loop again: the notice has to come during `fechar` itself, and
    // only once.
    EXPECT_EQ(destruida, 1);
    EXPECT_EQ(host_->janela("captcha"), nullptr);
}

// What a page may ask of the paper: a size and four margins that leave room to
// print; anything else prints on the A4 sheet.
TEST(PaginaImpressao, LeTamanhoEMargensOuFicaNoA4) {
    // A default-constructed value is the A4 sheet, the fallback for every rejected text.
    const PaginaImpressao a4;
    // One wrong part rejects the whole request; nothing is repaired or filled in. The number given
    // as text is not converted, and three margins do not count as four. In the case with margins
    // of 20, two of them add up to 40, which leaves nothing of a width of 40 or a height of 25.
    const std::vector<std::pair<std::string, PaginaImpressao>> casos = {
        {R"({"largura":40,"altura":25,"margens":[0,0,0,0]})", {40, 25, {0, 0, 0, 0}}},
        {R"({"largura":210,"altura":297,"margens":[10,7,10,7]})", {210, 297, {10, 7, 10, 7}}},
        {"null", a4},
        {R"({"largura":40,"altura":25})", a4},
        {R"({"largura":"40","altura":25,"margens":[0,0,0,0]})", a4},
        {R"({"largura":40,"altura":25,"margens":[0,0,0]})", a4},
        {R"({"largura":40,"altura":25,"margens":[0,20,0,20]})", a4},
        {R"({"largura":40,"altura":25,"margens":[-1,0,0,0]})", a4},
        {R"({"largura":0,"altura":25,"margens":[0,0,0,0]})", a4},
        {R"({"largura":4000,"altura":25,"margens":[0,0,0,0]})", a4},
        {"{", a4},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_pagina_impressao(texto), esperado) << texto;
}
