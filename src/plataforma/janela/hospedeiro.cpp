#include "plataforma/janela/hospedeiro.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "plataforma/ambiente.hpp"
#include "plataforma/janela/pintura.hpp"

namespace balcora::plataforma {

using nlohmann::json;

struct Hospedeiro::Janela {
    Hospedeiro* dono = nullptr;
    std::string rotulo;
    GtkWindow* janela = nullptr;
    WebKitWebView* visao = nullptr;
    WebKitUserContentManager* conteudo = nullptr;
    std::set<std::string, std::less<>> ouvindo;
    bool fechavel = true;
    std::function<bool(const std::string&)> filtro;
    std::function<void()> ao_destruir;
    // While a window waits to be shown on its page's first content.
    GCancellable* desenho = nullptr;
    guint prazo_desenho = 0;
};

namespace {

// A holder of exactly the size asked of it. A window that cannot be resized
// takes its content's natural size, and a web view's natural size is its
// page's: a page a few pixels taller (a font, an error page) would grow a
// fixed window. The view inside gets the holder's size and nothing more.
struct MoldeFixo {
    GtkBin pai;
};
struct MoldeFixoClass {
    GtkBinClass pai;
};
G_DEFINE_TYPE(MoldeFixo, molde_fixo, GTK_TYPE_BIN)

void molde_fixo_init(MoldeFixo*) {}

void molde_fixo_class_init(MoldeFixoClass* c) {
    auto* w = GTK_WIDGET_CLASS(c);
    w->get_preferred_width = [](GtkWidget* eu, gint* minimo, gint* natural) {
        gint largura = 0;
        gtk_widget_get_size_request(eu, &largura, nullptr);
        *minimo = *natural = std::max(largura, 0);
    };
    w->get_preferred_height = [](GtkWidget* eu, gint* minimo, gint* natural) {
        gint altura = 0;
        gtk_widget_get_size_request(eu, nullptr, &altura);
        *minimo = *natural = std::max(altura, 0);
    };
    w->size_allocate = [](GtkWidget* eu, GtkAllocation* area) {
        gtk_widget_set_allocation(eu, area);
        if (GtkWidget* filho = gtk_bin_get_child(GTK_BIN(eu)); filho && gtk_widget_get_visible(filho)) {
            // Asked before it is placed, as GTK requires of every allocation.
            gint minimo = 0, natural = 0;
            gtk_widget_get_preferred_height(filho, &minimo, &natural);
            gtk_widget_get_preferred_width(filho, &minimo, &natural);
            gtk_widget_size_allocate(filho, area);
        }
    };
}

// The page's side of the bridge, put into every page of our own origin before
// its scripts run. Answers travel as JSON text in an envelope {ok} or {erro},
// so that a failure reaches the page as the sentence itself.
constexpr std::string_view SCRIPT_DA_PONTE = R"JS((() => {
  const canalNativo = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.balcora;
  if (!canalNativo) return;
  const chamar = (mensagem) =>
    canalNativo.postMessage(JSON.stringify(mensagem)).then((texto) => {
      const r = JSON.parse(texto);
      if (Object.prototype.hasOwnProperty.call(r, "erro")) throw r.erro;
      if (Object.prototype.hasOwnProperty.call(r, "falha")) throw new Error(r.falha);
      return r.ok;
    });
  const ouvintes = new Map();
  const canal = {
    janela: __ROTULO__,
    // The arguments travel as JSON text of their own, so the core parses them
    // once, keeping their key order.
    invoke: (comando, args) => chamar({ op: "invoke", comando, args: JSON.stringify(args === undefined ? {} : args) }),
    listen: async (evento, ouvinte) => {
      await chamar({ op: "plugin:event|listen", evento });
      if (!ouvintes.has(evento)) ouvintes.set(evento, new Set());
      ouvintes.get(evento).add(ouvinte);
      return () => {
        const lista = ouvintes.get(evento);
        if (!lista) return;
        lista.delete(ouvinte);
        if (lista.size === 0) {
          ouvintes.delete(evento);
          chamar({ op: "plugin:event|unlisten", evento }).catch(() => {});
        }
      };
    },
    emit: (evento, carga) => chamar({ op: "plugin:event|emit", evento, carga: carga === undefined ? null : carga }),
    emitTo: (janela, evento, carga) =>
      chamar({ op: "plugin:event|emit_to", janela, evento, carga: carga === undefined ? null : carga }),
    setTitle: (titulo) => chamar({ op: "plugin:window|set_title", titulo }),
    print: (pagina) => chamar({ op: "plugin:webview|print", pagina: pagina === undefined ? null : pagina }),
    startDragging: () => chamar({ op: "plugin:window|start_dragging" }),
  };
  Object.defineProperty(canal, "__entregar", {
    value: (evento, carga) => {
      for (const ouvinte of [...(ouvintes.get(evento) || [])]) {
        try { ouvinte(carga); } catch (e) { console.error(e); }
      }
    },
  });
  Object.freeze(canal);
  Object.defineProperty(window, "__BALCORA__", { value: canal, writable: false, configurable: false });
})();)JS";

