#include "dados/auditoria_cadeia.hpp"

#include <string>

#include "dados/auditoria.hpp"

namespace balcora::dados {

// The chain is walked as the rows arrive: only the previous record's hash is
// kept, so a log of years of records costs no more memory than an empty one.
// The single statement reads one consistent snapshot of the log.
Resultado<std::optional<std::int64_t>> primeiro_registro_quebrado(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(ErroDados::consulta(c.error().causa));
    auto st = (*c)->preparar(
        "SELECT id, quando, usuario, computador, acao, detalhe, hash_anterior, hash FROM auditoria ORDER BY id");
    if (!st) return std::unexpected(ErroDados::consulta(st.error().causa));
    std::string esperado(HASH_INICIAL);
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(ErroDados::consulta(r.error().causa));
        if (!*r) return std::optional<std::int64_t>{};
        if (st->tipo(0) != SQLITE_INTEGER) return std::unexpected(ErroDados::consulta("auditoria: id ilegível"));
        std::string campos[7];  // quando, usuario, computador, acao, detalhe, hash_anterior, hash
        for (int i = 0; i < 7; ++i) {
            if (st->tipo(i + 1) != SQLITE_TEXT) return std::unexpected(ErroDados::consulta("auditoria: campo ilegível"));
            campos[i] = st->texto(i + 1);
        }
        const auto& [quando, usuario, computador, acao, detalhe, anterior, hash] = campos;
        if (anterior != esperado || hash_auditoria(anterior, quando, usuario, computador, acao, detalhe) != hash)
            return std::optional<std::int64_t>(st->inteiro(0));
        esperado.assign(hash);
    }
}

}  // namespace balcora::dados
