#pragma once
// The tray icon: brings the main window back and is the only way to end the
// program while it serves the store.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace balcora::plataforma {

struct AcoesBandeja {
    std::function<void()> abrir;  // "Abrir Balcora"
    std::function<void()> sair;   // "Sair (desliga o servidor da loja)"
};

class Bandeja {
public:
    // `itens` are the menu's (id, text) pairs in order; `icone_png` is the
    // program's icon (when empty, or when it cannot be written, a theme
    // icon is used).
    Bandeja(std::string_view id, const std::vector<std::pair<std::string, std::string>>& itens, AcoesBandeja acoes,
            const std::string& icone_png, std::string_view dica);
    ~Bandeja();
    Bandeja(const Bandeja&) = delete;
    Bandeja& operator=(const Bandeja&) = delete;

    struct Estado;

private:
    std::unique_ptr<Estado> estado_;
};

// What a menu item does: the item "sair" ends the program, "abrir" shows the
// main window, any other id nothing.
void acionar_item_bandeja(const AcoesBandeja& acoes, std::string_view id);

// The folder of the user's that holds the tray's icon ("balcora.png"), shared
// by every copy of the program and left in place when one ends.
std::string pasta_icone_bandeja();

}  // namespace balcora::plataforma
