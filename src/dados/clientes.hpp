#pragma once
// The store's customers and their store-credit standing.
#include <cstdint>
#include <optional>
#include <string>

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
    using namespace dominio::registro;
    using C = ClienteResumo;
    return estrito("ClienteResumo", campo("id", &C::id), campo("nome", &C::nome), campo("cpf", &C::cpf),
                   campo("telefone", &C::telefone), campo("endereco", &C::endereco), campo("limite", &C::limite),
                   campo("ativo", &C::ativo), campo("removido", &C::removido), campo("nascimento", &C::nascimento),
                   campo("em_aberto", &C::em_aberto), campo("vencidas", &C::vencidas));
}

// Creates (no id) or changes a customer in one transaction and answers its
// summary read inside it. `dados` has passed validar_cliente;
// `pode_mexer_no_credito` says whether the acting user may give or change a
// credit limit and block or reactivate a customer. The CPF never changes.
Resultado<ClienteResumo> gravar_cliente(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosCliente& dados,
                                        bool pode_mexer_no_credito);

}  // namespace balcora::dados