// Only in a window WebDriver drives. Painted without compositing layers, the
// engine answers WebDriver's screenshot after the page's next paint, and a
// page at rest (no caret blinking) never paints again: the screenshot would
// wait for ever. One pixel nobody sees changes ten times a second instead.
constexpr const char* SCRIPT_DE_AUTOMACAO = R"JS((() => {
  const ponto = document.createElement("div");
  ponto.setAttribute("aria-hidden", "true");
  ponto.style.cssText =
    "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;background:#000;opacity:0.01";
  let vez = 0;
  const iniciar = () => {
    document.documentElement.appendChild(ponto);
    setInterval(() => { vez ^= 1; ponto.style.opacity = vez ? "0.02" : "0.01"; }, 100);
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", iniciar, { once: true });
  else iniciar();
})();)JS";

std::string envelope_ok(std::string_view resultado_json) {
    auto valor = json::parse(resultado_json, nullptr, false);
    if (valor.is_discarded()) return json{{"erro", "Resposta inválida do programa."}}.dump();
    return json{{"ok", std::move(valor)}}.dump();
}

std::string envelope_erro(std::string_view frase) { return json{{"erro", frase}}.dump(); }

// A pending answer to one page call; it may be completed from any thread and
// is always delivered on the GTK thread.
struct Resposta {
    WebKitScriptMessageReply* reply;
    JSCContext* contexto;
    std::string envelope;
};

gboolean entregar_resposta(gpointer dados) {
    auto* r = static_cast<Resposta*>(dados);
    JSCValue* valor = jsc_value_new_string(r->contexto, r->envelope.c_str());
    webkit_script_message_reply_return_value(r->reply, valor);
    g_object_unref(valor);
    webkit_script_message_reply_unref(r->reply);
    g_object_unref(r->contexto);
    delete r;
    return G_SOURCE_REMOVE;
}

// Takes over one reference to `reply` and to `contexto`, already taken on the
// GTK thread; nothing here touches them off that thread.
void responder_depois(WebKitScriptMessageReply* reply, JSCContext* contexto, std::string envelope) {
    // Queued, never invoked: between two turns of the loop (or after it ended)
    // invoking would run WebKit on the calling thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, entregar_resposta, new Resposta{reply, contexto, std::move(envelope)}, nullptr);
}

