#pragma once
// What the sale reads of its neighbours (consignments, quotes, cashback),
// each straight from its tables. Those areas may later grow their own
// readers; the sale only needs these shapes. Store credit has its own area.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/calendario.hpp"
#include "dominio/crediario.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dados::caixa {

struct LinhaCondicional {
    std::string descricao{};
    std::string variacao{};  // the variation's label
    std::int64_t variacao_id = 0;
    std::int64_t quantidade = 0;
    std::int64_t devolvida = 0;
};

struct Condicional {
    std::int64_t id = 0;
    std::int64_t cliente_id = 0;
    std::string cliente{};
    std::string situacao{};  // "vendido", "devolvido", "vencido" or "aberto"
    std::vector<LinhaCondicional> linhas{};
};

struct LinhaOrcamento {
    std::int64_t variacao_id = 0;
    std::int64_t quantidade = 0;
    dominio::Dinheiro preco_unitario = 0;
};

struct Orcamento {
    std::int64_t id = 0;
    std::string validade{};  // "YYYY-MM-DD"
    std::string situacao{};  // the stored one, or "vencido" when open past its validity
    std::vector<LinhaOrcamento> linhas{};
};

struct RegrasCashback {
    dominio::Taxa percentual = 0;
    std::int64_t validade_dias = 90;
};

// The consignment with its lines in insertion order; none when the id has none.
Resultado<std::optional<Condicional>> ler_condicional(const Conexao& c, std::int64_t id);
Resultado<std::optional<Orcamento>> ler_orcamento(const Conexao& c, std::int64_t id);
// A stored value beyond 32 bits reads as 0 and 90.
Resultado<RegrasCashback> ler_regras_cashback(const Conexao& c);

}  // namespace balcora::dados::caixa
