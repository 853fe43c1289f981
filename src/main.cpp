// balcora: the desktop program. One GTK window shows the web interface; the
// tray keeps the store server running while the window is closed.
//
// Arguments: --demo (demonstration mode), --bandeja (start hidden in the tray
// on the store server). The end-to-end tests also pass
// --automacao-de-teste, which lets WebKit's WebDriver drive the main window;
// without it the window cannot be automated. With it, BALCORA_IMPRESSAO_PDF
// names a PDF file that the page's printing writes without a dialog.
#include <gtk/gtk.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/contexto.hpp"
#include "app/despachante.hpp"
#include "app/pedido.hpp"
#include "app/janela_permissoes.hpp"
#include "app/inicio.hpp"
#include "plataforma/abrir_externo.hpp"
#include "plataforma/janela/arquivos.hpp"
#include "desktop/janelas_gtk.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    bool automacao = false;
    for (int i = 1; i < argc; ++i) automacao = automacao || argv[i] == ARG_AUTOMACAO;
    // As with the WEBVIEW2_ variables: no inherited setting may open the web
    // views to a remote inspector, which could run script in our pages.
    if (!automacao) {
        unsetenv("WEBKIT_INSPECTOR_SERVER");
        unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }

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

    std::atomic<app::Despachante*> despachante{nullptr};
    plataforma::ConfigHospedeiro config;
    config.arquivos = &arquivos;
    config.politica = plataforma::politica_de_conteudo(BALCORA_HOST_TEMPO_REAL);
    config.automacao = automacao;
    // The end-to-end tests read what the page printed from a PDF file.
    if (const char* pdf = std::getenv("BALCORA_IMPRESSAO_PDF"); automacao && pdf != nullptr) {
        config.impressao_em_arquivo = pdf;
    }
    config.permitir = [](std::string_view janela, std::string_view op) -> std::optional<std::string> {
        if (app::janela_pode(janela, op)) return std::nullopt;
        return app::recusa_acl(op);
    };
    config.despachar = [&despachante](plataforma::Chamada chamada, plataforma::Responder responder) {
        app::Despachante* d = despachante;
        if (d == nullptr) return;  // the program is ending: the page gets a transport failure
        auto pedido = pedido_de(chamada);
        if (!pedido) return responder(std::unexpected(pedido.error()));
        d->chamar(std::move(*pedido), [responder = std::move(responder)](app::Resposta r) {
            if (r) responder(r->dump(-1, ' ', false, app::Json::error_handler_t::replace));
            else responder(std::unexpected(r.error()));
        });
    };
    auto host = std::make_unique<plataforma::Hospedeiro>(std::move(config));
    std::string icone;
    if (auto a = arquivos.abrir("/icone.png")) icone = std::move(a->conteudo);
    desktop::JanelasGtk janelas(*host, std::move(icone));

    // The main window exists (hidden) before the setup sequence, which
    // attaches its close behaviour; it shows once setup succeeded.
    host->abrir_janela({.rotulo = std::string(app::JANELA_PRINCIPAL),
                        .endereco = "index.html",
                        .titulo = std::string(app::contexto::NOME_PRODUTO),
                        .compartilha_tela = true,
                        .largura = 1366,
                        .altura = 768,
                        .largura_minima = 1280,
                        .altura_minima = 720,
                        .centralizada = true,
                        .visivel = false});
    janelas.aberta(std::string(app::JANELA_PRINCIPAL));

    plataforma::AbridorXdg abridor;
    return app::executar(argc, argv, janelas, abridor, [&](app::Despachante& d) {
        despachante = &d;
        if (!janelas.principal_escondida()) janelas.mostrar(app::JANELA_PRINCIPAL);
        gtk_main();
        despachante = nullptr;
        // The windows go before the state and the workers.
        host.reset();
        if (janelas.codigo() == app::Janelas::CODIGO_REINICIO) {
            // A restore waits for the next start: the same program with the same
            // arguments replaces this process (the thread that asked is still waiting).
            ::execv("/proc/self/exe", argv);
            return 1;
        }
        return janelas.codigo();
    });
}
