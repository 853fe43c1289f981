// Whether the pages are offered to the accessibility bus: asked of a private
// session bus, with a stand-in for the desktop's accessibility bus launcher.
#include <gio/gio.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "plataforma/janela/acessibilidade.hpp"

using namespace balcora::plataforma;

namespace {

// `ler` answers for both properties, and the constructor registers `interfaces[0]`, so this
// interface must stay the first in the text.
const char* const INTERFACE_XML =
    "<node><interface name='org.a11y.Status'>"
    "<property name='IsEnabled' type='b' access='readwrite'/>"
    "<property name='ScreenReaderEnabled' type='b' access='readwrite'/>"
    "</interface></node>";

// The launcher's status object, served from a thread of its own as the real
// one is served from another process.
class Lancador {
public:
    // GLib delivers an object's calls in the context that was the thread's default when the object
    // was registered. That is why `contexto_` is pushed around the connection and the
    // registration: the calls then land in the loop that `fio_` runs, not in the test's own
    // thread, which is blocked waiting for the answer.
    Lancador(const std::string& endereco, bool ligado, bool leitor) : ligado_(ligado), leitor_(leitor) {
        contexto_ = g_main_context_new();
        laco_ = g_main_loop_new(contexto_, FALSE);
        g_main_context_push_thread_default(contexto_);
        conexao_ = conectar(endereco);
        no_ = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
        // Only the property getter is filled in; the interface declares no methods.
        static const GDBusInterfaceVTable tabela{nullptr, &Lancador::ler, nullptr, {}};
        g_dbus_connection_register_object(conexao_, "/org/a11y/bus", no_->interfaces[0], &tabela, this, nullptr,
                                          nullptr);
        // The name is asked for after the object is registered, so anyone who finds the name also
        // finds the object. A synchronous call does not need `laco_` to be running.
        GVariant* r = g_dbus_connection_call_sync(conexao_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.a11y.Bus", 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (r) g_variant_unref(r);
        // Pushing a context also acquires it for the thread. It must be released here, or the push
        // in the new thread would fail.
        g_main_context_pop_thread_default(contexto_);
        fio_ = std::thread([this] {
            g_main_context_push_thread_default(contexto_);
            g_main_loop_run(laco_);
            g_main_context_pop_thread_default(contexto_);
        });
    }
    // The loop is ended and joined before anything it uses is released. Closing the connection
    // makes the bus drop the name, so the next case begins with no launcher.
    ~Lancador() {
        g_main_loop_quit(laco_);
        fio_.join();
        g_dbus_connection_close_sync(conexao_, nullptr, nullptr);
        g_object_unref(conexao_);
        g_dbus_node_info_unref(no_);
        g_main_loop_unref(laco_);
        g_main_context_unref(contexto_);
    }

    // Opens a connection of its own instead of the process's shared one, so the launcher and the
    // asking side are separate clients and each can be closed by its owner. The caller owns the
    // result, which is null on failure.
    static GDBusConnection* conectar(const std::string& endereco) {
        return g_dbus_connection_new_for_address_sync(
            endereco.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

private:
    // Runs in `fio_`. Any name other than `IsEnabled` gives `leitor_`, which is enough as only two
    // properties are declared. The two flags are set before the thread starts and never change, so
    // they need no lock.
    static GVariant* ler(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nome, GError**,
                         gpointer dados) {
        auto* eu = static_cast<Lancador*>(dados);
        return g_variant_new_boolean(std::string(nome) == "IsEnabled" ? eu->ligado_ : eu->leitor_);
    }

    bool ligado_, leitor_;
    GMainContext* contexto_;
    GMainLoop* laco_;
    GDBusConnection* conexao_;
    GDBusNodeInfo* no_;
    std::thread fio_;
};

// Gives each test a private bus and an unset `WEBKIT_A11Y_BUS_ADDRESS`, then puts the variable
// back, so neither the developer's desktop nor another test influences the outcome.
class Acessibilidade : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        endereco_ = g_test_dbus_get_bus_address(bus_);
        // Copied into a string because the pointer from `getenv` may stop being valid once the
        // variable is changed. `nullopt` records that it was absent, which is not the same as
        // being present with nothing in it.
        antes_ = std::getenv("WEBKIT_A11Y_BUS_ADDRESS") ? std::optional<std::string>(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"))
                                                        : std::nullopt;
        unsetenv("WEBKIT_A11Y_BUS_ADDRESS");
    }
    void TearDown() override {
        if (antes_) setenv("WEBKIT_A11Y_BUS_ADDRESS", antes_->c_str(), 1);
        else unsetenv("WEBKIT_A11Y_BUS_ADDRESS");
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    GTestDBus* bus_ = nullptr;
    std::string endereco_;
    std::optional<std::string> antes_;
};

// Either of the two flags is enough; a missing launcher or a null connection counts as off.
TEST_F(Acessibilidade, LigadaSoQuandoOLancadorDizQueUmaTecnologiaAssistivaEstaLigada) {
    struct Caso {
        const char* nome;
        std::optional<std::pair<bool, bool>> lancador;  // IsEnabled, ScreenReaderEnabled
        bool ligada;
    };
    const Caso casos[] = {
        {"sem o lançador", std::nullopt, false},
        {"nada ligado", std::pair{false, false}, false},
        {"acessibilidade do ambiente", std::pair{true, false}, true},
        {"leitor de tela", std::pair{false, true}, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Built in place with `emplace`: the object hands its own `this` to GLib and to its
        // thread, so it must never move. Left empty, nobody owns the name on the bus.
        std::optional<Lancador> lancador;
        if (caso.lancador) lancador.emplace(endereco_, caso.lancador->first, caso.lancador->second);
        GDBusConnection* sessao = Lancador::conectar(endereco_);
        ASSERT_NE(sessao, nullptr);
        EXPECT_EQ(tecnologia_assistiva_ligada(sessao), caso.ligada);
        g_dbus_connection_close_sync(sessao, nullptr, nullptr);
        g_object_unref(sessao);
    }
    EXPECT_FALSE(tecnologia_assistiva_ligada(nullptr));
}

// The decision leaves its mark in the environment variable, so each step sets or clears it first;
// otherwise the previous step's mark would be taken for a value given from outside.
TEST_F(Acessibilidade, SemTecnologiaAssistivaAsPaginasNaoVaoAoBarramentoEUmValorDadoFica) {
    // The session bus is the private one (g_test_dbus_up points the process at it).
    EXPECT_FALSE(decidir_acessibilidade_das_paginas());
    ASSERT_NE(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), "");

    unsetenv("WEBKIT_A11Y_BUS_ADDRESS");
    {
        // Only the screen reader flag is on. The inner scope ends the launcher, so the steps after
        // it run with none on the bus.
        Lancador lancador(endereco_, false, true);
        EXPECT_TRUE(decidir_acessibilidade_das_paginas());
        EXPECT_EQ(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), nullptr);
    }

    // An address given by whoever starts the program is theirs to choose.
    setenv("WEBKIT_A11Y_BUS_ADDRESS", "unix:path=/tmp/outro", 1);
    // With the launcher gone, a true result can only come from the address in the variable.
    EXPECT_TRUE(decidir_acessibilidade_das_paginas());
    EXPECT_STREQ(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), "unix:path=/tmp/outro");
    setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 1);
    EXPECT_FALSE(decidir_acessibilidade_das_paginas());
}

}  // namespace
