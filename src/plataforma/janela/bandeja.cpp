#include "plataforma/janela/bandeja.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace balcora::plataforma {

struct Bandeja::Estado {
    AcoesBandeja acoes;
    std::vector<std::string> ids;  // owned copies the menu items point to
    AppIndicator* indicador = nullptr;
    GtkWidget* menu = nullptr;
};

namespace {

void item_ativado(GtkMenuItem* item, gpointer dados) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "balcora-id"));
    acionar_item_bandeja(static_cast<Bandeja::Estado*>(dados)->acoes, id ? id : "");
}

// Writes the icon as "balcora.png" in `pasta`, unless the same bytes are
// already there. The file is replaced whole (a temporary file renamed over
// it), so a copy starting at the same moment, or the tray host reading it,
// never sees half an icon.
bool escrever_icone(const std::string& pasta, const std::string& png) {
    if (g_mkdir_with_parents(pasta.c_str(), 0700) != 0) return false;
    const std::string arquivo = pasta + "/balcora.png";
    gchar* atual = nullptr;
    gsize tamanho = 0;
    if (g_file_get_contents(arquivo.c_str(), &atual, &tamanho, nullptr)) {
        const bool igual = std::string_view(atual, tamanho) == png;
        g_free(atual);
        if (igual) return true;
    }
    return g_file_set_contents(arquivo.c_str(), png.data(), static_cast<gssize>(png.size()), nullptr);
}

}  // namespace

void acionar_item_bandeja(const AcoesBandeja& acoes, std::string_view id) {
    if (id == "sair") {
        if (acoes.sair) acoes.sair();
    } else if (id == "abrir") {
        if (acoes.abrir) acoes.abrir();
    }
}

Bandeja::Bandeja(std::string_view id, const std::vector<std::pair<std::string, std::string>>& itens,
                 AcoesBandeja acoes, const std::string& icone_png, std::string_view dica)
    : estado_(std::make_unique<Estado>()) {
    estado_->acoes = std::move(acoes);
    estado_->menu = gtk_menu_new();
    g_object_ref_sink(estado_->menu);
    GtkWidget* abrir = nullptr;
    estado_->ids.reserve(itens.size());
    for (const auto& [item_id, texto] : itens) {
        estado_->ids.push_back(item_id);
        GtkWidget* w = gtk_menu_item_new_with_label(texto.c_str());
        g_object_set_data(G_OBJECT(w), "balcora-id", estado_->ids.back().data());
        g_signal_connect(w, "activate", G_CALLBACK(item_ativado), estado_.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(estado_->menu), w);
        if (item_id == "abrir") abrir = w;
    }
    gtk_widget_show_all(estado_->menu);

    // The indicator names its image by file name inside a theme folder. The
    // program's icon lives in one folder of the user's, the same for every
    // copy and every start: nothing is made per process, so a process that is
    // killed leaves nothing behind, and none removes what another still shows.
    const std::string pasta = pasta_icone_bandeja();
    const bool proprio = !icone_png.empty() && escrever_icone(pasta, icone_png);
    estado_->indicador = app_indicator_new(std::string(id).c_str(), proprio ? "balcora" : "applications-other",
                                           APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (proprio) app_indicator_set_icon_theme_path(estado_->indicador, pasta.c_str());
    app_indicator_set_title(estado_->indicador, std::string(dica).c_str());
    app_indicator_set_menu(estado_->indicador, GTK_MENU(estado_->menu));
    // Indicators open their menu on a click; the secondary (middle) click
    // opens the window directly.
    if (abrir) app_indicator_set_secondary_activate_target(estado_->indicador, abrir);
    app_indicator_set_status(estado_->indicador, APP_INDICATOR_STATUS_ACTIVE);
}

Bandeja::~Bandeja() {
    if (estado_->indicador) g_object_unref(estado_->indicador);
    if (estado_->menu) g_object_unref(estado_->menu);
}

std::string pasta_icone_bandeja() {
    // The runtime folder is emptied when the user's session ends (GLib falls
    // back to the cache folder where there is none).
    gchar* p = g_build_filename(g_get_user_runtime_dir(), "balcora", "bandeja", nullptr);
    std::string pasta = p;
    g_free(p);
    return pasta;
}

}  // namespace balcora::plataforma
