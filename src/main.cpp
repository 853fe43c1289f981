// balcora: the desktop program. One GTK window shows the web interface; the
// tray keeps the store server running while the window is closed.
//
// Arguments: --demo (demonstration mode), --bandeja (start hidden in the tray
// on the store server). The end-to-end tests also pass
// --automacao-de-teste, which lets WebKit's WebDriver drive the main window;
// without it the window cannot be automated. With it, BALCORA_IMPRESSAO_PDF
// names a PDF file that the page's printing writes without a dialog.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/contexto.hpp"
#include "app/despachante.hpp"
#include "app/pedido.hpp"
#include "app/janela_permissoes.hpp"
#include "app/memoria.hpp"
#include "app/inicio.hpp"
#include "dados/sqlite.hpp"
#include "plataforma/abrir_externo.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/janela/arquivos.hpp"
#include "desktop/janelas_gtk.hpp"
#include "plataforma/janela/acessibilidade.hpp"
#include "plataforma/janela/hospedeiro.hpp"
#include "plataforma/janela/politica.hpp"

using namespace balcora;

namespace {

constexpr std::string_view ARG_AUTOMACAO = "--automacao-de-teste";

// The page sends the argument object as JSON text of its own, parsed here
// once; the rest is the headless host's road (app/pedido.hpp).
std::expected<app::Pedido, std::string> pedido_de(plataforma::Chamada& c) {
    auto lido = app::ler_json(c.argumentos);
    if (!lido) return std::unexpected("Pedido inválido: " + lido.error());
    if (!lido->valor.is_object()) lido->valor = app::Json::object();  // as the bridge always sent
    return app::montar_pedido(std::move(c.comando), std::move(c.janela), std::move(lido->valor), lido->onde);
}

// The page's calls while the core starts: the window's page loads and paints
// while the store opens, and what it asks meanwhile waits here, in order,
// for the dispatcher. Used on the GTK thread only.
class Porta {
public:
    void chamar(plataforma::Chamada chamada, plataforma::Responder responder) {
        if (fase_ == Fase::partindo) {
            esperando_.emplace_back(std::move(chamada), std::move(responder));
            return;
        }
        if (fase_ == Fase::encerrada) return;  // the program is ending: the page gets a transport failure
        auto pedido = pedido_de(chamada);
        if (!pedido) return responder(std::unexpected(pedido.error()));
        d_->chamar_em_texto(std::move(*pedido), [responder = std::move(responder)](app::RespostaTexto r) {
            responder(std::move(r));
        });
    }
    void abrir(app::Despachante& d) {
        d_ = &d;
        fase_ = Fase::aberta;
        for (auto& [chamada, responder] : std::exchange(esperando_, {})) chamar(std::move(chamada), std::move(responder));
    }
    void encerrar() {
        fase_ = Fase::encerrada;
        d_ = nullptr;
        esperando_.clear();
    }

private:
    enum class Fase { partindo, aberta, encerrada };
    Fase fase_ = Fase::partindo;
    app::Despachante* d_ = nullptr;
    std::vector<std::pair<plataforma::Chamada, plataforma::Responder>> esperando_;
};

}  // namespace

