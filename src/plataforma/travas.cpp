/*
 * Keeps byte locks on one open file. Taking, waiting for and releasing a byte all go through the
 * same fcntl call, differing only in lock type and in whether it blocks.
 */
#include "plataforma/travas.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace balcora::plataforma {

std::unique_ptr<Travas> Travas::abrir(const std::filesystem::path& arquivo) {
    const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    return std::unique_ptr<Travas>(new Travas(fd));
}

Travas::~Travas() {
    ::close(fd_);
}

bool Travas::travar(std::uint64_t byte, short tipo, bool aguardar) {
    // Bytes past the largest offset all fold onto it: they only ever share a lock more than needed.
    constexpr auto maximo = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // The empty braces also zero `l_pid`, which the F_OFD commands require: any other value makes
    // fcntl fail with EINVAL.
    struct flock f {};
    f.l_type = tipo;
    f.l_whence = SEEK_SET;
    f.l_start = static_cast<off_t>(byte < maximo ? byte : maximo);
    f.l_len = 1;
    int r;
    // A signal that interrupts the wait restarts it, so callers don't take EINTR for a refused
    // lock.
    do r = ::fcntl(fd_, aguardar ? F_OFD_SETLKW : F_OFD_SETLK, &f);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool Travas::tentar(std::uint64_t byte, Modo modo) {
    return travar(byte, modo == Modo::exclusiva ? F_WRLCK : F_RDLCK, false);
}

bool Travas::esperar(std::uint64_t byte, Modo modo) {
    return travar(byte, modo == Modo::exclusiva ? F_WRLCK : F_RDLCK, true);
}

void Travas::soltar(std::uint64_t byte) {
    (void)travar(byte, F_UNLCK, false);
}

}  // namespace balcora::plataforma
