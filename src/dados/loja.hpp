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
// First naming: creates the row only when it does not exist yet, in one
// statement, so two first-run calls cannot both create it. True when created.
Resultado<bool> criar_loja_com_nome(Pool& pool, const std::string& nome);
// Empty when the row does not exist.
Resultado<std::string> ler_politica_troca(Pool& pool);
// Idle minutes of the staff session; 0 (never) when the row does not exist.
Resultado<std::uint32_t> ler_sessao_minutos(Pool& pool);
// Takes minutes already checked against the column's 0..480 rule.
Resultado<void> gravar_sessao_minutos(Pool& pool, std::uint32_t minutos);

}  // namespace balcora::dados
