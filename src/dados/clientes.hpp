#pragma once
// The store's customers and their store-credit standing.
#include <cstdint>
#include <optional>
#include <string>

#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dados {

// A customer with what is still open on store credit.
struct ClienteResumo {
    std::int64_t id = 0;
    std::string nome;
    std::string cpf;
    std::string telefone;
    std::string endereco;
    std::int64_t limite = 0;  // centavos
    bool ativo = true;
    bool removido = false;  // personal data removed on request
    std::optional<std::string> nascimento;
    std::int64_t em_aberto = 0;  // face value of the open instalments
    std::int64_t vencidas = 0;   // open instalments due before today

    bool operator==(const ClienteResumo&) const = default;
};
inline auto descrever(dominio::registro::De<ClienteResumo>) {
    namespace r = dominio::registro;
    using C = ClienteResumo;
    return r::estrito("ClienteResumo", r::campo("id", &C::id), r::campo("nome", &C::nome), r::campo("cpf", &C::cpf),
                      r::campo("telefone", &C::telefone), r::campo("endereco", &C::endereco),
                      r::campo("limite", &C::limite), r::campo("ativo", &C::ativo), r::campo("removido", &C::removido),
                      r::campo("nascimento", &C::nascimento), r::campo("em_aberto", &C::em_aberto),
                      r::campo("vencidas", &C::vencidas));
}

// One customer's summary; none when no customer has that id.
Resultado<std::optional<ClienteResumo>> ler_cliente_resumo(const Conexao& c, std::int64_t id);

// Customers not removed whose name contains `texto` or, with at least 3 digits, whose CPF starts
// with `digitos`; active ones first, then by name; at most `limite` rows. `texto` carries no LIKE
// wildcard (the caller drops them).
Resultado<std::vector<ClienteResumo>> listar_clientes(const Conexao& c, std::string_view texto,
                                                      std::string_view digitos, std::int64_t limite);

// Erases a customer's personal data on request, inside the caller's BEGIN IMMEDIATE: refuses a
// customer missing or already removed, one with pieces on an open consignment, or one who still
// owes instalments; then anonymises the row in one statement (the id and every link stay).
Resultado<void> remover_dados_cliente(const Conexao& transacao, std::int64_t id, std::string_view login);

// Creates (no id) or changes a customer in one transaction and answers its
// summary read inside it. `dados` has passed validar_cliente;
// `pode_mexer_no_credito` says whether the acting user may give or change a
// credit limit and block or reactivate a customer. The CPF never changes.
Resultado<ClienteResumo> gravar_cliente(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosCliente& dados,
                                        bool pode_mexer_no_credito);

}  // namespace balcora::dados
