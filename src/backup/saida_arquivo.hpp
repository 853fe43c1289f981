#pragma once
// A file written from its start through a small buffer (made 0600, or emptied
// when it exists). It keeps the system's reason for its first failure, so a
// disk with no room left can be told as such.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace balcora::backup {

class SaidaArquivo {
  public:
    SaidaArquivo() = default;
    ~SaidaArquivo();
    SaidaArquivo(const SaidaArquivo&) = delete;
    SaidaArquivo& operator=(const SaidaArquivo&) = delete;

    bool criar(const std::filesystem::path& caminho);
    bool aberto() const { return fd_ >= 0; }
    bool escrever(std::span<const std::uint8_t> dados);
    // Writes what the buffer holds, forces it to the disk when asked, closes.
    bool fechar(bool forcar_disco = false);
    bool falhou() const { return erro_ != 0; }
    bool disco_cheio() const;

  private:
    static constexpr std::size_t CAPACIDADE = 8192;
    bool esvaziar();
    bool escrever_direto(std::span<const std::uint8_t> d);
    bool falhar();
    int fd_ = -1;
    int erro_ = 0;  // errno of the first failure
    std::vector<std::uint8_t> buffer_;
};

}  // namespace balcora::backup
