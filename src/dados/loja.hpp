#pragma once
// The store's single row (id 1): identity and store-wide settings.
#include <cstdint>
#include <optional>
#include <string>

#include "dados/acesso.hpp"

namespace balcora::dados {

struct DadosLoja {
    std::string nome;
    std::optional<std::string> razao_social;
    std::optional<std::string> cnpj;
    std::optional<std::string> telefone;
    std::optional<std::string> cep;
};
inline auto descrever(dominio::registro::De<DadosLoja>) {
    using namespace dominio::registro;
    return estrito("DadosLoja", campo("nome", &DadosLoja::nome), campo("razao_social", &DadosLoja::razao_social),
                   campo("cnpj", &DadosLoja::cnpj), campo("telefone", &DadosLoja::telefone),
                   campo("cep", &DadosLoja::cep));
}

// None while the store has not been named yet.
Resultado<std::optional<DadosLoja>> ler_loja(const Conexao& c);
// Takes a name already normalised by the store-name rule; creates the row when missing.
Resultado<void> gravar_nome_loja(const Conexao& c, const std::string& nome);
// First naming: creates the row only when it does not exist yet, in one
// statement, so two first-run calls cannot both create it. True when created.
Resultado<bool> criar_loja_com_nome(const Conexao& c, const std::string& nome);
// Empty when the row does not exist.
Resultado<std::string> ler_politica_troca(const Conexao& c);
// Takes a text already normalised by the policy rule; renews the row's time
// stamp. Refused with its sentence while the store has no row.
Resultado<void> gravar_politica_troca(const Conexao& c, const std::string& texto);
// Idle minutes of the staff session; 0 (never) when the row does not exist.
Resultado<std::uint32_t> ler_sessao_minutos(const Conexao& c);
// Takes minutes already checked against the column's 0..480 rule.
Resultado<void> gravar_sessao_minutos(const Conexao& c, std::uint32_t minutos);

// The same on a connection of their own, for callers holding none.
Resultado<std::optional<DadosLoja>> ler_loja(Pool& pool);
Resultado<void> gravar_nome_loja(Pool& pool, const std::string& nome);
Resultado<std::string> ler_politica_troca(Pool& pool);
Resultado<std::uint32_t> ler_sessao_minutos(Pool& pool);

}  // namespace balcora::dados
