/*
 * Lets any thread open, show, close and message the program's windows while GTK itself is touched
 * on one thread. Operations are wrapped in a function and passed to `no_gtk`, which runs it at
 * once on the GTK thread or queues it there. Calls that need an outcome wait on a promise the
 * queued function fulfils. The labels of open windows and the close callbacks are shared between
 * threads under `m_`. After `desligar`, the window operations return without acting.
 */
#include "desktop/janelas_gtk.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtk/gtk.h>

#include "app/contexto.hpp"
#include "app/janela_permissoes.hpp"
#include "plataforma/suporte/x11_telas.hpp"

namespace balcora::desktop {

namespace {
// The thread that drives GTK. Between two turns of its loop (and before the
// loop starts or after it ends) nobody owns the main context, and
// g_main_context_invoke would then run the call on the caller's thread:
// another thread would be destroying widgets while GTK runs them.
std::atomic<std::thread::id> fio_do_gtk{};
}  // namespace

// On the GTK thread the call runs before returning, so code that then waits for it cannot block
// itself. From another thread it is queued and returns at once, so whatever `f` captures must
// outlive this call.
void no_gtk(std::function<void()> f) {
    if (g_main_context_is_owner(g_main_context_default()) || std::this_thread::get_id() == fio_do_gtk.load())
        return f();
    // The heap copy belongs to the queued callback, which deletes it after its single run.
    // `G_PRIORITY_DEFAULT` places it ahead of redraws and ordinary idle work.
    auto* copia = new std::function<void()>(std::move(f));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer d) -> gboolean {
            auto* fn = static_cast<std::function<void()>*>(d);
            (*fn)();
            delete fn;
            return G_SOURCE_REMOVE;
        },
        copia, nullptr);
}