// One page call waiting for the core. The answer is sent once; a call the
// core dropped without answering fails in the page as a transport failure
// (not a sentence), so the page shows its own fallback text.
class Pendente {
public:
    Pendente(WebKitScriptMessageReply* reply, JSCContext* contexto)
        : reply_(webkit_script_message_reply_ref(reply)), contexto_(JSC_CONTEXT(g_object_ref(contexto))) {}
    ~Pendente() {
        if (!feito_.exchange(true)) responder_depois(reply_, contexto_, json{{"falha", "sem resposta"}}.dump());
    }
    void responder(std::string envelope) {
        if (!feito_.exchange(true)) responder_depois(reply_, contexto_, std::move(envelope));
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* contexto_;
    std::atomic<bool> feito_{false};
};

bool da_interface(WebKitWebView* visao) {
    const char* uri = webkit_web_view_get_uri(visao);
    return uri != nullptr && std::string_view(uri).starts_with(ORIGEM_INTERFACE);
}

// The printer that writes a file (GTK's "Print to File"), by the name GTK
// gives it in this process's language.
gboolean achar_impressora_de_arquivo(GtkPrinter* impressora, gpointer dados) {
    if (gtk_printer_is_virtual(impressora) && gtk_printer_accepts_pdf(impressora)) {
        *static_cast<std::string*>(dados) = gtk_printer_get_name(impressora);
        return TRUE;
    }
    return FALSE;
}

// The paper the page asked for, as the dialog's default (the user may still
// change it there) or as the file's paper.
void configurar_pagina(WebKitPrintOperation* op, const PaginaImpressao& p) {
    GtkPageSetup* pagina = gtk_page_setup_new();
    GtkPaperSize* papel = p.largura == 210 && p.altura == 297
                              ? gtk_paper_size_new(GTK_PAPER_NAME_A4)
                              : gtk_paper_size_new_custom(fmt::format("balcora-{}x{}", p.largura, p.altura).c_str(),
                                                          fmt::format("{} × {} mm", p.largura, p.altura).c_str(),
                                                          p.largura, p.altura, GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(pagina, papel);
    gtk_page_setup_set_top_margin(pagina, p.margens[0], GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(pagina, p.margens[1], GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(pagina, p.margens[2], GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(pagina, p.margens[3], GTK_UNIT_MM);
    webkit_print_operation_set_page_setup(op, pagina);
    gtk_paper_size_free(papel);
    g_object_unref(pagina);
}

void configurar_impressao_em_arquivo(WebKitPrintOperation* op, const std::string& arquivo) {
    std::string impressora;
    gtk_enumerate_printers(achar_impressora_de_arquivo, &impressora, nullptr, TRUE);
    GtkPrintSettings* ajustes = gtk_print_settings_new();
    if (!impressora.empty()) gtk_print_settings_set_printer(ajustes, impressora.c_str());
    gchar* uri = g_filename_to_uri(arquivo.c_str(), nullptr, nullptr);
    gtk_print_settings_set(ajustes, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(ajustes, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
    webkit_print_operation_set_print_settings(op, ajustes);
    g_object_unref(ajustes);
}

void erro_de_esquema(WebKitURISchemeRequest* pedido, const char* texto) {
    GError* erro = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, texto);
    webkit_uri_scheme_request_finish_error(pedido, erro);
    g_error_free(erro);
}

// The work area of the primary monitor (the first one when none is marked), in
// logical pixels; nothing without a display or a monitor.
std::optional<std::pair<int, int>> area_de_trabalho() {
    GdkDisplay* tela = gdk_display_get_default();
    if (!tela) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(tela);
    if (!monitor && gdk_display_get_n_monitors(tela) > 0) monitor = gdk_display_get_monitor(tela, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return std::pair{area.width, area.height};
}

}  // namespace

Tamanhos tamanhos_na_area(const DefinicaoJanela& d, std::optional<std::pair<int, int>> area) {
    Tamanhos t{d.largura, d.altura, d.largura_minima, d.altura_minima};
    if (!area || area->first <= 0 || area->second <= 0) return t;
    t.largura = std::min(t.largura, area->first);
    t.altura = std::min(t.altura, area->second);
    t.largura_minima = std::min(t.largura_minima, area->first);
    t.altura_minima = std::min(t.altura_minima, area->second);
    return t;
}

PaginaImpressao ler_pagina_impressao(std::string_view texto) {
    const PaginaImpressao a4;
    const auto j = json::parse(texto, nullptr, false);
    if (!j.is_object()) return a4;
    const auto numero = [&](const json& v) { return v.is_number() ? v.get<double>() : -1.0; };
    PaginaImpressao p;
    p.largura = numero(j.value("largura", json()));
    p.altura = numero(j.value("altura", json()));
    const json margens = j.value("margens", json());
    if (!margens.is_array() || margens.size() != 4) return a4;
    for (std::size_t i = 0; i < 4; ++i) p.margens[i] = numero(margens[i]);
    const bool medidas = p.largura > 0 && p.altura > 0 && p.largura <= 1000 && p.altura <= 1000;
    const bool sobra = medidas && p.margens[1] + p.margens[3] < p.largura && p.margens[0] + p.margens[2] < p.altura;
    const bool margens_validas = std::ranges::all_of(p.margens, [](double m) { return m >= 0; });
    return sobra && margens_validas ? p : a4;
}

struct Acesso {
    static void servir(WebKitURISchemeRequest* pedido, gpointer dados) {
        auto* h = static_cast<Hospedeiro*>(dados);
        const std::string_view uri = webkit_uri_scheme_request_get_uri(pedido);
        if (!uri.starts_with(ORIGEM_INTERFACE) || h->config_.arquivos == nullptr) {
            return erro_de_esquema(pedido, "Endereço desconhecido.");
        }
        auto arquivo = h->config_.arquivos->abrir(webkit_uri_scheme_request_get_path(pedido));
        if (!arquivo) return erro_de_esquema(pedido, "Arquivo não encontrado.");
        const gsize tamanho = arquivo->conteudo.size();
        GBytes* bytes = g_bytes_new(arquivo->conteudo.data(), tamanho);
        GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* resposta = webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(tamanho));
        webkit_uri_scheme_response_set_content_type(resposta, arquivo->tipo.c_str());
        webkit_uri_scheme_response_set_status(resposta, 200, nullptr);
        SoupMessageHeaders* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(cabecalhos, "Content-Security-Policy", h->config_.politica.c_str());
        soup_message_headers_append(cabecalhos, "Content-Type", arquivo->tipo.c_str());
        soup_message_headers_append(cabecalhos, "X-Content-Type-Options", "nosniff");
        webkit_uri_scheme_response_set_http_headers(resposta, cabecalhos);
        webkit_uri_scheme_request_finish_with_response(pedido, resposta);
        g_object_unref(resposta);
        g_object_unref(fluxo);
        g_bytes_unref(bytes);
    }

    static gboolean mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                             gpointer dados) {
        auto& j = *static_cast<Hospedeiro::Janela*>(dados);
        Hospedeiro& h = *j.dono;
        JSCContext* contexto = jsc_value_get_context(valor);
        auto responder = [&](std::string envelope) {
            JSCValue* v = jsc_value_new_string(contexto, envelope.c_str());
            webkit_script_message_reply_return_value(reply, v);
            g_object_unref(v);
        };

        json m = json::object();
        if (jsc_value_is_string(valor)) {
            char* texto = jsc_value_to_string(valor);
            m = json::parse(texto, nullptr, false);
            g_free(texto);
        }
        if (!m.is_object() || !m.contains("op") || !m["op"].is_string()) {
            responder(envelope_erro("Chamada malformada."));
            return TRUE;
        }
        const std::string op = m["op"];
        const std::string comando = op == "invoke" ? m.value("comando", std::string()) : op;
        // A page from anywhere but the program's own files calls nothing, and
        // each window calls only what its row of the table allows.
        if (!da_interface(j.visao)) {
            responder(envelope_erro(fmt::format("Command {} not allowed from this page", comando)));
            return TRUE;
        }
        if (!h.config_.permitir) {
            responder(envelope_erro(fmt::format("Command {} not allowed", comando)));
            return TRUE;
        }
        if (auto recusa = h.config_.permitir(j.rotulo, comando)) {
            responder(envelope_erro(*recusa));
            return TRUE;
        }

        const auto texto_de = [&](const char* chave) {
            return m.contains(chave) && m[chave].is_string() ? m[chave].get<std::string>() : std::string();
        };
        if (op == "invoke") {
            std::string args = "{}";
            if (auto a = m.find("args"); a != m.end() && a->is_string()) args = a->get<std::string>();
            else if (a != m.end() && a->is_object()) args = a->dump();
            if (!h.config_.despachar) {
                responder(envelope_erro("O programa ainda não atende comandos."));
                return TRUE;
            }
            auto pendente = std::make_shared<Pendente>(reply, contexto);
            h.config_.despachar(Chamada{comando, std::move(args), j.rotulo}, [pendente](RespostaComando r) {
                pendente->responder(r ? envelope_ok(*r) : envelope_erro(r.error()));
            });
            return TRUE;
        }
        if (op == OP_OUVIR) {
            j.ouvindo.insert(texto_de("evento"));
        } else if (op == OP_DEIXAR_DE_OUVIR) {
            j.ouvindo.erase(texto_de("evento"));
        } else if (op == OP_EMITIR) {
            h.emitir(texto_de("evento"), m.contains("carga") ? m["carga"].dump() : "null");
        } else if (op == OP_EMITIR_PARA) {
            auto alvo = h.janelas_.find(texto_de("janela"));
            if (alvo != h.janelas_.end()) {
                h.entregar(*alvo->second, texto_de("evento"), m.contains("carga") ? m["carga"].dump() : "null");
            }
        } else if (op == OP_TITULO) {
            gtk_window_set_title(j.janela, texto_de("titulo").c_str());
        } else if (op == OP_IMPRIMIR) {
            const auto pagina = ler_pagina_impressao(m.contains("pagina") ? m["pagina"].dump() : "null");
            g_idle_add(imprimir_depois,
                       new PedidoImpressao{&h, j.rotulo, std::make_shared<Pendente>(reply, contexto), pagina});
            return TRUE;
        } else if (op == OP_ARRASTAR) {
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(j.janela)));
            gint x = 0, y = 0;
            gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
            gtk_window_begin_move_drag(j.janela, 1, x, y, GDK_CURRENT_TIME);
        } else {
            responder(envelope_erro(fmt::format("Command {} not found", op)));
            return TRUE;
        }
        responder(envelope_ok("null"));
        return TRUE;
    }

    // No page gets a camera, a microphone, a screen capture, the location or
    // notifications: remote support shares the screen from the program itself.
    static gboolean permissao(WebKitWebView*, WebKitPermissionRequest* pedido, gpointer) {
        webkit_permission_request_deny(pedido);
        return TRUE;
    }

    // One print job of a page. The page keeps its print layout until the
    // answer comes, so it is given only when the job is done (or cancelled).
    struct Impressao {
        std::shared_ptr<Pendente> pendente;
    };

    static void impressao_falhou(WebKitPrintOperation*, GError* erro, gpointer dados) {
        auto* i = static_cast<Impressao*>(dados);
        if (i->pendente) i->pendente->responder(envelope_erro(fmt::format("Não foi possível imprimir: {}", erro->message)));
    }

    static void impressao_terminou(WebKitPrintOperation* op, gpointer dados) {
        auto* i = static_cast<Impressao*>(dados);
        if (i->pendente) i->pendente->responder(envelope_ok("null"));
        g_object_unref(op);  // the reference kept while the job ran
    }

    static void imprimir(Hospedeiro::Janela& j, WebKitPrintOperation* op, std::shared_ptr<Pendente> pendente,
                         const PaginaImpressao& pagina) {
        g_object_ref(op);
        auto* i = new Impressao{std::move(pendente)};
        g_signal_connect(op, "failed", G_CALLBACK(impressao_falhou), i);
        g_signal_connect_data(op, "finished", G_CALLBACK(impressao_terminou), i,
                              [](gpointer d, GClosure*) { delete static_cast<Impressao*>(d); }, GConnectFlags(0));
        configurar_pagina(op, pagina);
        const std::string& arquivo = j.dono->config_.impressao_em_arquivo;
        if (!arquivo.empty()) {
            configurar_impressao_em_arquivo(op, arquivo);
            webkit_print_operation_print(op);
        } else if (webkit_print_operation_run_dialog(op, j.janela) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
            // A cancelled dialog ends nothing: answer and let the operation go
            // (disconnecting frees the job's record).
            if (i->pendente) i->pendente->responder(envelope_ok("null"));
            g_signal_handlers_disconnect_by_data(op, i);
            g_object_unref(op);
        }
    }

    // window.print() of a page (not reached while WebDriver drives the view:
    // the engine drops scripted printing under automation).
    static gboolean pedido_de_impressao(WebKitWebView*, WebKitPrintOperation* op, gpointer dados) {
        imprimir(*static_cast<Hospedeiro::Janela*>(dados), op, nullptr, PaginaImpressao{});
        return TRUE;
    }

    struct PedidoImpressao {
        Hospedeiro* hospedeiro;
        std::string rotulo;
        std::shared_ptr<Pendente> pendente;
        PaginaImpressao pagina;
    };

    // The page's own call: run from the main loop, not inside the message
    // handler, since the dialog runs a loop of its own.
    static gboolean imprimir_depois(gpointer dados) {
        std::unique_ptr<PedidoImpressao> p(static_cast<PedidoImpressao*>(dados));
        auto j = p->hospedeiro->janelas_.find(p->rotulo);
        if (j == p->hospedeiro->janelas_.end()) return G_SOURCE_REMOVE;  // closed meanwhile
        WebKitPrintOperation* op = webkit_print_operation_new(j->second->visao);
        imprimir(*j->second, op, std::move(p->pendente), p->pagina);
        g_object_unref(op);
        return G_SOURCE_REMOVE;
    }

    // A page opening a window of its own content (a document's XML): a plain
    // window whose view shares the engine's process but not the bridge, so
    // nothing shown there can call a command.
    static GtkWidget* nova_janela_da_pagina(WebKitWebView* visao, WebKitNavigationAction*, gpointer) {
        WebKitUserContentManager* sem_ponte = webkit_user_content_manager_new();
        // Settings of its own: the opener's would bring the screen capture along.
        WebKitSettings* ajustes = webkit_settings_new_with_settings(
            "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE, "enable-webrtc", FALSE,
            "enable-media-stream", FALSE, nullptr);
        auto* nova = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", visao, "user-content-manager",
                                             sem_ponte, "settings", ajustes, nullptr));
        g_object_unref(sem_ponte);
        g_object_unref(ajustes);
        g_signal_connect(nova, "permission-request", G_CALLBACK(permissao), GINT_TO_POINTER(0));
        g_signal_connect(nova, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
            GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_default_size(GTK_WINDOW(janela), 900, 700);
            gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(v));
            gtk_widget_show_all(janela);
        }), nullptr);
        g_signal_connect(nova, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
            if (GtkWidget* janela = gtk_widget_get_toplevel(GTK_WIDGET(v)); GTK_IS_WINDOW(janela)) {
                gtk_widget_destroy(janela);
            } else {
                gtk_widget_destroy(GTK_WIDGET(v));
            }
        }), nullptr);
        return nova;
    }

    static gboolean pedir_fechar(GtkWidget*, GdkEvent*, gpointer dados) {
        auto& j = *static_cast<Hospedeiro::Janela*>(dados);
        if (!j.fechavel) return TRUE;
        if (j.dono->ao_pedir_fechar && j.dono->ao_pedir_fechar(j.rotulo)) {
            gtk_widget_hide(GTK_WIDGET(j.janela));
            return TRUE;
        }
        return FALSE;
    }

    // Navigations of an outside page pass its filter; a page never opens windows of its own.
    static gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo, gpointer dados) {
        auto& j = *static_cast<Hospedeiro::Janela*>(dados);
        if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* acao = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
        WebKitURIRequest* pedido = webkit_navigation_action_get_request(acao);
        const char* uri = pedido ? webkit_uri_request_get_uri(pedido) : nullptr;
        if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && j.filtro(uri)) return FALSE;
        if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && uri) (void)j.filtro(uri);
        webkit_policy_decision_ignore(decisao);
        return TRUE;
    }

    // No page of ours gets the engine's menu (Back, Forward, Stop, Reload):
    // reloading the interface would drop a sale in progress and a support
    // session without a word.
    static gboolean sem_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        return TRUE;
    }

    // A window shown on its page's first content: once, by the page or the time limit.
    static void mostrar_desenhada(Hospedeiro::Janela& j) {
        if (j.prazo_desenho) g_source_remove(j.prazo_desenho);
        j.prazo_desenho = 0;
        if (j.desenho) {
            g_cancellable_cancel(j.desenho);
            g_object_unref(j.desenho);
            j.desenho = nullptr;
            gtk_widget_show(GTK_WIDGET(j.janela));
        }
    }
    static void conteudo_pronto(GObject* visao, GAsyncResult* r, gpointer dados) {
        GError* erro = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(visao), r, &erro);
        if (v) g_object_unref(v);
        const bool cancelada = erro && g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (erro) g_error_free(erro);
        // Cancelled: the window was shown or is gone, and `dados` with it.
        if (!cancelada) mostrar_desenhada(*static_cast<Hospedeiro::Janela*>(dados));
    }
    static void carregada(WebKitWebView* visao, WebKitLoadEvent e, gpointer dados) {
        auto& j = *static_cast<Hospedeiro::Janela*>(dados);
        if (e != WEBKIT_LOAD_FINISHED || !j.desenho) return;
        // Resolves when the mount point has content; the page's scripts
        // run while the window is hidden, its painting waits for the show.
        constexpr const char* ESPERAR = R"JS(
            const raiz = document.getElementById("root");
            if (raiz && raiz.childElementCount === 0)
              await new Promise((pronto) => {
                const o = new MutationObserver(() => { if (raiz.childElementCount) { o.disconnect(); pronto(); } });
                o.observe(raiz, { childList: true });
              });)JS";
        webkit_web_view_call_async_javascript_function(visao, ESPERAR, -1, nullptr, nullptr, nullptr, j.desenho,
                                                       conteudo_pronto, &j);
    }

    static void destruida(GtkWidget*, gpointer dados) {
        auto* j = static_cast<Hospedeiro::Janela*>(dados);
        if (j->prazo_desenho) g_source_remove(j->prazo_desenho);
        j->prazo_desenho = 0;
        if (j->desenho) {
            g_cancellable_cancel(j->desenho);
            g_object_unref(j->desenho);
            j->desenho = nullptr;
        }
        Hospedeiro* h = j->dono;
        const std::string rotulo = j->rotulo;
        auto ao_destruir = std::move(j->ao_destruir);
        g_signal_handlers_disconnect_by_data(j->conteudo, j);
        g_signal_handlers_disconnect_by_data(j->visao, j);
        g_object_unref(j->conteudo);
        h->janelas_.erase(rotulo);
        if (h->ao_fechar) h->ao_fechar(rotulo);
        if (ao_destruir) ao_destruir();
    }

    static WebKitWebView* visao_para_automacao(WebKitAutomationSession*, gpointer dados) {
        return static_cast<Hospedeiro*>(dados)->visao("main");
    }

    static void automacao_iniciada(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer dados) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "Balcora");
        webkit_automation_session_set_application_info(sessao, info);
        webkit_application_info_unref(info);
        g_signal_connect(sessao, "create-web-view", G_CALLBACK(visao_para_automacao), dados);
    }
};

