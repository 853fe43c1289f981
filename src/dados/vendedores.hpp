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
Resultado<std::vector<Vendedor>> listar_vendedores(const Conexao& c);
Resultado<std::vector<Vendedor>> listar_vendedores(Pool& pool);  // on a borrowed connection

// Creates (no id; the number is the highest in use plus one) or changes a
// salesperson and answers the row as stored, inside the caller's BEGIN
// IMMEDIATE (the number is chosen and taken in that one transaction). `dados`
// has passed validar_vendedor. The number of an existing salesperson never changes.
Resultado<Vendedor> salvar_vendedor(const Conexao& transacao, std::optional<std::int64_t> id,
                                    const dominio::DadosVendedor& dados);
// The same in a transaction of its own.
Resultado<Vendedor> salvar_vendedor(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosVendedor& dados);

// The sale's salesperson step: the commission rate (hundredths of a percent)
// of the active salesperson `vendedor_id`, 0 without one; a missing or
// deactivated salesperson is the Regra "Vendedor não encontrado ou
// desativado. Escolha outro.". The amount is dominio::comissao_do_vendedor.
Resultado<std::int64_t> taxa_de_comissao(const Conexao& c, std::optional<std::int64_t> vendedor_id);

}  // namespace balcora::dados