// Must run on the GTK thread, because the thread recorded here is the one `no_gtk` treats as
// GTK's. The host's handlers capture `this`, so this object has to live as long as they can be
// called.
JanelasGtk::JanelasGtk(plataforma::Hospedeiro& host, std::string icone_png) : host_(host), icone_(std::move(icone_png)) {
    fio_do_gtk = std::this_thread::get_id();
    host_.ao_pedir_fechar = [this](std::string_view rotulo) {
        std::function<bool()> cancelar;
        {
            // The callback is copied under the lock and called after its release, so it may itself
            // use methods that take `m_`. Answering true keeps the window open; without a callback
            // the close goes ahead.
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
        // Closing the main window ends the program (on the store server the
        // close handler hides it instead).
        if (rotulo == app::JANELA_PRINCIPAL) sair(0);
    };
}

void JanelasGtk::aberta(const std::string& rotulo) {
    std::scoped_lock lk(m_);
    abertas_.insert(rotulo);
}

std::expected<void, std::string> JanelasGtk::criar_bandeja(std::string_view id, const std::vector<app::ItemMenu>& menu) {
    std::vector<std::pair<std::string, std::string>> itens;
    for (const auto& i : menu) itens.emplace_back(i.id, i.texto);
    // The start-up runs beside the GTK loop: the tray is made on the GTK thread.
    auto feito = std::make_shared<std::promise<void>>();
    // The promise is held by a shared_ptr because std::function needs a copyable lambda and
    // std::promise can only be moved.
    auto fim = feito->get_future();
    no_gtk([this, id = std::string(id), itens = std::move(itens), feito] {
        bandeja_ = std::make_unique<plataforma::Bandeja>(
            id, itens, plataforma::AcoesBandeja{[this] { mostrar(app::JANELA_PRINCIPAL); }, [this] { sair(0); }},
            icone_, app::contexto::NOME_PRODUTO);
        feito->set_value();
    });
    // From another thread this blocks until the GTK loop has run the queued function, so the loop
    // must be running or about to start.
    fim.wait();
    return {};
}

// The flag is set before the labels are cleared, so window calls arriving from then on stop at
// their first line. `sair` does not check it and still works.
void JanelasGtk::desligar() {
    desligada_ = true;
    std::scoped_lock lk(m_);
    abertas_.clear();
}

// Looks at the recorded labels, not at widgets, so any thread may ask. A hidden window still
// counts as open.
bool JanelasGtk::existe(std::string_view rotulo) const {
    std::scoped_lock lk(m_);
    return abertas_.contains(rotulo);
}

// A second registration for the same label replaces the first.
void JanelasGtk::ao_fechar(std::string_view rotulo, std::function<bool()> cancelar) {
    std::scoped_lock lk(m_);
    ao_fechar_[std::string(rotulo)] = std::move(cancelar);
}

void JanelasGtk::esconder(std::string_view rotulo) {
    if (desligada_) return;
    if (rotulo == app::JANELA_PRINCIPAL) principal_escondida_ = true;
    no_gtk([this, r = std::string(rotulo)] {
        if (auto* j = host_.janela(r)) gtk_widget_hide(GTK_WIDGET(j));
    });
}

void JanelasGtk::mostrar(std::string_view rotulo) {
    if (desligada_) return;
    no_gtk([this, r = std::string(rotulo)] {
        if (r == app::JANELA_PRINCIPAL) principal_escondida_ = false;
        if (auto* j = host_.janela(r)) {
            // Three steps for three states: show brings back a hidden window, deiconify a
            // minimised one, and present raises it.
            gtk_widget_show(GTK_WIDGET(j));
            gtk_window_deiconify(j);
            gtk_window_present(j);
        }
    });
}

// `n` is captured by value, since the queued function may run after the caller's object is gone.
void JanelasGtk::abrir(const app::NovaJanela& n) {
    if (desligada_) return;
    no_gtk([this, n] {
        plataforma::DefinicaoJanela d{.rotulo = n.rotulo,
                                      .endereco = n.endereco,
                                      .titulo = n.titulo,
                                      .largura = n.largura,
                                      .altura = n.altura,
                                      // Shown once its page is drawn, never as a blank bar.
                                      .mostrar_ao_desenhar = true,
                                      .moldura = n.moldura,
                                      .sempre_no_topo = n.sempre_no_topo,
                                      .redimensionavel = n.redimensionavel,
                                      .fechavel = n.fechavel,
                                      .tomar_foco = n.tomar_foco,
                                      .na_barra_de_tarefas = n.na_barra_de_tarefas};
        // The position starts at 0,0 and is replaced only when X11 reports a main screen. GTK
        // supplies just the scale: the primary monitor's, else that of the monitor at 0,0, else
        // 1.0.
        if (n.posicao == app::NovaJanela::Posicao::topo_do_monitor_principal) {
            d.posicao = std::pair{0, 0};
            GdkDisplay* tela = gdk_display_get_default();
            GdkMonitor* monitor = tela ? gdk_display_get_primary_monitor(tela) : nullptr;
            if (!monitor && tela) monitor = gdk_display_get_monitor_at_point(tela, 0, 0);
            const double escala = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
            if (auto principal = plataforma::TelasX11().principal())
                d.posicao = plataforma::posicao_no_topo(*principal, escala, n.largura);
        }
        // A window that could not be made leaves no label behind, so `existe` keeps answering
        // false for it.
        if (!host_.abrir_janela(d)) return;
        std::scoped_lock lk(m_);
        abertas_.insert(n.rotulo);
    });
}

std::expected<void, std::string> JanelasGtk::abrir_externa(const app::JanelaExterna& janela, app::FiltroNavegacao filtro,
                                                        std::function<void()> destruida) {
    if (desligada_) return std::unexpected(std::string("janela não criada"));
    auto pronto = std::make_shared<std::promise<bool>>();
    auto resultado = pronto->get_future();
    no_gtk([this, janela, filtro = std::move(filtro), destruida = std::move(destruida), pronto]() mutable {
        plataforma::DefinicaoJanela d;
        d.rotulo = janela.rotulo;
        d.endereco = janela.endereco;
        d.titulo = janela.titulo;
        d.largura = janela.largura;
        d.altura = janela.altura;
        // The minimum equals the requested size, so together with `redimensionavel` false the
        // window keeps its dimensions.
        d.largura_minima = janela.largura;
        d.altura_minima = janela.altura;
        d.redimensionavel = false;
        d.filtro = std::move(filtro);
        d.ao_destruir = std::move(destruida);
        // A window of that label still open would be handed back as it is.
        host_.fechar_janela(janela.rotulo);
        auto* j = host_.abrir_janela(d);
        if (j) {
            this->aberta(janela.rotulo);
            gtk_window_present(j);
        }
        // Set on success and on failure alike; otherwise the caller would wait forever in `get`.
        pronto->set_value(j != nullptr);
    });
    if (!resultado.get()) return std::unexpected(std::string("janela não criada"));
    return {};
}

// Returns only after the host has handled the close, so a caller can go on to reopen the same
// label.
void JanelasGtk::fechar(std::string_view rotulo) {
    if (desligada_) return;
    auto feito = std::make_shared<std::promise<void>>();
    auto fim = feito->get_future();
    no_gtk([this, r = std::string(rotulo), feito] {
        host_.fechar_janela(r);
        feito->set_value();
    });
    fim.wait();
}

// Both views are copied into strings because the text they point to may be gone when the queued
// call runs.
void JanelasGtk::emitir(std::string_view evento, std::string_view carga_json) {
    if (desligada_) return;
    no_gtk([this, e = std::string(evento), c = std::string(carga_json)] { host_.emitir(e, c); });
}

// The exit code is stored before the loop is told to stop. If `ao_sair` is set it takes the place
// of `gtk_main_quit`, and must then end the loop itself.
void JanelasGtk::sair(int codigo) {
    codigo_ = codigo;
    no_gtk([this] {
        if (ao_sair) ao_sair();
        else gtk_main_quit();
    });
}

// For threads other than GTK's: on the GTK thread the endless sleep would keep the loop from
// finishing.
void JanelasGtk::reiniciar() {
    sair(CODIGO_REINICIO);
    // The asking thread never returns to its command: the process is replaced.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace balcora::desktop
