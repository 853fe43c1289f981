#include "dados/auditoria_cadeia.hpp"

#include <vector>

#include "dados/auditoria.hpp"

namespace balcora::dados {

namespace {
struct Registro {
    std::int64_t id;
    std::string campos[7];  // quando, usuario, computador, acao, detalhe, hash_anterior, hash
};
}  // namespace

Resultado<std::optional<std::int64_t>> primeiro_registro_quebrado(Pool& pool) {
    std::vector<Registro> registros;
    {
        auto c = pool.emprestar();
        if (!c) return std::unexpected(ErroDados::consulta(c.error().causa));
        auto st = (*c)->preparar(
            "SELECT id, quando, usuario, computador, acao, detalhe, hash_anterior, hash FROM auditoria ORDER BY id");
        if (!st) return std::unexpected(ErroDados::consulta(st.error().causa));
        for (;;) {
            auto r = st->passo();
            if (!r) return std::unexpected(ErroDados::consulta(r.error().causa));
            if (!*r) break;
            if (st->tipo(0) != SQLITE_INTEGER) return std::unexpected(ErroDados::consulta("auditoria: id ilegível"));
            Registro reg{st->inteiro(0), {}};
            for (int i = 0; i < 7; ++i) {
                if (st->tipo(i + 1) != SQLITE_TEXT)
                    return std::unexpected(ErroDados::consulta("auditoria: campo ilegível"));
                reg.campos[i] = st->texto(i + 1);
            }
            registros.push_back(std::move(reg));
        }
    }
    std::string esperado(HASH_INICIAL);
    for (const auto& r : registros) {
        const auto& [quando, usuario, computador, acao, detalhe, anterior, hash] = r.campos;
        if (anterior != esperado) return std::optional<std::int64_t>(r.id);
        if (hash_auditoria(anterior, quando, usuario, computador, acao, detalhe) != hash)
            return std::optional<std::int64_t>(r.id);
        esperado = hash;
    }
    return std::optional<std::int64_t>{};
}

}  // namespace balcora::dados
