#pragma once
// The promotions' rows: creation with its checks against today and the
// catalogue, the end, and the screen's list. The lookups the sale prices
// with (promotions in force, wholesale price) live beside the till's item
// query in dados/caixa/itens.hpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dados/sqlite.hpp"
#include "dominio/descricao.hpp"
#include "dominio/moda/promocoes.hpp"

namespace balcora::dados::promocoes {

inline constexpr std::string_view FRASE_COMECA_HOJE =
    "A promoção começa hoje ou depois: o que já foi vendido não muda de preço.";

// Inside the caller's BEGIN IMMEDIATE: the start is today or later, exactly
// one target that exists; the new id.
Resultado<std::int64_t> inserir_promocao(const Conexao& transacao, const dominio::NovaPromocao& nova,
                                         const dominio::PromocaoValidada& validada, std::string_view login);

// One conditional statement: false when no active promotion has the id.
Resultado<bool> encerrar_promocao(const Conexao& c, std::int64_t id);

struct PromocaoListada {
    std::int64_t id = 0;
    std::string nome{};
    dominio::RegraPromocao regra{};
    std::string alvo{};  // "Produto: …" or "Categoria: …"
    std::string inicio{};
    std::string fim{};
    std::string situacao{};  // em_vigor, agendada or encerrada, by the local day
    std::string criada_por{};

    bool operator==(const PromocaoListada&) const = default;
};

inline auto descrever(dominio::registro::De<PromocaoListada>) {
    namespace r = dominio::registro;
    using P = PromocaoListada;
    return r::estrito("PromocaoListada", r::campo("id", &P::id), r::campo("nome", &P::nome),
                      r::campo("regra", &P::regra), r::campo("alvo", &P::alvo),
                      r::campo("inicio", &P::inicio), r::campo("fim", &P::fim),
                      r::campo("situacao", &P::situacao), r::campo("criada_por", &P::criada_por));
}

// Those in force or scheduled first, then by start and id, newest first; at
// most 200 rows, less any whose stored rule cannot be formed.
Resultado<std::vector<PromocaoListada>> listar_promocoes(const Conexao& c);

}  // namespace balcora::dados::promocoes
