#pragma once
// Start at logon. The program turns it on when this computer becomes the
// store server and off when it leaves the network; the program then starts
// with `--bandeja`, hidden in the tray.
#include <expected>
#include <filesystem>
#include <string>

namespace balcora::plataforma {

class InicioAutomatico {
public:
    virtual ~InicioAutomatico() = default;
    virtual std::expected<void, std::string> ativar() = 0;
    virtual std::expected<void, std::string> desativar() = 0;
    virtual bool ativo() const = 0;
};

// The desktop's autostart entry: `<pasta>/balcora.desktop`, the folder being
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart) unless one is given.
class InicioAutomaticoXdg final : public InicioAutomatico {
public:
    InicioAutomaticoXdg(std::filesystem::path programa, std::filesystem::path pasta_autostart);
    std::expected<void, std::string> ativar() override;
    std::expected<void, std::string> desativar() override;
    bool ativo() const override;

    const std::filesystem::path& arquivo() const { return arquivo_; }
    static std::filesystem::path pasta_padrao();

private:
    std::filesystem::path programa_;
    std::filesystem::path arquivo_;
};

// The program as the desktop entry's Exec line writes it: quoted, with the
// characters that the entry format treats as special escaped.
std::string linha_exec(const std::filesystem::path& programa);

}  // namespace balcora::plataforma
