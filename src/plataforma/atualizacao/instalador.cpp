/*
 * Writes a downloaded package to a private temporary folder and starts the system's package
 * installer on it with raised rights. The rest of the program obtains the installer through
 * instalador_do_programa, which gives the system one unless definir_instalador has put another in
 * its place. One mutex guards that shared choice.
 */
#include "plataforma/atualizacao/instalador.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

extern char** environ;

namespace balcora::plataforma {

namespace {

class InstaladorApt final : public Instalador {
public:
    std::expected<void, std::string> instalar(std::span<const std::uint8_t> pacote, const std::string& versao) override {
        // mkdtemp replaces the six X characters inside this same string, so pasta holds the real
        // folder name afterwards. The folder is open to its owner only.
        std::string pasta = (std::filesystem::temp_directory_path() / "balcora-atualizacao-XXXXXX").string();
        if (!::mkdtemp(pasta.data())) return std::unexpected(std::string("não foi possível criar a pasta temporária"));
        std::string caminho = pasta + "/balcora.deb";
        // O_EXCL refuses a file that already exists, and O_CLOEXEC keeps the descriptor out of
        // programs started meanwhile.
        const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return std::unexpected(std::string("não foi possível gravar o pacote"));
        std::size_t escrito = 0;
        // write may take only part of the data, so the loop continues from the first byte not yet
        // written.
        while (escrito < pacote.size()) {
            const auto n = ::write(fd, pacote.data() + escrito, pacote.size() - escrito);
            if (n <= 0) break;
            escrito += static_cast<std::size_t>(n);
        }
        const bool ok = escrito == pacote.size() && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) return std::unexpected(std::string("não foi possível gravar o pacote"));
        // No shell: the path travels as one argument.
        std::string p0 = "pkexec", p1 = "apt-get", p2 = "install", p3 = "-y";
        char* argv[] = {p0.data(), p1.data(), p2.data(), p3.data(), caminho.data(), nullptr};
        pid_t pid = 0;
        // Success means the installer was started, not that the package was installed. It reads
        // the file after this method returns, so the folder must not be removed here.
        if (posix_spawnp(&pid, "pkexec", nullptr, nullptr, argv, environ) != 0)
            return std::unexpected(std::string("não foi possível iniciar o instalador do sistema"));
        return {};
    }
};

std::mutex m;
// Built on first use. It returns a reference to the shared pointer itself, so callers must hold
// the mutex while they read or replace it.
std::shared_ptr<Instalador>& atual() {
    static std::shared_ptr<Instalador> i = instalador_do_sistema();
    return i;
}

}  // namespace

std::shared_ptr<Instalador> instalador_do_sistema() { return std::make_shared<InstaladorApt>(); }

std::shared_ptr<Instalador> instalador_do_programa() {
    std::scoped_lock lk(m);
    // Returns a copy, so an installer in use stays alive if another replaces it meanwhile.
    return atual();
}

void definir_instalador(std::shared_ptr<Instalador> instalador) {
    std::scoped_lock lk(m);
    atual() = std::move(instalador);
}

}  // namespace balcora::plataforma
