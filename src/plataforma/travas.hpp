#pragma once
// Locks that several processes on one data folder share: one byte of a small
// file each, locked through the open file itself (not the process), so two
// threads holding their own Travas conflict like two programs do, a child
// started later never inherits them, and the kernel lets them go however the
// holder ends (killed, crashed).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace balcora::plataforma {

class Travas {
  public:
    // Opens (making it, 0600, when missing) the lock file; none when it cannot.
    static std::unique_ptr<Travas> abrir(const std::filesystem::path& arquivo);
    ~Travas();
    Travas(const Travas&) = delete;
    Travas& operator=(const Travas&) = delete;

    enum class Modo { compartilhada, exclusiva };
    // Takes the byte at once or answers false; a held byte changes mode (from
    // exclusive to shared without ever letting it go).
    bool tentar(std::uint64_t byte, Modo modo);
    // Waits as long as another holder keeps it; false only when the system refused.
    bool esperar(std::uint64_t byte, Modo modo);
    void soltar(std::uint64_t byte);

  private:
    explicit Travas(int fd) : fd_(fd) {}
    bool travar(std::uint64_t byte, short tipo, bool aguardar);
    int fd_;
};

}  // namespace balcora::plataforma
