#include "plataforma/janela/politica.hpp"

#include <fmt/format.h>

namespace balcora::plataforma {

std::string politica_de_conteudo(std::string_view host_tempo_real) {
    // The command channel of this host is the web view's own script-message
    // handler, which needs no network origin in connect-src.
    return fmt::format(
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' wss://{}; "
        "object-src 'none'; base-uri 'self'; frame-ancestors 'none'; form-action 'none'",
        host_tempo_real);
}

}  // namespace balcora::plataforma
