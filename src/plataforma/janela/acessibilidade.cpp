#include "plataforma/janela/acessibilidade.hpp"

#include <cstdlib>
#include <initializer_list>

namespace balcora::plataforma {

namespace {

// An answer is a local call on the same computer; a bus that does not answer
// in this time is treated as no assistive technology.
constexpr int ESPERA_MS = 500;

}  // namespace

bool tecnologia_assistiva_ligada(GDBusConnection* sessao) {
    if (sessao == nullptr) return false;
    // Asked without starting the bus: asking would start it for nobody.
    GVariant* resposta = g_dbus_connection_call_sync(
        sessao, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
        g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        ESPERA_MS, nullptr, nullptr);
    if (resposta == nullptr) return false;
    GVariant* propriedades = g_variant_get_child_value(resposta, 0);
    bool ligada = false;
    for (const char* nome : {"IsEnabled", "ScreenReaderEnabled"}) {
        gboolean valor = FALSE;
        if (g_variant_lookup(propriedades, nome, "b", &valor) && valor) ligada = true;
    }
    g_variant_unref(propriedades);
    g_variant_unref(resposta);
    return ligada;
}

bool decidir_acessibilidade_das_paginas() {
    static constexpr const char* VARIAVEL = "WEBKIT_A11Y_BUS_ADDRESS";
    if (const char* ja = std::getenv(VARIAVEL)) return *ja != '\0';
    // A connection of its own, closed once answered: the process's shared
    // one would stay open, and end the program if the session bus ever went.
    bool ligada = false;
    if (gchar* endereco = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        GDBusConnection* sessao = g_dbus_connection_new_for_address_sync(
            endereco,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(endereco);
        if (sessao != nullptr) {
            ligada = tecnologia_assistiva_ligada(sessao);
            g_dbus_connection_close_sync(sessao, nullptr, nullptr);
            g_object_unref(sessao);
        }
    }
    // An empty address: the pages' processes do not connect to the bus.
    if (!ligada) ::setenv(VARIAVEL, "", 0);
    return ligada;
}

}  // namespace balcora::plataforma