int main(int argc, char** argv) {
    bool automacao = false;
    for (int i = 1; i < argc; ++i) automacao = automacao || argv[i] == ARG_AUTOMACAO;
    // As with the WEBVIEW2_ variables: no inherited setting may open the web
    // views to a remote inspector, which could run script in our pages.
    if (!automacao) {
        unsetenv("WEBKIT_INSPECTOR_SERVER");
        unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
        // The screen sharing's shortened time limits are for the tests only.
        unsetenv("BALCORA_COMPARTILHADOR_PRAZOS");
    }
    // Before any thread starts: the start-up does it again, finding nothing.
    plataforma::remover_variaveis_webview2();
    const bool pintura_na_cpu = plataforma::pintar_na_cpu_sem_gpu();
    plataforma::conter_heap_dos_scripts();
    // The last to write the environment: asking the session bus starts a thread.
    plataforma::decidir_acessibilidade_das_paginas();
    dados::configurar_sqlite_do_processo();
    app::configurar_memoria_do_processo();

    // The window framework's part of the built-in context: the interface's
    // files must be in the program.
    const auto& arquivos = plataforma::interface_embutida();
    if (!arquivos.abrir("/index.html")) {
        fmt::print(stderr, "Não foi possível montar o contexto do programa: a interface não foi embutida.\n");
        return app::SAIDA_FALHA_CONTEXTO;
    }

    // GTK takes its own options out of a copy; the start-up reads the arguments as given.
    std::vector<char*> copia(argv, argv + argc);
    int argc_gtk = argc;
    char** argv_gtk = copia.data();
    if (!gtk_init_check(&argc_gtk, &argv_gtk)) {
        fmt::print(stderr,
                   "O Balcora não conseguiu iniciar: nenhuma tela gráfica foi encontrada (sem tela, rode com "
                   "xvfb-run -a {} --demo)\n",
                   argc > 0 ? argv[0] : "balcora");
        return 1;
    }
    // The windows use the light theme whatever the desktop prefers.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);

    Porta porta;
    plataforma::ConfigHospedeiro config;
    config.arquivos = &arquivos;
    config.politica = plataforma::politica_de_conteudo(BALCORA_HOST_TEMPO_REAL);
    config.automacao = automacao;
    config.pintura_na_cpu = pintura_na_cpu;
    // The end-to-end tests read what the page printed from a PDF file.
    if (const char* pdf = std::getenv("BALCORA_IMPRESSAO_PDF"); automacao && pdf != nullptr) {
        config.impressao_em_arquivo = pdf;
    }
    config.permitir = [](std::string_view janela, std::string_view op) -> std::optional<std::string> {
        if (app::janela_pode(janela, op)) return std::nullopt;
        return app::recusa_acl(op);
    };
    config.despachar = [&porta](plataforma::Chamada chamada, plataforma::Responder responder) {
        porta.chamar(std::move(chamada), std::move(responder));
    };
    auto host = std::make_unique<plataforma::Hospedeiro>(std::move(config));
    std::string icone;
    if (auto a = arquivos.abrir("/icone.png")) icone = std::move(a->conteudo);
    desktop::JanelasGtk janelas(*host, std::move(icone));

    // The main window exists before the setup sequence, which attaches its
    // close behaviour. It shows at once, so that its page loads and paints
    // while the core opens the store on a thread of its own; a start that may
    // stay hidden in the tray (--bandeja) shows it only once setup decided.
    bool na_bandeja = false;
    for (int i = 1; i < argc; ++i) na_bandeja = na_bandeja || std::string_view(argv[i]) == "--bandeja";
    host->abrir_janela({.rotulo = std::string(app::JANELA_PRINCIPAL),
                        .endereco = "index.html",
                        .titulo = std::string(app::contexto::NOME_PRODUTO),
                        .largura = 1366,
                        .altura = 768,
                        .largura_minima = 1280,
                        .altura_minima = 720,
                        .centralizada = true,
                        .visivel = !na_bandeja});
    janelas.aberta(std::string(app::JANELA_PRINCIPAL));

    // The start-up runs beside the GTK loop; its loop is the wait for the GTK
    // loop's end, so that the state and the workers outlive the windows.
    plataforma::AbridorXdg abridor;
    std::promise<void> laco_terminou;
    auto terminou = laco_terminou.get_future().share();
    std::atomic<bool> saindo{false};
    int codigo = 0;
    // Held from here to the end: what the start-up hands to the GTK thread
    // waits for the loop, even before it runs, and never runs on its own thread.
    g_main_context_acquire(nullptr);
    std::thread partida([&] {
        codigo = app::executar(argc, argv, janelas, abridor, [&](app::Despachante& d) {
            desktop::no_gtk([&] {
                porta.abrir(d);
                if (!janelas.principal_escondida()) janelas.mostrar(app::JANELA_PRINCIPAL);
            });
            terminou.wait();
            return janelas.codigo();
        });
        // A failed start never reached the loop: the window goes with it.
        if (!saindo) desktop::no_gtk([] { gtk_main_quit(); });
    });
    // SIGTERM (the session's end, a service manager) ends the program as
    // leaving from the tray does, so that what ends with it runs.
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    saindo = true;
    porta.encerrar();
    janelas.desligar();
    // The windows go before the state and the workers.
    host.reset();
    if (janelas.codigo() == app::Janelas::CODIGO_REINICIO) {
        // A restore waits for the next start: the same program with the same
        // arguments replaces this process (the thread that asked is still waiting).
        ::execv("/proc/self/exe", argv);
        return 1;
    }
    laco_terminou.set_value();
    partida.join();
    return codigo;
}
