#pragma once
// The monitors of this computer's desktop, as remote support needs them to
// know which one the user shares.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace balcora::plataforma {

struct MonitorDaTela {
    std::string dispositivo;
    std::int32_t x = 0, y = 0, largura = 0, altura = 0;
    bool principal = false;

    bool operator==(const MonitorDaTela&) const = default;
};

class TelasDoComputador {
public:
    virtual ~TelasDoComputador() = default;
    // Every monitor, in the desktop's own order; empty when none can be read.
    virtual std::vector<MonitorDaTela> monitores() = 0;
    // The device name of display number n (the numbering the screen picker's labels use).
    virtual std::optional<std::string> dispositivo(std::uint32_t n) = 0;
};

}  // namespace balcora::plataforma
