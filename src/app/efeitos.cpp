#include "app/efeitos.hpp"

namespace balcora::app {

Retorno<void> auditar(const Chamada& ch, const Auditoria& a) {
    auto texto = dados::json_compacto_ordenado(a.detalhe);
    const std::string& usuario = a.usuario ? *a.usuario : ch.ator().login;
    auto r = dados::registrar_auditoria(ch.pool(),
                                        dados::NovaAuditoria{usuario, ch.estado.computador, a.acao, texto});
    if (!r) return std::unexpected(Falha(r.error()));
    return {};
}

}  // namespace balcora::app
