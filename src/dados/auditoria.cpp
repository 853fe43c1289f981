/*
 * Appends to an audit log whose rows form a hash chain: a row stores its predecessor's hash and a
 * SHA-256 over that hash and its own fields, so altering an old row no longer matches what
 * follows. `auditar` turns the detail into JSON text, a transaction is opened around the append,
 * and the append reads the last hash, computes the new one and inserts the row.
 */
#include "dados/auditoria.hpp"

#include <sodium.h>

#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {
// Feeds the field's length as 8 big-endian bytes before its content, so field boundaries count:
// "ab","c" and "a","bc" give different digests.
void acrescentar(crypto_hash_sha256_state& st, std::string_view campo) {
    unsigned char tamanho[8];
    std::uint64_t n = campo.size();
    for (int i = 7; i >= 0; --i) {
        tamanho[i] = static_cast<unsigned char>(n & 0xff);
        n >>= 8;
    }
    crypto_hash_sha256_update(&st, tamanho, sizeof tamanho);
    crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(campo.data()), campo.size());
}
}  // namespace

std::string hash_auditoria(std::string_view hash_anterior, std::string_view quando, std::string_view usuario,
                           std::string_view computador, std::string_view acao, std::string_view detalhe) {
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    // This order is part of the stored format; changing it would make existing rows fail to
    // recompute.
    for (auto campo : {hash_anterior, quando, usuario, computador, acao, detalhe}) acrescentar(st, campo);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

// Needs a write transaction held by the caller: two writers reading the same last hash would fork
// the chain. An empty table starts from HASH_INICIAL.
Resultado<void> acrescentar_auditoria(const Conexao& c, const NovaAuditoria& nova) {
    auto anterior = TRY(um<std::string>(c, "SELECT hash FROM auditoria ORDER BY id DESC LIMIT 1"))
                        .value_or(std::string(HASH_INICIAL));
    // Fetched once as text, so the hashed time and the stored time are the same string.
    auto quando = TRY(um<std::string>(c, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')")).value_or(std::string{});
    auto hash = hash_auditoria(anterior, quando, nova.usuario, nova.computador, nova.acao, nova.detalhe);
    return c.executar(
        "INSERT INTO auditoria (quando, usuario, computador, acao, detalhe, hash_anterior, hash) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        quando, nova.usuario, nova.computador, nova.acao, nova.detalhe, anterior, hash);
}

Resultado<void> registrar_auditoria(Pool& pool, const NovaAuditoria& nova) {
    return com_transacao(pool, acrescentar_auditoria, nova);
}

// One transaction for the batch: a failure rolls back all of it, and each entry chains to the one
// inserted just before.
Resultado<void> registrar_auditorias(Pool& pool, std::span<const NovaAuditoria> novas) {
    return com_transacao(pool, [&](const Conexao& c) -> Resultado<void> {
        for (const auto& nova : novas) TRY(acrescentar_auditoria(c, nova));
        return {};
    });
}

// Invalid UTF-8 is replaced instead of making dump() throw.
std::string json_compacto_ordenado(const nlohmann::json& valor) {
    // nlohmann::json keeps object members in a std::map, so they come out in
    // ascending byte order at every depth; dump() without indent is compact.
    return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<void, std::string> auditar(Pool& pool, std::string_view computador, std::string_view usuario,
                                         std::string_view acao, const nlohmann::json& detalhe) {
    auto texto = json_compacto_ordenado(detalhe);
    auto r = registrar_auditoria(pool, NovaAuditoria{usuario, computador, acao, texto});
    if (!r) return std::unexpected(r.error().mensagem());
    return {};
}

}  // namespace balcora::dados
