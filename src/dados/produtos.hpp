#pragma once
// Saving a product with its size × colour variations, their codes and their
// opening stock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dados/pool.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados {

// Inside a write transaction already begun (BEGIN IMMEDIATE) on `transacao`:
// creates the product (no id) or updates it, in list order writes its new
// variations (typed code, or the next internal code) with their opening stock
// as an 'inicial' movement by `usuario`, and updates the existing ones'
// minimum stock and active flag. `produto` has passed normalizar_produto.
// Neither begins nor ends the transaction: on failure the caller rolls back.
Resultado<std::int64_t> salvar_produto(const Conexao& transacao, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario);

// salvar_produto in a transaction of its own on a pooled connection: the whole
// product is saved or nothing is.
Resultado<std::int64_t> gravar_produto(Pool& pool, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario);

// Whether any variation holds exactly this code.
Resultado<bool> codigo_em_uso(const Conexao& transacao, std::string_view codigo);

// The next free internal code: "2", the counter in 11 digits and the EAN-13
// check digit. Advances the counter inside the caller's transaction.
Resultado<std::string> gerar_codigo_interno(const Conexao& transacao);

}  // namespace balcora::dados
