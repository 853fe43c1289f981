#pragma once
// Cashback: the rule, a customer's balance and the month's birthdays with
// their balances. Credits are earned and spent inside the sale.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dados/sqlite.hpp"
#include "dominio/calendario.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/moda/cashback.hpp"

namespace balcora::dados::cashback {

// On the caller's connection (inside the sale's transaction when it calls);
// a stored value beyond 32 bits reads as 0 and 90.
Resultado<dominio::RegrasCashback> ler_regras_cashback(const Conexao& c);
Resultado<void> gravar_regras_cashback(const Conexao& c, const dominio::RegrasCashback& regras);

struct SaldoCashback {
    dominio::Dinheiro saldo = 0;
    std::optional<std::string> proximo_vencimento{};  // the earliest expiry among the credits counted

    bool operator==(const SaldoCashback&) const = default;
};

inline auto descrever(dominio::registro::De<SaldoCashback>) {
    namespace r = dominio::registro;
    return r::estrito("SaldoCashback", r::campo("saldo", &SaldoCashback::saldo),
                      r::campo("proximo_vencimento", &SaldoCashback::proximo_vencimento));
}

// The credits with something left that expire on `hoje` or later.
Resultado<SaldoCashback> ler_saldo_cashback(const Conexao& c, std::int64_t cliente_id,
                                            const dominio::Data& hoje);

struct Aniversariante {
    std::int64_t id = 0;
    std::string nome{};
    std::string telefone{};
    std::int64_t dia = 0;
    std::int64_t idade = 0;  // reached in the current local year
    dominio::Dinheiro saldo_cashback = 0;

    bool operator==(const Aniversariante&) const = default;
};

inline auto descrever(dominio::registro::De<Aniversariante>) {
    namespace r = dominio::registro;
    using A = Aniversariante;
    return r::estrito("Aniversariante", r::campo("id", &A::id), r::campo("nome", &A::nome),
                      r::campo("telefone", &A::telefone), r::campo("dia", &A::dia),
                      r::campo("idade", &A::idade), r::campo("saldo_cashback", &A::saldo_cashback));
}

// Active customers, data not removed, born in `mes` (1..12), by day then name.
Resultado<std::vector<Aniversariante>> listar_aniversariantes(const Conexao& c, std::int64_t mes);

}  // namespace balcora::dados::cashback
