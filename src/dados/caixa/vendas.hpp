#pragma once
// Reading a registered sale back in one piece, and the list of recent sales.
// Only the sale registration and the cancellation write these rows.
#include <cstdint>
#include <optional>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/caixa/venda_completa.hpp"

namespace balcora::dados::caixa {

// The sale with this number read on the caller's connection (inside its
// transaction it sees that transaction's own writes); none when no sale has
// the number. Always `repetida` false.
Resultado<std::optional<dominio::VendaCompleta>> ler_venda(const Conexao& c, std::int64_t numero);

// ler_venda on a pooled connection inside one plain read transaction, so every
// part of the record comes from one snapshot.
Resultado<std::optional<dominio::VendaCompleta>> carregar_venda(Pool& pool, std::int64_t numero);

inline constexpr std::int64_t maximo_vendas_recentes = 100;

// The most recent sales of every computer, cancelled ones included, newest first.
Resultado<std::vector<dominio::VendaRecente>> listar_vendas_recentes(const Conexao& c);

// "dinheiro, pix": the forms of a set (bit i = the form of value i) in their declared order.
std::string texto_das_formas(std::uint64_t conjunto);

}  // namespace balcora::dados::caixa
