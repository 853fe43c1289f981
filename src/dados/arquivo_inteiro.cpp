/*
 * Replaces a file through a temporary sibling: the first failure is kept in `erro`, the steps
 * after it are skipped, and one exit removes the temporary.
 */
#include "dados/arquivo_inteiro.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace balcora::dados {

std::expected<void, std::string> gravar_inteiro(const std::filesystem::path& caminho, std::string_view conteudo) {
    // Same directory as the target, because rename cannot cross filesystems.
    std::string modelo = caminho.string() + ".XXXXXX";
    int fd = ::mkstemp(modelo.data());
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()).message());
    std::size_t feito = 0;
    int erro = 0;
    while (feito < conteudo.size()) {
        // A write may be partial: if 6 of 10 bytes go out, the next call sends the last 4.
        auto n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = errno ? errno : EIO;
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    if (!erro && ::fsync(fd) != 0) erro = errno;
    // Closed even after a failure, without overwriting the earlier error.
    if (::close(fd) != 0 && !erro) erro = errno;
    if (!erro && ::rename(modelo.c_str(), caminho.c_str()) != 0) erro = errno;
    if (erro) {
        ::unlink(modelo.c_str());
        return std::unexpected(std::error_code(erro, std::generic_category()).message());
    }
    return {};
}

}  // namespace balcora::dados
