/*
 * Stores, reads and removes a product's single photo, keyed by produto_id. The upsert relies on
 * that key being unique, so a second photo replaces the first.
 */
#include "dados/produtos/fotos.hpp"

#include "dados/acesso.hpp"

namespace balcora::dados {

Resultado<bool> produto_existe(const Conexao& c, std::int64_t produto_id) {
    // COUNT(*) yields a row even for an unknown id, so absence shows as 0.
    auto n = TRY(um<std::int64_t>(c, "SELECT COUNT(*) FROM produtos WHERE id = ?1", produto_id));
    return n.value_or(0) > 0;
}

Resultado<void> gravar_foto(const Conexao& c, std::int64_t produto_id, std::span<const std::uint8_t> jpeg) {
    return c.executar(
        "INSERT INTO produto_fotos (produto_id, jpeg) VALUES (?1, ?2) "
        "ON CONFLICT (produto_id) DO UPDATE SET jpeg = excluded.jpeg, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        produto_id, jpeg);
}

Resultado<void> remover_foto(const Conexao& c, std::int64_t produto_id) {
    return c.executar("DELETE FROM produto_fotos WHERE produto_id = ?1", produto_id);
}

Resultado<std::optional<Bytes>> ler_foto(const Conexao& c, std::int64_t produto_id) {
    // An empty optional means no photo is stored, which is not an error.
    return um<Bytes>(c, "SELECT jpeg FROM produto_fotos WHERE produto_id = ?1", produto_id);
}

}  // namespace balcora::dados
