// balcora: the desktop program. One GTK window shows the web interface; the
// tray keeps the store server running while the window is closed.
//
// Arguments: --demo (demonstration mode), --bandeja (start hidden in the tray
// on the store server). The end-to-end tests also pass
// --automacao-de-teste, which lets WebKit's WebDriver drive the main window;
// without it the window cannot be automated.
#include <gtk/gtk.h>
#include <pthread.h>

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/contexto.hpp"
#include "app/despachante.hpp"
#include "app/janela_permissoes.hpp"
#include "app/preparacao.hpp"
#include "plataforma/abrir_externo.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/janela/arquivos.hpp"
#include "desktop/janelas_gtk.hpp"
#include "plataforma/janela/hospedeiro.hpp"
#include "plataforma/janela/politica.hpp"

using namespace balcora;

namespace {

constexpr std::string_view ARG_AUTOMACAO = "--automacao-de-teste";

// What is built into the program for the window framework: the interface's
// files and the pages' content policy. Built once, before any window, on a
// thread of its own with a large stack; a failure ends the program there.
struct ContextoPrograma {
    const plataforma::TabelaArquivos* arquivos = nullptr;
    std::string politica;
};

std::expected<ContextoPrograma, std::string> construir_contexto() {
    std::expected<ContextoPrograma, std::string> resultado = std::unexpected(std::string("contexto não construído"));
    auto construir = [&] {
        const auto& arquivos = plataforma::interface_embutida();
        if (!arquivos.abrir("/index.html"))
            resultado = std::unexpected(std::string("a interface não foi embutida no programa."));
        else
            resultado = ContextoPrograma{&arquivos, plataforma::politica_de_conteudo(BALCORA_HOST_TEMPO_REAL)};
    };
    pthread_attr_t atributos;
    pthread_attr_init(&atributos);
    pthread_attr_setstacksize(&atributos, 8 * 1024 * 1024);
    pthread_t fio;
    auto corpo = +[](void* f) -> void* {
        pthread_setname_np(pthread_self(), "balcora-ctx");
        (*static_cast<decltype(construir)*>(f))();
        return nullptr;
    };
    const int criado = pthread_create(&fio, &atributos, corpo, &construir);
    pthread_attr_destroy(&atributos);
    if (criado != 0) return std::unexpected(std::string("não foi possível criar o fio do contexto."));
    pthread_join(fio, nullptr);
    return resultado;
}

// The page sends the argument object as JSON text; repeated keys are noted
// for the dispatcher as the headless host does.
std::expected<app::Pedido, std::string> pedido_de(const plataforma::Chamada& c) {
    auto lido = app::ler_json(c.argumentos);
    if (!lido) return std::unexpected("Pedido inválido: " + lido.error());
    app::Pedido p;
    p.comando = c.comando;
    p.janela = c.janela;
    p.args = std::move(lido->valor);
    for (const auto& caminho : lido->repeticoes) {
        if (!caminho.empty()) p.repetidas.emplace(caminho.front(), caminho.back());
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    plataforma::remover_variaveis_webview2();
    auto ambiente = app::Ambiente::do_processo(argc, argv);
    bool automacao = false;
    for (int i = 1; i < argc; ++i) automacao = automacao || argv[i] == ARG_AUTOMACAO;
    // As with the WEBVIEW2_ variables: no inherited setting may open the web
    // views to a remote inspector, which could run script in our pages.
    if (!automacao) {
        unsetenv("WEBKIT_INSPECTOR_SERVER");
        unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }

    auto contexto = construir_contexto();
    if (!contexto) {
        fmt::print(stderr, "O Balcora não conseguiu iniciar: {}\n", contexto.error());
        return 1;
    }

    if (!gtk_init_check(&argc, &argv)) {
        fmt::print(stderr,
                   "O Balcora precisa de uma tela gráfica e nenhuma foi encontrada; sem tela, rode com "
                   "xvfb-run -a {} --demo\n",
                   ambiente.argumentos.empty() ? "balcora" : ambiente.argumentos.front());
        return 1;
    }

    // The windows use the light theme whatever the desktop prefers.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);

    app::Runtime runtime;
    std::unique_ptr<app::Despachante> despachante;

    plataforma::ConfigHospedeiro config;
    config.arquivos = contexto->arquivos;
    config.politica = contexto->politica;
    config.automacao = automacao;
    config.permitir = [](std::string_view janela, std::string_view op) -> std::optional<std::string> {
        if (app::janela_pode(janela, op)) return std::nullopt;
        return app::recusa_acl(op);
    };
    config.despachar = [&despachante](plataforma::Chamada chamada, plataforma::Responder responder) {
        auto pedido = pedido_de(chamada);
        if (!pedido) return responder(std::unexpected(pedido.error()));
        despachante->chamar(std::move(*pedido), [responder = std::move(responder)](app::Resposta r) {
            if (r) responder(r->dump(-1, ' ', false, app::Json::error_handler_t::replace));
            else responder(std::unexpected(r.error()));
        });
    };
    auto host = std::make_unique<plataforma::Hospedeiro>(std::move(config));
    std::string icone;
    if (auto a = plataforma::interface_embutida().abrir("/icone.png")) icone = std::move(a->conteudo);
    desktop::JanelasGtk janelas(*host, std::move(icone));

    // The main window exists (hidden) before the setup sequence, which
    // attaches its close behaviour; it shows once setup succeeded.
    host->abrir_janela({.rotulo = std::string(app::JANELA_PRINCIPAL),
                        .endereco = "index.html",
                        .titulo = std::string(app::contexto::NOME_PRODUTO),
                        .largura = 1366,
                        .altura = 768,
                        .largura_minima = 1280,
                        .altura_minima = 720,
                        .centralizada = true,
                        .visivel = false});
    janelas.aberta(std::string(app::JANELA_PRINCIPAL));

    plataforma::AbridorXdg abridor;
    auto subsistemas = app::subsistemas_do_programa();
    auto estado = app::preparar_aplicacao(ambiente, subsistemas, janelas, runtime);
    if (!estado) {
        fmt::print(stderr, "{}\n", estado.error());
        runtime.parar();
        return app::SAIDA_FALHA_PREPARACAO;
    }
    despachante = std::make_unique<app::Despachante>(*estado, app::Aplicacao{janelas, abridor, runtime},
                                                     app::comandos_do_programa());

    if (!janelas.principal_escondida()) janelas.mostrar(app::JANELA_PRINCIPAL);
    gtk_main();

    // Pending answers are dropped with the workers; the windows go before the state.
    runtime.parar();
    host.reset();
    return janelas.codigo();
}
