#pragma once
// The desktop host: GTK windows with a WebKit web view, the interface served
// from the files built into the program, and the bridge through which a page
// calls the core's commands and receives events.
#include <array>
#include <expected>
#include <functional>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/janela/arquivos.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace balcora::plataforma {

// The result of a command as JSON text, or the sentence the page shows.
using RespostaComando = std::expected<std::string, std::string>;
using Responder = std::function<void(RespostaComando)>;

struct Chamada {
    std::string comando;
    std::string argumentos;  // a JSON object
    std::string janela;      // label of the calling window
};

// Hands a command to the core; `responder` may be called from any thread.
using Despachar = std::function<void(Chamada, Responder)>;
// Whether a window may perform an operation (a command's name, or one of the
// framework operations named below): nothing when it may, else the refusal text.
using Permitir = std::function<std::optional<std::string>(std::string_view janela, std::string_view operacao)>;

inline constexpr std::string_view OP_EMITIR = "plugin:event|emit";
inline constexpr std::string_view OP_EMITIR_PARA = "plugin:event|emit_to";
inline constexpr std::string_view OP_OUVIR = "plugin:event|listen";
inline constexpr std::string_view OP_DEIXAR_DE_OUVIR = "plugin:event|unlisten";
inline constexpr std::string_view OP_TITULO = "plugin:window|set_title";
inline constexpr std::string_view OP_ARRASTAR = "plugin:window|start_dragging";
// Prints the calling page through the web view's print dialog; answers once
// the job is handed over (or the dialog is cancelled). The call may name the
// paper (`pagina`, see PaginaImpressao).
inline constexpr std::string_view OP_IMPRIMIR = "plugin:webview|print";

// The paper a page prints on, in millimetres: its size and its margins (top,
// right, bottom, left). The engine takes the margins from here, not from the
// page's style, and scales the page's width to the printable width: a page
// whose print area is exactly that wide prints at 100 %.
struct PaginaImpressao {
    double largura = 210, altura = 297;
    std::array<double, 4> margens{8, 8, 8, 8};
    bool operator==(const PaginaImpressao&) const = default;
};
// A page's {largura, altura, margens: [4]} read as JSON text; anything
// missing, of another type or that leaves no printable area gives the A4
// sheet with 8 mm margins.
PaginaImpressao ler_pagina_impressao(std::string_view json);

// The address of a page served from the embedded files.
inline constexpr std::string_view ESQUEMA = "balcora";
inline constexpr std::string_view ORIGEM_INTERFACE = "balcora://app/";

struct ConfigHospedeiro {
    const TabelaArquivos* arquivos = nullptr;
    std::string politica;  // content-security policy header
    Despachar despachar;
    Permitir permitir;
    bool automacao = false;  // WebDriver may drive the main window (tests only)
    // The web views paint on the CPU (no GPU): each frame's compositing then
    // redraws only the part of the window that changed.
    bool pintura_na_cpu = false;
    // Tests only, with `automacao`: print straight to this PDF file, no dialog.
    std::string impressao_em_arquivo;
};

struct DefinicaoJanela {
    std::string rotulo;
    std::string endereco;  // "index.html?…" inside the interface, or a full address
    std::string titulo;
    int largura = 800, altura = 600;
    int largura_minima = 0, altura_minima = 0;
    bool centralizada = true;
    bool visivel = true;  // false: created hidden, shown later by the caller
    // Created hidden and shown once its page has put something in the
    // interface's mount point (`#root`), so that it never shows blank; after
    // `prazo_desenho_ms` it shows as it is.
    bool mostrar_ao_desenhar = false;
    unsigned prazo_desenho_ms = 5000;
    std::optional<std::pair<int, int>> posicao;  // logical pixels; instead of centring
    bool moldura = true;
    bool sempre_no_topo = false;
    bool redimensionavel = true;
    bool fechavel = true;  // false: a close request does nothing
    bool tomar_foco = true;
    bool na_barra_de_tarefas = true;
    // An outside page: it gets no bridge to the core, and every navigation it
    // starts (the first load included) loads only when this answers true.
    std::function<bool(const std::string& destino)> filtro;
    // Runs once when the window is gone, closed by the user or the program.
    std::function<void()> ao_destruir;
};

// The size a window opens at and the least it shrinks to, in logical pixels,
// on a monitor whose work area is `area` (width, height): what the definition
// asks, cut to the area. A minimum larger than the screen would leave part of
// the window off it for good.
struct Tamanhos {
    int largura, altura, largura_minima, altura_minima;
    bool operator==(const Tamanhos&) const = default;
};
Tamanhos tamanhos_na_area(const DefinicaoJanela& d, std::optional<std::pair<int, int>> area);

class Hospedeiro {
public:
    explicit Hospedeiro(ConfigHospedeiro config);
    ~Hospedeiro();
    Hospedeiro(const Hospedeiro&) = delete;
    Hospedeiro& operator=(const Hospedeiro&) = delete;

    // Must run on the GTK thread, as every method here.
    GtkWindow* abrir_janela(const DefinicaoJanela& definicao);
    GtkWindow* janela(std::string_view rotulo) const;
    WebKitWebView* visao(std::string_view rotulo) const;
    void fechar_janela(std::string_view rotulo);

    // Sends an event to every window whose page listens to it.
    void emitir(std::string_view evento, std::string_view carga_json = "null");

    // The tray's "open": show, restore when minimised, focus.
    void mostrar_janela_principal();

    // Called when a window is closed by the user; answer true to keep it
    // (hidden) instead of closing it.
    std::function<bool(std::string_view rotulo)> ao_pedir_fechar;
    // Called after a window is gone.
    std::function<void(std::string_view rotulo)> ao_fechar;

    struct Janela;

private:
    friend struct Acesso;
    void entregar(Janela& j, std::string_view evento, std::string_view carga_json);

    ConfigHospedeiro config_;
    WebKitWebContext* contexto_ = nullptr;
    std::map<std::string, std::unique_ptr<Janela>, std::less<>> janelas_;
};

}  // namespace balcora::plataforma
