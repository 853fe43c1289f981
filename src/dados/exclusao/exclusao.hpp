#pragma once
// Deleting a product, a store category, a customer or a salesperson typed in
// error: only while nothing in the store refers to it. The delete triggers
// open for that one record through a marker row written and removed inside
// the same transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/catalogo/cadastro.hpp"

namespace balcora::dados {

struct ResultadoExclusao {
    enum class Tipo : std::uint8_t { excluido, tem_historico, nao_encontrado };
    Tipo tipo = Tipo::excluido;
    // What the record has, one label per kind of history, in the order checked.
    std::vector<std::string> historico{};

    bool operator==(const ResultadoExclusao&) const = default;
};

// Inside the caller's BEGIN IMMEDIATE transaction. Writes only when the answer
// is `excluido`; a factory category is refused with its sentence.
Resultado<ResultadoExclusao> excluir_cadastro(const Conexao& transacao, dominio::TipoCadastro qual, std::int64_t id);

}  // namespace balcora::dados
