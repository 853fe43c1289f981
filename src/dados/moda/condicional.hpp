#pragma once
// Consignment loans in `condicionais` and `condicional_itens`. Stock never
// moves here: the pieces out show only in the view `estoque_fora`, and the
// sale of the kept pieces moves the stock.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/calendario.hpp"
#include "dominio/moda/condicional.hpp"

namespace balcora::dados::condicional {

// On the caller's connection or transaction, in any situation; none when no
// loan has the number. Items by product description, then variation id.
Resultado<std::optional<dominio::Condicional>> ler_condicional(const Conexao& c, std::int64_t id);
// The same from one snapshot (a plain read transaction).
Resultado<std::optional<dominio::Condicional>> carregar_condicional(Pool& pool, std::int64_t id);

struct CabecalhoCondicional {
    std::int64_t cliente_id = 0;
    std::optional<std::int64_t> vendedor_id{};
    std::string prazo{};
    std::string observacao{};
    std::string usuario{};
};

// Inside the caller's BEGIN IMMEDIATE: every check against the database (the
// customer, the overdue instalments, the salesperson, each piece) and the
// rows, each piece at its product's list price; the new number.
Resultado<std::int64_t> abrir_condicional(const Conexao& transacao, const CabecalhoCondicional& cabecalho,
                                          const std::vector<dominio::ItemPedido>& itens,
                                          const dominio::Data& hoje);

// Inside the caller's BEGIN IMMEDIATE: the returned counts (totals so far,
// the last entry of a variation wins) and the closing when nothing is left
// out; the loan as it stands afterwards.
Resultado<dominio::Condicional> registrar_devolucao(const Conexao& transacao, std::int64_t id,
                                                    std::span<const dominio::ItemPedido> devolvidas,
                                                    std::string_view login);

// Open ones first by return date (newer first on a tie), then closed ones
// newest first; at most 200.
Resultado<std::vector<dominio::ResumoCondicional>> listar_condicionais(const Conexao& c);

}  // namespace balcora::dados::condicional
