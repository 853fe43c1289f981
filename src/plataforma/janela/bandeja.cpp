#include "plataforma/janela/bandeja.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

namespace balcora::plataforma {

struct Bandeja::Estado {
    AcoesBandeja acoes;
    std::vector<std::string> ids;  // owned copies the menu items point to
    AppIndicator* indicador = nullptr;
    GtkWidget* menu = nullptr;
    std::string pasta_icone;  // a private temporary folder holding the icon file
};

namespace {

void item_ativado(GtkMenuItem* item, gpointer dados) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "balcora-id"));
    acionar_item_bandeja(static_cast<Bandeja::Estado*>(dados)->acoes, id ? id : "");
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

    // The indicator names its image by file name inside a theme folder; the
    // program's own icon is written to a folder only this process uses.
    std::string nome_icone = "applications-other";
    std::string pasta;
    if (!icone_png.empty()) {
        if (gchar* p = g_dir_make_tmp("balcora-bandeja-XXXXXX", nullptr)) {
            pasta = p;
            g_free(p);
            if (g_file_set_contents((pasta + "/balcora.png").c_str(), icone_png.data(),
                                    static_cast<gssize>(icone_png.size()), nullptr)) {
                nome_icone = "balcora";
            }
            estado_->pasta_icone = pasta;
        }
    }
    estado_->indicador = app_indicator_new(std::string(id).c_str(), nome_icone.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!pasta.empty()) app_indicator_set_icon_theme_path(estado_->indicador, pasta.c_str());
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
    if (!estado_->pasta_icone.empty()) {
        std::error_code e;
        std::filesystem::remove_all(estado_->pasta_icone, e);
    }
}

}  // namespace balcora::plataforma
