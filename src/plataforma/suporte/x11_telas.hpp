#pragma once
// The monitors of an X11 desktop from the RandR extension's monitor list
// (the whole screen as one monitor where the list cannot be had).
#include <utility>

#include "plataforma/suporte/telas.hpp"

namespace balcora::plataforma {

class TelasX11 final : public TelasDoComputador {
public:
    std::vector<MonitorDaTela> monitores() override;
    // Display number n is the n-th monitor of the list.
    std::optional<std::string> dispositivo(std::uint32_t n) override;
    // The primary monitor: the one marked so, else the one holding (0, 0), else the first.
    std::optional<MonitorDaTela> principal();
};

// Which monitor of a list is the primary one: the one marked so, else the
// one holding (0, 0), else the first; none for an empty list.
std::optional<std::size_t> indice_principal(const std::vector<MonitorDaTela>& lista);

// The logical position of a window `largura` logical pixels wide at the top
// edge of `monitor` (physical pixels), centred across it; `escala` counts as at least 0.5.
std::pair<int, int> posicao_no_topo(const MonitorDaTela& monitor, double escala, int largura);

}  // namespace balcora::plataforma
