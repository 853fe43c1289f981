#pragma once
// The bills to pay in `contas_pagar`. Every function runs on the caller's
// connection: the writes inside the caller's BEGIN IMMEDIATE transaction, the
// reads on any connection.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dados/sqlite.hpp"
#include "dominio/contas_pagar/contas.hpp"
#include "dominio/descricao.hpp"

namespace balcora::dados::contas_pagar {

// Inserts typed bills in order; their ids in the same order.
Resultado<std::vector<std::int64_t>> inserir_contas(const Conexao& transacao,
                                                    std::span<const dominio::ContaPlanejada> contas,
                                                    std::string_view login);

// Inserts the bills of an invoice's instalments, each only when no live bill
// of that invoice has its number; how many were inserted.
Resultado<std::int64_t> inserir_contas_da_nota(const Conexao& transacao, std::int64_t nota_id,
                                               std::span<const dominio::ContaPlanejada> contas,
                                               std::string_view login);

struct ContaParaPagar {
    std::string descricao;
    dominio::Dinheiro valor = 0;
    bool aberta = false;

    bool operator==(const ContaParaPagar&) const = default;
};
Resultado<std::optional<ContaParaPagar>> ler_conta_para_pagar(const Conexao& c, std::int64_t id);

// The drawer withdrawal that pays a bill, on the given shift; its id.
Resultado<std::int64_t> inserir_sangria(const Conexao& transacao, std::int64_t turno_id,
                                        dominio::Dinheiro valor, std::string_view motivo,
                                        std::string_view login);

Resultado<void> marcar_paga(const Conexao& transacao, std::int64_t id, std::string_view login,
                            dominio::FormaDaConta forma, std::optional<std::int64_t> sangria_id);

// One conditional statement: false when no open bill has that id.
Resultado<bool> cancelar_conta(const Conexao& c, std::int64_t id, std::string_view login,
                               std::string_view motivo);

struct ResumoContas {
    std::int64_t vencidas = 0;
    std::int64_t valor_vencidas = 0;
    std::int64_t vence_hoje = 0;
    std::int64_t valor_hoje = 0;
    std::int64_t proximos_7_dias = 0;

    bool operator==(const ResumoContas&) const = default;
};
inline auto descrever(dominio::registro::De<ResumoContas>) {
    using namespace dominio::registro;
    using R = ResumoContas;
    return estrito("ResumoContas", campo("vencidas", &R::vencidas),
                   campo("valor_vencidas", &R::valor_vencidas), campo("vence_hoje", &R::vence_hoje),
                   campo("valor_hoje", &R::valor_hoje), campo("proximos_7_dias", &R::proximos_7_dias));
}
// Open bills overdue, due today and due in the next seven days, by the computer's local date.
Resultado<ResumoContas> resumir_contas(const Conexao& c);

struct ContaAPagar {
    std::int64_t id = 0;
    std::string descricao;
    std::string fornecedor;
    std::string vencimento;
    dominio::Dinheiro valor = 0;
    std::string duplicata;
    std::optional<std::int64_t> nota_numero;
    std::string situacao;                // cancelada, paga, vencida, vence_hoje, aberta
    std::optional<std::string> paga_em;  // local date DD/MM/YYYY
    std::optional<std::string> forma;

    bool operator==(const ContaAPagar&) const = default;
};
inline auto descrever(dominio::registro::De<ContaAPagar>) {
    using namespace dominio::registro;
    using C = ContaAPagar;
    return estrito("ContaAPagar", campo("id", &C::id), campo("descricao", &C::descricao),
                   campo("fornecedor", &C::fornecedor), campo("vencimento", &C::vencimento),
                   campo("valor", &C::valor), campo("duplicata", &C::duplicata),
                   campo("nota_numero", &C::nota_numero), campo("situacao", &C::situacao),
                   campo("paga_em", &C::paga_em), campo("forma", &C::forma));
}
inline constexpr std::int64_t contas_listadas = 500;
// Open bills first by due date, then the closed ones most recent first.
Resultado<std::vector<ContaAPagar>> listar_contas(const Conexao& c, std::int64_t limite = contas_listadas);

// The stored text of a purchase invoice; none when no invoice has that id.
Resultado<std::optional<std::string>> ler_xml_da_nota(const Conexao& c, std::int64_t nota_id);

struct NotaDasContas {
    std::int64_t numero = 0;
    std::string fornecedor_nome;

    bool operator==(const NotaDasContas&) const = default;
};
Resultado<std::optional<NotaDasContas>> ler_nota_das_contas(const Conexao& c, std::int64_t nota_id);

}  // namespace balcora::dados::contas_pagar
