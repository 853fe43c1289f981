// The floor of the desktop program's launch: a bare WebKitGTK window of the
// program's size, centred, loading a small page of text, and nothing else. It
// paints as the program paints on this computer, through the program's own
// painting functions: without a GPU on the CPU without compositing layers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "plataforma/janela/pintura.hpp"

namespace {

constexpr const char* PAGINA =
    "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"UTF-8\"><title>Piso</title>"
    "<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#f4f1ea;font:16px sans-serif;color:#1d2a22}"
    "main{background:#fff;border:1px solid #d9d4c7;border-radius:12px;padding:32px 48px;text-align:center}"
    "h1{font-size:24px;margin:0 0 8px}</style></head>"
    "<body><main><h1>Janela de comparação</h1><p>Uma página pequena, servida de uma vez.</p></main></body></html>";

}  // namespace

int main(int argc, char** argv) {
    // As the program does, before GTK and the first web view.
    const bool na_cpu = balcora::plataforma::pintar_na_cpu_sem_gpu();
    gtk_init(&argc, &argv);
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(janela), 1366, 768);
    gtk_window_set_position(GTK_WINDOW(janela), GTK_WIN_POS_CENTER);
    GtkWidget* visao = webkit_web_view_new();
    balcora::plataforma::ajustar_pintura(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(visao)), na_cpu);
    gtk_container_add(GTK_CONTAINER(janela), visao);
    g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(visao), PAGINA, "about:blank");
    gtk_widget_show_all(janela);
    gtk_main();
    return 0;
}
