// A stand-in for the desktop's tray host on a private session bus: it owns
// the status-notifier watcher name, accepts every item that registers and
// prints one line per registration ("registrado <sender> <service>") so the
// end-to-end test can see the program's tray icon arrive and then ask the
// icon itself for its properties.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* XML = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)";

// Filled by chamada and read by propriedade, both on the main loop's thread, so no lock is needed.
// Entries are never removed, and a service that registers twice is listed twice.
std::vector<std::string> itens;

void chamada(GDBusConnection* conexao, const gchar* remetente, const gchar*, const gchar*, const gchar* metodo,
             GVariant* parametros, GDBusMethodInvocation* invocacao, gpointer) {
    const gchar* servico = nullptr;
    // The & makes servico point into parametros instead of copying, so it must not be freed.
    // Unpacking before looking at the method name works because both methods in the XML take a
    // single string.
    g_variant_get(parametros, "(&s)", &servico);
    if (g_strcmp0(metodo, "RegisterStatusNotifierItem") == 0) {
        itens.emplace_back(servico);
        std::printf("registrado %s %s\n", remetente, servico);
        // When stdout is a pipe it is buffered in blocks, so without the flush the waiting test
        // would not see the line.
        std::fflush(stdout);
        g_dbus_connection_emit_signal(conexao, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", servico), nullptr);
    }
    // Both methods get this empty reply, as neither declares an output. Without it the caller
    // would wait until its call times out. A host registration does nothing else.
    g_dbus_method_invocation_return_value(invocacao, nullptr);
}

GVariant* propriedade(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nome, GError**,
                      gpointer) {
    if (g_strcmp0(nome, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(nome, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // The only property left is RegisteredStatusNotifierItems. Naming the type "as" lets the
    // builder end as a valid empty array before anything has registered.
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (const auto& i : itens) g_variant_builder_add(&b, "s", i.c_str());
    return g_variant_builder_end(&b);
}

// GDBus calls this once it is connected but before it requests the name, so the object is already
// exported when clients see the watcher appear. The node description arrives through the user data
// given in main.
void barramento(GDBusConnection* conexao, const gchar*, gpointer dados) {
    static const GDBusInterfaceVTable tabela{chamada, propriedade, nullptr, {}};
    auto* no = static_cast<GDBusNodeInfo*>(dados);
    g_dbus_connection_register_object(conexao, "/StatusNotifierWatcher", no->interfaces[0], &tabela, nullptr,
                                      nullptr, nullptr);
}

void nome_obtido(GDBusConnection*, const gchar*, gpointer) {
    std::printf("pronto\n");
    std::fflush(stdout);
}

// Also called when no connection to the bus could be made, hence the two causes in the message.
// Exiting makes the failure visible at once; otherwise the process would stay queued for the name.
void nome_perdido(GDBusConnection*, const gchar*, gpointer) {
    std::fprintf(stderr, "sem barramento de sessão ou nome já em uso\n");
    std::exit(1);
}

}  // namespace

int main() {
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(XML, nullptr);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, barramento,
                   nome_obtido, nome_perdido, no, nullptr);
    // The handlers run only from inside this loop, and no code quits it: the process ends through
    // nome_perdido or when it is killed from outside.
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
