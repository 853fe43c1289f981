#include "dados/produtos/fotos.hpp"

namespace balcora::dados {

Resultado<bool> produto_existe(const Conexao& c, std::int64_t produto_id) {
    auto st = c.preparar("SELECT COUNT(*) FROM produtos WHERE id = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(produto_id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r || st->tipo(0) != SQLITE_INTEGER) return std::unexpected(ErroDados::consulta("contagem de produtos"));
    return st->inteiro(0) > 0;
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
    auto st = c.preparar("SELECT jpeg FROM produto_fotos WHERE produto_id = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(produto_id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<Bytes>{};
    if (st->tipo(0) != SQLITE_BLOB) return std::unexpected(ErroDados::consulta("foto que não é blob"));
    return std::optional<Bytes>(st->blob(0));
}

}  // namespace balcora::dados
