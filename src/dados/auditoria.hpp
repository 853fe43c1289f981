#pragma once
// The hash-chained audit log: every change appends one record whose hash
// covers the previous record's hash.
#include <nlohmann/json.hpp>

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "dados/pool.hpp"

namespace balcora::dados {

struct NovaAuditoria {
    std::string_view usuario;
    std::string_view computador;
    std::string_view acao;
    std::string_view detalhe;
};

inline constexpr std::string_view HASH_INICIAL =
    "0000000000000000000000000000000000000000000000000000000000000000";

// SHA-256 over the six fields, each prefixed by its byte length as a big-endian
// 64-bit integer; 64 lower-case hexadecimal characters.
std::string hash_auditoria(std::string_view hash_anterior, std::string_view quando, std::string_view usuario,
                           std::string_view computador, std::string_view acao, std::string_view detalhe);

// Appends one record on the caller's connection, inside the caller's write transaction.
Resultado<void> acrescentar_auditoria(const Conexao& c, const NovaAuditoria& nova);
// Appends one record in a BEGIN IMMEDIATE transaction of its own. The caller
// must not hold a connection or a write transaction while calling it.
Resultado<void> registrar_auditoria(Pool& pool, const NovaAuditoria& nova);
// Appends the records in order, all in one BEGIN IMMEDIATE transaction (one
// disk sync however many there are): all of them are written or none.
Resultado<void> registrar_auditorias(Pool& pool, std::span<const NovaAuditoria> novas);

// Compact JSON with object members in ascending byte order of their keys, at every depth.
std::string json_compacto_ordenado(const nlohmann::json& valor);

// The form the commands use: writes the detail, appends, and answers the
// user's sentence on failure.
std::expected<void, std::string> auditar(Pool& pool, std::string_view computador, std::string_view usuario,
                                         std::string_view acao, const nlohmann::json& detalhe);

}  // namespace balcora::dados
