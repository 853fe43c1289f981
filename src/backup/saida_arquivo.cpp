/*
 * Collects small writes in memory and passes them to a descriptor in blocks, letting large pieces
 * go straight through. Failures go to falhar, which keeps the first errno, and disco_cheio judges
 * by that value. The order is criar, escrever as often as needed, then fechar, whose result covers
 * the bytes still held.
 */
#include "backup/saida_arquivo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace balcora::backup {

SaidaArquivo::~SaidaArquivo() {
    if (fd_ >= 0) ::close(fd_);
}

bool SaidaArquivo::criar(const std::filesystem::path& caminho) {
    fd_ = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd_ >= 0 || falhar();
}

bool SaidaArquivo::escrever(std::span<const std::uint8_t> dados) {
    if (buffer_.size() + dados.size() <= CAPACIDADE) {
        buffer_.insert(buffer_.end(), dados.begin(), dados.end());
        return true;
    }
    // Held bytes go out first to keep the order: with 8000 held and 500 arriving, the 8000 are
    // written and the 500 wait.
    if (!esvaziar()) return false;
    if (dados.size() >= CAPACIDADE) return escrever_direto(dados);
    buffer_.insert(buffer_.end(), dados.begin(), dados.end());
    return true;
}

bool SaidaArquivo::fechar(bool forcar_disco) {
    bool ok = esvaziar();
    if (forcar_disco) ok = ok && (::fsync(fd_) == 0 || falhar());
    // Cleared before the outcome is known, so the destructor cannot close the same number again.
    ok = (::close(std::exchange(fd_, -1)) == 0 || falhar()) && ok;
    return ok;
}

bool SaidaArquivo::disco_cheio() const { return erro_ == ENOSPC || erro_ == EDQUOT; }

bool SaidaArquivo::esvaziar() {
    bool ok = escrever_direto(buffer_);
    buffer_.clear();
    return ok;
}

bool SaidaArquivo::escrever_direto(std::span<const std::uint8_t> d) {
    while (!d.empty()) {
        auto n = ::write(fd_, d.data(), d.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;  // the disk took no more
        if (n <= 0) return falhar();
        d = d.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool SaidaArquivo::falhar() {
    if (erro_ == 0) erro_ = errno != 0 ? errno : EIO;
    return false;
}

}  // namespace balcora::backup
