#include "dados/auditoria_cadeia.hpp"

#include <vector>

#include "dados/acesso.hpp"
#include "dados/auditoria.hpp"

namespace balcora::dados {

namespace {
using Registro = std::tuple<std::int64_t, std::string, std::string, std::string, std::string, std::string,
                            std::string, std::string>;  // id, quando, usuario, computador, acao, detalhe, anterior, hash
}  // namespace

Resultado<std::optional<std::int64_t>> primeiro_registro_quebrado(Pool& pool) {
    auto registros = TRY(com_conexao(pool, [](const Conexao& c) {
        return todas<Registro>(
            c, "SELECT id, quando, usuario, computador, acao, detalhe, hash_anterior, hash FROM auditoria ORDER BY id");
    }));
    std::string esperado(HASH_INICIAL);
    for (const auto& [id, quando, usuario, computador, acao, detalhe, anterior, hash] : registros) {
        if (anterior != esperado) return std::optional<std::int64_t>(id);
        if (hash_auditoria(anterior, quando, usuario, computador, acao, detalhe) != hash)
            return std::optional<std::int64_t>(id);
        esperado = hash;
    }
    return std::optional<std::int64_t>{};
}

}  // namespace balcora::dados
