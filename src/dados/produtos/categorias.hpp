#pragma once
// The store's categories: the twelve factory rows and those the store adds.
// Names are final once stored; two names with the same search key (capitals,
// accents and spacing aside) cannot coexist.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"

namespace balcora::dados {

struct Categoria {
    std::int64_t id = 0;
    std::string nome{};
    bool de_fabrica = false;

    bool operator==(const Categoria&) const = default;
};

inline auto descrever(dominio::registro::De<Categoria>) {
    namespace r = dominio::registro;
    return r::estrito("Categoria", r::campo("id", &Categoria::id), r::campo("nome", &Categoria::nome),
                      r::campo("de_fabrica", &Categoria::de_fabrica));
}

// Inside the caller's write transaction (BEGIN IMMEDIATE), so that the key
// test and the insert cannot be overtaken: refuses a key already held by any
// row, factory and inactive ones included, with the held row's name; else
// inserts the store category created by `usuario`. `nome` is already normalised.
Resultado<Categoria> criar_categoria(const Conexao& transacao, std::string_view nome, std::string_view usuario);

// The active categories: factory ones in id order, then the store's by name (byte order).
Resultado<std::vector<Categoria>> listar_categorias(const Conexao& conexao);

}  // namespace balcora::dados
