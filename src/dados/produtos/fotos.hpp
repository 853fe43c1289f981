#pragma once
// The one photo of a product, kept apart from `produtos` so that no list or
// product read ever loads image bytes. Each operation is one statement.
#include <cstdint>
#include <optional>
#include <span>

#include "dados/pool.hpp"

namespace balcora::dados {

Resultado<bool> produto_existe(const Conexao& conexao, std::int64_t produto_id);
// Inserts the photo or replaces the one stored (renewing its time stamp).
Resultado<void> gravar_foto(const Conexao& conexao, std::int64_t produto_id, std::span<const std::uint8_t> jpeg);
// Removing what is not there succeeds too.
Resultado<void> remover_foto(const Conexao& conexao, std::int64_t produto_id);
Resultado<std::optional<Bytes>> ler_foto(const Conexao& conexao, std::int64_t produto_id);

}  // namespace balcora::dados