Hospedeiro::Hospedeiro(ConfigHospedeiro config) : config_(std::move(config)) {
    // Ephemeral: the pages keep nothing on disk between runs.
    contexto_ = webkit_web_context_new_ephemeral();
    // The pages' processes load the program's own extension from beside it
    // (extensao/formularios.cpp); without it the pages work the same, only
    // keeping every form's fields for the day.
    if (const auto eu = programa_em_execucao()) {
        const auto extensoes = eu->parent_path() / "extensoes-web";
        std::error_code erro;
        if (std::filesystem::is_directory(extensoes, erro))
            webkit_web_context_set_web_extensions_directory(contexto_, extensoes.c_str());
    }
    webkit_web_context_register_uri_scheme(contexto_, std::string(ESQUEMA).c_str(), Acesso::servir, this, nullptr);
    WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto_);
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, std::string(ESQUEMA).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, std::string(ESQUEMA).c_str());
    // The pages speak Brazilian Portuguese whatever the machine's locale: the
    // engine formats date fields and the page's Intl by this list, not by the
    // document's language.
    const gchar* idiomas[] = {"pt-BR", nullptr};
    webkit_web_context_set_preferred_languages(contexto_, idiomas);
    if (config_.automacao) {
        webkit_web_context_set_automation_allowed(contexto_, TRUE);
        g_signal_connect(contexto_, "automation-started", G_CALLBACK(Acesso::automacao_iniciada), this);
    }
}

