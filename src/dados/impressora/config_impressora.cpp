/*
 * Stores and fetches a JSON text per computer name, with one statement each way and no parsing
 * here.
 */
#include "dados/impressora/config_impressora.hpp"

#include "dados/acesso.hpp"

namespace balcora::dados {

Resultado<std::optional<std::string>> ler_config_impressora_gravada(const Conexao& c, std::string_view computador) {
    return um<std::string>(c, "SELECT json FROM config_impressora WHERE computador = ?1", computador);
}

// Relies on computador being unique: the conflict turns the insert into an update, which alone
// sets atualizado_em explicitly.
Resultado<void> gravar_config_impressora(const Conexao& c, std::string_view computador, std::string_view json) {
    return c.executar(
        "INSERT INTO config_impressora (computador, json) VALUES (?1, ?2)\n"
        "ON CONFLICT (computador) DO UPDATE SET json = excluded.json,\n"
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        computador, json);
}

}  // namespace balcora::dados
