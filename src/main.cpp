// balcora: the desktop program. One GTK window shows the web interface; the
// tray keeps the store server running while the window is closed.
//
// Arguments: --demo (demonstration mode), --bandeja (start hidden in the tray
// on the store server). The end-to-end tests also pass
// --automacao-de-teste, which lets WebKit's WebDriver drive the main window;
// without it the window cannot be automated.
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/contexto.hpp"
#include "app/despachante.hpp"
#include "app/janela_permissoes.hpp"
#include "app/janelas.hpp"
#include "app/preparacao.hpp"
#include "plataforma/abrir_externo.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/janela/arquivos.hpp"
#include "plataforma/janela/bandeja.hpp"
#include "plataforma/janela/hospedeiro.hpp"
#include "plataforma/janela/politica.hpp"

using namespace balcora;

namespace {

constexpr std::string_view ARG_AUTOMACAO = "--automacao-de-teste";

// Runs f on the GTK thread: at once when already there, else queued.
void no_gtk(std::function<void()> f) {
    if (g_main_context_is_owner(g_main_context_default())) return f();
    auto* copia = new std::function<void()>(std::move(f));
    g_main_context_invoke(
        nullptr,
        [](gpointer d) -> gboolean {
            auto* fn = static_cast<std::function<void()>*>(d);
            (*fn)();
            delete fn;
            return G_SOURCE_REMOVE;
        },
        copia);
}

// The window framework as the application sees it, over the GTK host.
class JanelasGtk final : public app::Janelas {
public:
    explicit JanelasGtk(plataforma::Hospedeiro& host) : host_(host) {
        host_.ao_pedir_fechar = [this](std::string_view rotulo) {
            std::function<bool()> cancelar;
            {
                std::scoped_lock lk(m_);
                auto it = ao_fechar_.find(rotulo);
                if (it != ao_fechar_.end()) cancelar = it->second;
            }
            return cancelar && cancelar();
        };
        host_.ao_fechar = [this](std::string_view rotulo) {
            {
                std::scoped_lock lk(m_);
                abertas_.erase(std::string(rotulo));
            }
            // Closing the main window ends the program (on the store server
            // the close handler hides it instead).
            if (rotulo == app::JANELA_PRINCIPAL) sair(0);
        };
    }

    void aberta(const std::string& rotulo) {
        std::scoped_lock lk(m_);
        abertas_.insert(rotulo);
    }

    std::expected<void, std::string> criar_bandeja(std::string_view id,
                                                   const std::vector<app::ItemMenu>& menu) override {
        std::vector<std::pair<std::string, std::string>> itens;
        for (const auto& i : menu) itens.emplace_back(i.id, i.texto);
        std::string icone;
        if (auto a = plataforma::interface_embutida().abrir("/icone.png")) icone = std::move(a->conteudo);
        bandeja_ = std::make_unique<plataforma::Bandeja>(
            id, itens,
            plataforma::AcoesBandeja{[this] { mostrar(app::JANELA_PRINCIPAL); }, [this] { sair(0); }}, icone,
            app::contexto::NOME_PRODUTO);
        return {};
    }

    bool existe(std::string_view rotulo) const override {
        std::scoped_lock lk(m_);
        return abertas_.contains(std::string(rotulo));
    }

    void ao_fechar(std::string_view rotulo, std::function<bool()> cancelar) override {
        std::scoped_lock lk(m_);
        ao_fechar_[std::string(rotulo)] = std::move(cancelar);
    }

    void esconder(std::string_view rotulo) override {
        if (rotulo == app::JANELA_PRINCIPAL) principal_escondida_ = true;
        no_gtk([this, r = std::string(rotulo)] {
            if (auto* j = host_.janela(r)) gtk_widget_hide(GTK_WIDGET(j));
        });
    }

    void mostrar(std::string_view rotulo) override {
        no_gtk([this, r = std::string(rotulo)] {
            if (auto* j = host_.janela(r)) {
                gtk_widget_show(GTK_WIDGET(j));
                gtk_window_deiconify(j);
                gtk_window_present(j);
            }
        });
    }

    void sair(int codigo) override {
        codigo_ = codigo;
        no_gtk([] { gtk_main_quit(); });
    }

    int codigo() const { return codigo_; }
    bool principal_escondida() const { return principal_escondida_; }

private:
    plataforma::Hospedeiro& host_;
    mutable std::mutex m_;
    std::set<std::string, std::less<>> abertas_;
    std::map<std::string, std::function<bool()>, std::less<>> ao_fechar_;
    std::unique_ptr<plataforma::Bandeja> bandeja_;
    std::atomic<int> codigo_{0};
    std::atomic<bool> principal_escondida_{false};
};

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

    if (!gtk_init_check(&argc, &argv)) {
        fmt::print(stderr,
                   "O Balcora precisa de uma tela gráfica e nenhuma foi encontrada; sem tela, rode com "
                   "xvfb-run -a {} --demo\n",
                   ambiente.argumentos.empty() ? "balcora" : ambiente.argumentos.front());
        return 1;
    }

    app::Runtime runtime;
    std::unique_ptr<app::Despachante> despachante;

    plataforma::ConfigHospedeiro config;
    config.arquivos = &plataforma::interface_embutida();
    config.politica = plataforma::politica_de_conteudo(BALCORA_HOST_TEMPO_REAL);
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
    JanelasGtk janelas(*host);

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
