// Runs inside each web view's own process.
//
// The engine tells the page's process about every form control that joins a
// form. Unless a form manager is asked for, it answers with its old DOM
// objects for those controls, and keeps them, each holding its control, for as
// long as the document lives. These pages never navigate: at the till every
// sale's reader form, payment form and their buttons stayed in memory, about
// 5 KB a form of four fields, all day. With a manager the same notice is given
// through script values that are let go, and nothing is kept. The manager
// itself is not used.
#include <webkit2/webkit-web-extension.h>

namespace {

gboolean mensagem(WebKitWebPage*, WebKitUserMessage* m, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(m), "balcora:extensao") != 0) return FALSE;
    // Whether this process loaded the extension: for the window's tests.
    webkit_user_message_send_reply(m, webkit_user_message_new("balcora:extensao", g_variant_new_boolean(TRUE)));
    return TRUE;
}

void pagina_criada(WebKitWebExtension*, WebKitWebPage* pagina, gpointer) {
    // The page keeps the manager; asking is what switches the notices over.
    (void)webkit_web_page_get_form_manager(pagina, nullptr);
    g_signal_connect(pagina, "user-message-received", G_CALLBACK(mensagem), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extensao) {
    g_signal_connect(extensao, "page-created", G_CALLBACK(pagina_criada), nullptr);
}