Hospedeiro::~Hospedeiro() {
    ao_pedir_fechar = nullptr;
    ao_fechar = nullptr;
    while (!janelas_.empty()) {
        gtk_widget_destroy(GTK_WIDGET(janelas_.begin()->second->janela));
    }
    g_signal_handlers_disconnect_by_data(contexto_, this);
    g_object_unref(contexto_);
}

GtkWindow* Hospedeiro::abrir_janela(const DefinicaoJanela& d) {
    if (auto* existente = janela(d.rotulo)) return existente;
    auto j = std::make_unique<Janela>();
    j->dono = this;
    j->rotulo = d.rotulo;
    j->conteudo = webkit_user_content_manager_new();
    j->filtro = d.filtro;
    j->ao_destruir = d.ao_destruir;
    const bool externa = static_cast<bool>(d.filtro);

    const std::string script = [&] {
        std::string s(SCRIPT_DA_PONTE);
        s.replace(s.find("__ROTULO__"), 10, json(d.rotulo).dump());
        return s;
    }();
    const std::string permitido = std::string(ORIGEM_INTERFACE) + "*";
    const gchar* lista[] = {permitido.c_str(), nullptr};
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, lista, nullptr);
    if (!externa) {
        webkit_user_content_manager_add_script(j->conteudo, us);
        webkit_user_content_manager_register_script_message_handler_with_reply(j->conteudo, "balcora", nullptr);
        g_signal_connect(j->conteudo, "script-message-with-reply-received::balcora", G_CALLBACK(Acesso::mensagem),
                         j.get());
    }
    webkit_user_script_unref(us);
    const bool automatizada = config_.automacao && d.rotulo == "main";
    if (automatizada) {
        WebKitUserScript* a = webkit_user_script_new(SCRIPT_DE_AUTOMACAO, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(j->conteudo, a);
        webkit_user_script_unref(a);
    }

    j->visao = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_, "user-content-manager",
                                            j->conteudo, "is-controlled-by-automation", automatizada, nullptr));
    WebKitSettings* ajustes = webkit_web_view_get_settings(j->visao);
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
    webkit_settings_set_enable_developer_extras(ajustes, FALSE);
    webkit_settings_set_enable_webrtc(ajustes, FALSE);
    webkit_settings_set_enable_media_stream(ajustes, FALSE);
    ajustar_pintura(ajustes, config_.pintura_na_cpu);
    g_signal_connect(j->visao, "permission-request", G_CALLBACK(Acesso::permissao), nullptr);

    j->janela = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(j->janela, d.titulo.c_str());
    const auto t = tamanhos_na_area(d, area_de_trabalho());
    gtk_window_set_default_size(j->janela, t.largura, t.altura);
    if (t.largura_minima > 0 || t.altura_minima > 0) {
        GdkGeometry g{};
        g.min_width = t.largura_minima;
        g.min_height = t.altura_minima;
        gtk_window_set_geometry_hints(j->janela, nullptr, &g, GDK_HINT_MIN_SIZE);
    }
    if (d.posicao) gtk_window_move(j->janela, d.posicao->first, d.posicao->second);
    else if (d.centralizada) gtk_window_set_position(j->janela, GTK_WIN_POS_CENTER);
    j->fechavel = d.fechavel;
    gtk_window_set_decorated(j->janela, d.moldura);
    gtk_window_set_keep_above(j->janela, d.sempre_no_topo);
    gtk_window_set_deletable(j->janela, d.fechavel);
    gtk_window_set_accept_focus(j->janela, d.tomar_foco);
    gtk_window_set_focus_on_map(j->janela, d.tomar_foco);
    gtk_window_set_skip_taskbar_hint(j->janela, !d.na_barra_de_tarefas);
    gtk_window_set_skip_pager_hint(j->janela, !d.na_barra_de_tarefas);
    // A window that cannot be resized takes its content's size: a holder of the asked size.
    GtkWidget* conteudo = GTK_WIDGET(j->visao);
    if (!d.redimensionavel) {
        conteudo = GTK_WIDGET(g_object_new(molde_fixo_get_type(), nullptr));
        gtk_widget_set_size_request(conteudo, d.largura, d.altura);
        gtk_container_add(GTK_CONTAINER(conteudo), GTK_WIDGET(j->visao));
        gtk_widget_show(conteudo);
    }
    gtk_window_set_resizable(j->janela, d.redimensionavel);
    if (externa) g_signal_connect(j->visao, "decide-policy", G_CALLBACK(Acesso::decidir), j.get());
    else g_signal_connect(j->visao, "context-menu", G_CALLBACK(Acesso::sem_menu), nullptr);
    if (d.mostrar_ao_desenhar) {
        j->desenho = g_cancellable_new();
        g_signal_connect(j->visao, "load-changed", G_CALLBACK(Acesso::carregada), j.get());
        j->prazo_desenho = g_timeout_add(d.prazo_desenho_ms, +[](gpointer dados) -> gboolean {
            auto& j = *static_cast<Hospedeiro::Janela*>(dados);
            j.prazo_desenho = 0;
            Acesso::mostrar_desenhada(j);
            return G_SOURCE_REMOVE;
        }, j.get());
    }
    if (config_.arquivos) {
        if (auto icone = config_.arquivos->abrir("/icone.png")) {
            GdkPixbufLoader* leitor = gdk_pixbuf_loader_new();
            if (gdk_pixbuf_loader_write(leitor, reinterpret_cast<const guchar*>(icone->conteudo.data()),
                                        icone->conteudo.size(), nullptr) &&
                gdk_pixbuf_loader_close(leitor, nullptr)) {
                gtk_window_set_icon(j->janela, gdk_pixbuf_loader_get_pixbuf(leitor));
            }
            g_object_unref(leitor);
        }
    }
    gtk_container_add(GTK_CONTAINER(j->janela), conteudo);
    g_signal_connect(j->visao, "print", G_CALLBACK(Acesso::pedido_de_impressao), j.get());
    g_signal_connect(j->visao, "create", G_CALLBACK(Acesso::nova_janela_da_pagina), nullptr);
    g_signal_connect(j->janela, "delete-event", G_CALLBACK(Acesso::pedir_fechar), j.get());
    g_signal_connect(j->janela, "destroy", G_CALLBACK(Acesso::destruida), j.get());

    const std::string endereco =
        d.endereco.find("://") != std::string::npos ? d.endereco : std::string(ORIGEM_INTERFACE) + d.endereco;
    webkit_web_view_load_uri(j->visao, endereco.c_str());
    gtk_widget_show(GTK_WIDGET(j->visao));
    if (d.visivel && !d.mostrar_ao_desenhar) gtk_widget_show(GTK_WIDGET(j->janela));
    GtkWindow* criada = j->janela;
    janelas_.emplace(d.rotulo, std::move(j));
    return criada;
}

