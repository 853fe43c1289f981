#pragma once
// Which monitor of this computer the user shares, from what the web view
// reports about the capture, so the attendant's positions land on it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/suporte/estado_suporte.hpp"

namespace balcora::app {

struct CapturaTela {
    std::string superficie;  // "monitor" for a whole screen
    std::string rotulo;      // the video track's label: "screen:<n>:…" for a whole screen
    std::uint32_t largura = 0, altura = 0;  // of the captured picture, 0 when unknown
};
inline auto descrever(dominio::registro::De<CapturaTela>) {
    namespace r = dominio::registro;
    return r::livre("CapturaTela", r::campo("superficie", &CapturaTela::superficie),
                    r::campo("rotulo", &CapturaTela::rotulo), r::campo("largura", &CapturaTela::largura),
                    r::campo("altura", &CapturaTela::altura));
}

struct RespostaCaptura {
    bool controlavel = false;
};
inline auto descrever(dominio::registro::De<RespostaCaptura>) {
    return dominio::registro::estrito("RespostaCaptura",
                                      dominio::registro::campo("controlavel", &RespostaCaptura::controlavel));
}

// The text without control characters (U+0000–U+001F, U+007F–U+009F), at
// most `limite` characters, white space trimmed at both ends.
std::string limpar_nome(std::string_view texto, std::size_t limite);

// The monitor the capture shows, if it is a whole monitor of the list; the
// label's display number is looked up with `dispositivo`.
using DispositivoDaTela = std::function<std::optional<std::string>(std::uint32_t)>;
std::optional<MonitorCompartilhado> escolher_monitor(CapturaTela captura,
                                                     const std::vector<plataforma::MonitorDaTela>& monitores,
                                                     const DispositivoDaTela& dispositivo);

}  // namespace balcora::app
