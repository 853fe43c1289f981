#pragma once
// The tray icon and the main window as the rest of the program sees them. The
// desktop build puts the real window framework behind this; the headless host
// and the tests use JanelasSemTela, which has no screen and only records.
#include <atomic>
#include <cstdint>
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

// A window opened by the program besides the main one.
struct NovaJanela {
    std::string rotulo;
    std::string endereco;  // "index.html?…" inside the interface
    std::string titulo;
    int largura = 800, altura = 600;  // inner size, logical pixels
    bool moldura = true;              // title bar and borders
    bool sempre_no_topo = false;
    bool redimensionavel = true;
    bool fechavel = true;         // false: the close command does nothing
    bool tomar_foco = true;       // false: appears without taking the keyboard focus
    bool na_barra_de_tarefas = true;
    // Where it appears: centred, or at the top edge of the primary monitor, centred across it.
    enum class Posicao : std::uint8_t { centro, topo_do_monitor_principal };
    Posicao posicao = Posicao::centro;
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
    // Opens a window (nothing when one with that label exists); failures ignored.
    virtual void abrir(const NovaJanela& janela) {}
    // Sends an event to every window whose page listens to it (from any thread).
    virtual void emitir(std::string_view evento, std::string_view carga_json = "null") {}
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
