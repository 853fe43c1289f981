/*
 * Writes and reads protected values by key, and keeps the cloud settings and upload outcome in row
 * 1 of `backup_config`. Each function is a single statement on the caller's connection. The two
 * settings functions only update that row and never create it.
 */
#include "dados/nuvem/nuvem_dados.hpp"

namespace balcora::dados {

Resultado<void> gravar_protegido(const Conexao& c, const std::string& chave, const Bytes& valor) {
    return c.executar(
        "INSERT INTO config_protegida (chave, valor) VALUES (?1, ?2) ON CONFLICT (chave) DO UPDATE SET "
        "valor = excluded.valor, atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        chave, valor);
}

Resultado<std::optional<Bytes>> ler_protegido(const Conexao& c, const std::string& chave) {
    return um<Bytes>(c, "SELECT valor FROM config_protegida WHERE chave = ?1", chave);
}

Resultado<void> gravar_nuvem_backup_config(const Conexao& c, bool ativa, const std::string& texto,
                                           const std::string& login) {
    return c.executar(
        "UPDATE backup_config SET nuvem_ativa = ?1, nuvem_texto = ?2, nuvem_por = ?3, "
        "nuvem_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), nuvem_ultimo_erro = NULL WHERE id = 1",
        ativa ? 1 : 0, texto, login);
}

// A failure replaces only the error text, so the time of the last successful upload survives it; a
// success stamps the time and clears the error.
Resultado<void> registrar_envio_nuvem(const Conexao& c, const std::optional<std::string>& erro) {
    if (!erro)
        return c.executar(
            "UPDATE backup_config SET nuvem_ultimo_envio_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
            "nuvem_ultimo_erro = NULL WHERE id = 1");
    return c.executar("UPDATE backup_config SET nuvem_ultimo_erro = ?1 WHERE id = 1", *erro);
}

}  // namespace balcora::dados
