#pragma once
// The tray icon and the main window as the rest of the program sees them. The
// desktop build puts the real window framework behind this; the headless host
// and the tests use JanelasSemTela, which has no screen and only records.
#include <atomic>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::app {

// A window of an outside page (the security confirmation): fixed size, not
// resizable, centred, focused when it opens.
struct JanelaExterna {
    std::string rotulo;
    std::string titulo;
    std::string endereco;
    int largura = 0;
    int altura = 0;
};
// Decides one navigation of such a window, on the window system thread: true loads it.
using FiltroNavegacao = std::function<bool(const std::string& destino)>;

struct ItemMenu {
    std::string id;
    std::string texto;
};

class Janelas {
public:
    virtual ~Janelas() = default;
    // Creates the tray icon with its menu; a failure fails the setup sequence.
    virtual std::expected<void, std::string> criar_bandeja(std::string_view id, const std::vector<ItemMenu>& menu) = 0;
    virtual bool existe(std::string_view rotulo) const = 0;
    // On a close request of the window: true cancels the close (the window is hidden instead).
    virtual void ao_fechar(std::string_view rotulo, std::function<bool()> cancelar) = 0;
    virtual void esconder(std::string_view rotulo) = 0;
    // Show, restore when minimised, focus; each failure ignored.
    virtual void mostrar(std::string_view rotulo) = 0;
    // Ends the event loop with this exit code.
    virtual void sair(int codigo) = 0;
    // Starts the program again with the same arguments. In the programs it
    // does not return (the event loop ends with CODIGO_REINICIO and the
    // process replaces itself); hosts without a screen only record it.
    virtual void reiniciar() { sair(CODIGO_REINICIO); }

    // Whether windows can be shown at all (hosts without a screen answer false).
    virtual bool tem_tela() const { return false; }
    // Opens a window of an outside page with its navigation filter installed
    // before the first load; `destruida` runs once when the window is gone
    // (closed by the user or by the program). Both are dropped with the window.
    virtual std::expected<void, std::string> abrir_externa(const JanelaExterna& janela, FiltroNavegacao filtro,
                                                           std::function<void()> destruida) {
        return std::unexpected(std::string("sem tela"));
    }
    // Closes a window by label; nothing when there is none.
    virtual void fechar(std::string_view rotulo) {}

    static constexpr int CODIGO_REINICIO = 2147483647;
};

class JanelasSemTela : public Janelas {
public:
    std::expected<void, std::string> criar_bandeja(std::string_view id, const std::vector<ItemMenu>& menu) override {
        std::scoped_lock lk(m_);
        bandeja_ = std::string(id);
        menu_ = menu;
        return {};
    }
    bool existe(std::string_view rotulo) const override { return false; }
    void ao_fechar(std::string_view, std::function<bool()>) override {}
    void esconder(std::string_view) override {}
    void mostrar(std::string_view) override {}
    void sair(int) override {}
    void reiniciar() override { ++reinicios_; }

    int reinicios() const { return reinicios_; }
    std::string bandeja() const { std::scoped_lock lk(m_); return bandeja_; }
    std::vector<ItemMenu> menu() const { std::scoped_lock lk(m_); return menu_; }

private:
    mutable std::mutex m_;
    std::string bandeja_;
    std::vector<ItemMenu> menu_;
    std::atomic<int> reinicios_{0};
};

}  // namespace balcora::app
