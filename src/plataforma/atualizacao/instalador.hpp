#pragma once
// Hands a verified update package to the system's package installer. The
// caller has checked the package's signature; nothing else reaches here.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace balcora::plataforma {

class Instalador {
public:
    virtual ~Instalador() = default;
    // Writes the package to a private temporary file and starts the installer
    // on it; the installer's own error text on failure.
    virtual std::expected<void, std::string> instalar(std::span<const std::uint8_t> pacote, const std::string& versao) = 0;
};

// pkexec apt-get install on the written .deb (the installer shows its own progress).
std::shared_ptr<Instalador> instalador_do_sistema();

// The installer the program uses; tests put one that only records.
std::shared_ptr<Instalador> instalador_do_programa();
void definir_instalador(std::shared_ptr<Instalador> instalador);

}  // namespace balcora::plataforma
