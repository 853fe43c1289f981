#pragma once
// Quotes in `orcamentos` and `orcamento_itens`. The reported state adds
// "vencido" for an open quote past its last valid local day.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/moda/orcamentos.hpp"

namespace balcora::dados::orcamentos {

// On the caller's connection or transaction (it sees that transaction's
// writes); none when no quote has the number. Items by product description,
// then variation id.
Resultado<std::optional<dominio::Orcamento>> ler_orcamento(const Conexao& c, std::int64_t id);
// The same, header and items from one snapshot (a plain read transaction).
Resultado<std::optional<dominio::Orcamento>> carregar_orcamento(Pool& pool, std::int64_t id);

struct CabecalhoOrcamento {
    std::optional<std::int64_t> cliente_id{};
    std::string nome{};  // empty when a customer is chosen
    std::string validade{};
    bool reservar = false;
    std::optional<std::int64_t> vendedor_id{};
    std::string usuario{};
};

// Inside the caller's BEGIN IMMEDIATE: the header and its lines, each priced
// from `precos` by variation; the new number.
Resultado<std::int64_t> inserir_orcamento(const Conexao& transacao, const CabecalhoOrcamento& cabecalho,
                                          const std::vector<dominio::ItemPedido>& itens,
                                          const std::unordered_map<std::int64_t, dominio::Dinheiro>& precos);

// One conditional statement on an open quote; false when none was open with the number.
Resultado<bool> cancelar_orcamento(const Conexao& c, std::int64_t id, std::string_view login);

// Open (expired included) first, then closed, newest first; at most 200.
Resultado<std::vector<dominio::ResumoOrcamento>> listar_orcamentos(const Conexao& c);

// Checks shared by quotes and consignments, on the caller's transaction.
Resultado<bool> vendedor_ativo(const Conexao& c, std::int64_t vendedor_id);

}  // namespace balcora::dados::orcamentos
