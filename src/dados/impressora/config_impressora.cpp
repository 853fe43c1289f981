#include "dados/impressora/config_impressora.hpp"

namespace balcora::dados {

Resultado<std::optional<std::string>> ler_config_impressora_gravada(const Conexao& c, std::string_view computador) {
    auto st = c.preparar("SELECT json FROM config_impressora WHERE computador = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(computador);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<std::string>{};
    if (st->tipo(0) != SQLITE_TEXT) return std::unexpected(ErroDados::consulta("config_impressora.json não é texto"));
    return st->texto(0);
}

Resultado<void> gravar_config_impressora(const Conexao& c, std::string_view computador, std::string_view json) {
    return c.executar(
        "INSERT INTO config_impressora (computador, json) VALUES (?1, ?2)\n"
        "ON CONFLICT (computador) DO UPDATE SET json = excluded.json,\n"
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        computador, json);
}

}  // namespace balcora::dados