GtkWindow* Hospedeiro::janela(std::string_view rotulo) const {
    auto it = janelas_.find(rotulo);
    return it == janelas_.end() ? nullptr : it->second->janela;
}

WebKitWebView* Hospedeiro::visao(std::string_view rotulo) const {
    auto it = janelas_.find(rotulo);
    return it == janelas_.end() ? nullptr : it->second->visao;
}

void Hospedeiro::fechar_janela(std::string_view rotulo) {
    if (auto* j = janela(rotulo)) gtk_widget_destroy(GTK_WIDGET(j));
}

void Hospedeiro::entregar(Janela& j, std::string_view evento, std::string_view carga_json) {
    if (!j.ouvindo.contains(evento)) return;
    auto carga = json::parse(carga_json, nullptr, false);
    if (carga.is_discarded()) carga = nullptr;
    const std::string script =
        fmt::format("window.__BALCORA__ && window.__BALCORA__.__entregar({}, {});", json(evento).dump(), carga.dump());
    webkit_web_view_evaluate_javascript(j.visao, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Hospedeiro::emitir(std::string_view evento, std::string_view carga_json) {
    for (auto& [rotulo, j] : janelas_) entregar(*j, evento, carga_json);
}

void Hospedeiro::mostrar_janela_principal() {
    GtkWindow* j = janela("main");
    if (!j) return;
    gtk_widget_show(GTK_WIDGET(j));
    gtk_window_deiconify(j);
    gtk_window_present(j);
}

}  // namespace balcora::plataforma
