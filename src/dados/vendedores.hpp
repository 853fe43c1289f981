#pragma once
// The store's salespeople: the short number typed at the till, the name, the
// commission rate and the active flag.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dados {

struct Vendedor {
    std::int64_t id = 0;
    std::int64_t codigo = 0;  // 1 to 999
    std::string nome;
    std::int64_t comissao = 0;  // hundredths of a percent
    bool ativo = true;

    bool operator==(const Vendedor&) const = default;
};
inline auto descrever(dominio::registro::De<Vendedor>) {
    using namespace dominio::registro;
    return estrito("Vendedor", campo("id", &Vendedor::id), campo("codigo", &Vendedor::codigo),
                   campo("nome", &Vendedor::nome), campo("comissao", &Vendedor::comissao),
                   campo("ativo", &Vendedor::ativo));
}

// Every salesperson, deactivated ones included: active first, then by number.
Resultado<std::vector<Vendedor>> listar_vendedores(Pool& pool);

// Creates (no id; the number is the highest in use plus one) or changes a
// salesperson in one transaction and answers the row as stored. `dados` has
// passed validar_vendedor. The number of an existing salesperson never changes.
Resultado<Vendedor> salvar_vendedor(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosVendedor& dados);

}  // namespace balcora::dados
