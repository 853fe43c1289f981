#pragma once
// The store's single row (id 1): identity and store-wide settings.
#include <cstdint>
#include <optional>
#include <string>

#include "dados/pool.hpp"

namespace balcora::dados {

struct DadosLoja {
    std::string nome;
    std::optional<std::string> razao_social;
    std::optional<std::string> cnpj;
    std::optional<std::string> telefone;
    std::optional<std::string> cep;
};

// None while the store has not been named yet.
Resultado<std::optional<DadosLoja>> ler_loja(Pool& pool);
// Takes a name already normalised by the store-name rule; creates the row when missing.
Resultado<void> gravar_nome_loja(Pool& pool, const std::string& nome);
// Empty when the row does not exist.
Resultado<std::string> ler_politica_troca(Pool& pool);
// Idle minutes of the staff session; 0 (never) when the row does not exist.
Resultado<std::uint32_t> ler_sessao_minutos(Pool& pool);

}  // namespace balcora::dados
