#pragma once
// The window framework as the application sees it (tray, main window, exit),
// over the GTK host.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/janelas.hpp"
#include "plataforma/janela/bandeja.hpp"
#include "plataforma/janela/hospedeiro.hpp"

namespace balcora::desktop {

// Runs f on the GTK thread: at once when already there, else queued.
void no_gtk(std::function<void()> f);

class JanelasGtk final : public app::Janelas {
public:
    // `icone_png` is the tray's image.
    JanelasGtk(plataforma::Hospedeiro& host, std::string icone_png);

    // Records a window the host opened, so that existe() sees it.
    void aberta(const std::string& rotulo);

    std::expected<void, std::string> criar_bandeja(std::string_view id,
                                                   const std::vector<app::ItemMenu>& menu) override;
    bool existe(std::string_view rotulo) const override;
    void ao_fechar(std::string_view rotulo, std::function<bool()> cancelar) override;
    void esconder(std::string_view rotulo) override;
    void mostrar(std::string_view rotulo) override;
    void sair(int codigo) override;
    bool tem_tela() const override { return true; }
    std::expected<void, std::string> abrir_externa(const app::JanelaExterna& janela, app::FiltroNavegacao filtro,
                                                   std::function<void()> destruida) override;
    void fechar(std::string_view rotulo) override;
    // Ends the event loop with the restart code and waits for the process to
    // be replaced; main() starts the program again when the loop has ended.
    void reiniciar() override;

    // On the GTK thread; the top of the primary monitor is read from the X server.
    void abrir(const app::NovaJanela& janela) override;
    // Sends an event to every window whose page listens to it (from any thread).
    void emitir(std::string_view evento, std::string_view carga_json = "null") override;

    int codigo() const { return codigo_; }
    bool principal_escondida() const { return principal_escondida_; }
    // Called instead of leaving the GTK main loop (tests).
    std::function<void()> ao_sair;
    // The GTK loop has ended and the windows are going: from now on every
    // operation does nothing at once (what the program still does on its way
    // out, such as ending a support session, must not wait for a window).
    void desligar();

private:
    plataforma::Hospedeiro& host_;
    std::string icone_;
    mutable std::mutex m_;
    std::set<std::string, std::less<>> abertas_;
    std::map<std::string, std::function<bool()>, std::less<>> ao_fechar_;
    std::unique_ptr<plataforma::Bandeja> bandeja_;
    std::atomic<int> codigo_{0};
    std::atomic<bool> principal_escondida_{false};
    std::atomic<bool> desligada_{false};
};

}  // namespace balcora::desktop
