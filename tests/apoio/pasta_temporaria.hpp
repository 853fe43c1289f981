/*
 * Ties a uniquely named folder under the system's temporary directory to an object's lifetime;
 * copying is disabled, so two objects never delete the same path.
 */
#pragma once
// A fresh folder for one test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace balcora::teste {

class PastaTemporaria {
public:
    PastaTemporaria() {
        std::string modelo = (std::filesystem::temp_directory_path() / "balcora-teste-XXXXXX").string();
        // mkdtemp replaces the X's inside modelo itself; on failure the path is empty.
        caminho_ = ::mkdtemp(modelo.data()) ? modelo : std::string{};
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& caminho() const { return caminho_; }
    std::filesystem::path operator/(const std::string& nome) const { return caminho_ / nome; }

private:
    std::filesystem::path caminho_;
};

}  // namespace balcora::teste
