/*
 * Turns start at logon on and off by writing or removing a desktop autostart entry. The presence
 * of that file is the whole state: ativo looks for it without reading it, and the object holds
 * just the two paths. ativar gets the command from linha_exec and puts the finished entry in place
 * with a rename.
 */
#include "plataforma/inicio_automatico.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace balcora::plataforma {

namespace fs = std::filesystem;

std::string linha_exec(const fs::path& programa) {
    std::string citado = "\"";
    for (char c : programa.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        citado += c;
    }
    citado += "\" --bandeja";
    // The entry format itself reads "\\" as one backslash, so every backslash
    // of the quoted text is written twice; a line break in the path is written
    // as its escape so that it cannot start a line of its own in the entry.
    std::string linha;
    for (char c : citado) {
        if (c == '\n') { linha += "\\n"; continue; }
        if (c == '\r') { linha += "\\r"; continue; }
        // Works on text already quoted, so a dollar sign in the path ends up behind two
        // backslashes and a single backslash becomes four. A percent sign is doubled because Exec
        // takes a single one as the start of a field code.
        if (c == '\\') linha += '\\';
        if (c == '%') linha += '%';
        linha += c;
    }
    return linha;
}

InicioAutomaticoXdg::InicioAutomaticoXdg(fs::path programa, fs::path pasta_autostart)
    : programa_(std::move(programa)), arquivo_(std::move(pasta_autostart) / "balcora.desktop") {}

fs::path InicioAutomaticoXdg::pasta_padrao() {
    // A relative value is ignored, as the XDG rules ask, and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "autostart";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".config" / "autostart";
}

std::expected<void, std::string> InicioAutomaticoXdg::ativar() {
    std::error_code e;
    fs::create_directories(arquivo_.parent_path(), e);
    // Kept beside the final file so that the rename stays within one folder and replaces an older
    // entry in one step.
    const fs::path temporario = arquivo_.string() + ".novo";
    {
        std::ofstream f(temporario, std::ios::trunc);
        f << "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Balcora\n"
             "Comment=Servidor da loja\n"
          << "Exec=" << linha_exec(programa_) << "\n"
          << "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n";
        if (!f.flush()) return std::unexpected("Não foi possível ligar o início automático do Balcora.");
    }
    fs::rename(temporario, arquivo_, e);
    if (e) {
        fs::remove(temporario, e);
        return std::unexpected("Não foi possível ligar o início automático do Balcora.");
    }
    return {};
}

std::expected<void, std::string> InicioAutomaticoXdg::desativar() {
    std::error_code e;
    // Removing a file that is not there sets no error, so turning it off twice succeeds.
    fs::remove(arquivo_, e);
    if (e) return std::unexpected("Não foi possível desligar o início automático do Balcora.");
    return {};
}

bool InicioAutomaticoXdg::ativo() const {
    std::error_code e;
    return fs::exists(arquivo_, e);
}

}  // namespace balcora::plataforma
