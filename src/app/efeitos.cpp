/*
 * Turns audit records into database rows and appends them in one call, with a single record passed
 * as a span of one so that both entry points share the same path and failure answer.
 */
#include "app/efeitos.hpp"

namespace balcora::app {

Retorno<void> auditar(const Chamada& ch, const Auditoria& a) { return auditar_todas(ch, std::span(&a, 1)); }

Retorno<void> auditar_todas(const Chamada& ch, std::span<const Auditoria> registros) {
    // The views below point into `textos`, reserved so that it never moves.
    std::vector<std::string> textos;
    std::vector<dados::NovaAuditoria> novas;
    textos.reserve(registros.size());
    novas.reserve(registros.size());
    for (const auto& a : registros) {
        textos.push_back(dados::json_compacto_ordenado(a.detalhe));
        // The session is consulted only when the record names no login of its own.
        const std::string& usuario = a.usuario ? *a.usuario : ch.ator().login;
        novas.push_back({usuario, ch.estado.computador, a.acao, textos.back()});
    }
    auto r = dados::registrar_auditorias(ch.pool(), novas);
    if (!r) return std::unexpected(Falha(r.error()));
    return {};
}

}  // namespace balcora::app
