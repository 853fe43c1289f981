#pragma once
// Store credit in the database: the rules row, a customer's debt and
// instalments with the charges of the day, and the payment of instalments at
// the till (one, or several together with an early-payment discount).
//
// The functions taking a `const Conexao&` run on the caller's connection or
// transaction; those that write expect the caller's BEGIN IMMEDIATE.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dados/clientes.hpp"
#include "dados/pool.hpp"
#include "dominio/calendario.hpp"
#include "dominio/crediario.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::crediario {

inline constexpr std::string_view FRASE_SEM_CAIXA = "Abra o caixa para receber parcelas.";

// The single rules row; a missing row is a query failure.
Resultado<dominio::RegrasCrediario> ler_regras_crediario(const Conexao& c);
// One autocommitted statement; the values have passed validar_regras_crediario.
Resultado<void> gravar_regras_crediario(const Conexao& c, const dominio::RegrasCrediario& regras);

struct DividaDoCliente {
    dominio::Dinheiro em_aberto = 0;  // face value of the open instalments
    std::int64_t dias_atraso = 0;     // from the oldest open due date to the given day, never negative
    bool operator==(const DividaDoCliente&) const = default;
};
// One statement; inside the caller's transaction it sees the caller's own writes.
Resultado<DividaDoCliente> ler_divida_do_cliente(const Conexao& c, std::int64_t cliente_id, const dominio::Data& dia);

// One instalment with its payment columns; none when no instalment has that id (or, with
// `cliente_id`, when it belongs to another customer).
Resultado<std::optional<dominio::LinhaParcela>> ler_parcela(const Conexao& c, std::int64_t id,
                                                            std::optional<std::int64_t> cliente_id = std::nullopt);

// A customer with the open instalments and the 50 latest paid ones, charged as of `hoje`.
struct CrediarioDoCliente {
    ClienteResumo cliente;
    std::string hoje;  // year-month-day
    std::vector<dominio::ParcelaComEncargos> abertas;
    std::vector<dominio::ParcelaComEncargos> pagas;
};
// The customer's open instalments, by due date, sale and number.
Resultado<std::vector<dominio::LinhaParcela>> ler_parcelas_abertas(const Conexao& c, std::int64_t cliente_id);
// One read snapshot on a pooled connection; none when no customer has that id.
Resultado<std::optional<CrediarioDoCliente>> ler_crediario_do_cliente(Pool& pool, std::int64_t id);

// ---- Payments at the till (inside the caller's BEGIN IMMEDIATE) ----

struct ParcelaRecebida {
    std::string cliente;
    std::string cpf;  // as stored
    dominio::ParcelaComEncargos parcela;  // charged today, paga_em and forma filled
    std::string data_hora;                // local "dd/mm/aaaa hh:mm"
    dominio::Dinheiro restante_em_aberto = 0;
};
// One instalment paid whole with the day's charges on this computer's open shift. `forma` is
// one of the four forms that bring money in (the caller checked it).
Resultado<ParcelaRecebida> receber_parcela(const Conexao& transacao, std::string_view computador,
                                           std::string_view login, std::int64_t parcela_id,
                                           dominio::FormaPagamento forma);

struct Quitacao {
    std::string cliente;
    std::string cpf;  // as stored
    std::vector<dominio::ParcelaComEncargos> parcelas{};  // total net of the discount, forma set
    dominio::Dinheiro bruto = 0;
    dominio::Dinheiro desconto = 0;
    std::string data_hora{};
    dominio::Dinheiro restante_em_aberto = 0;
};
// Several instalments of one customer paid together, in the order given (ascending ids, no
// repeats); the early ones (due after today) get the discount at `taxa`, recorded as authorised by
// `autorizado_por`. All or nothing: the first refusal leaves the caller to roll back.
Resultado<Quitacao> quitar_parcelas(const Conexao& transacao, std::string_view computador, std::string_view login,
                                    std::int64_t cliente_id, std::span<const std::int64_t> ids,
                                    dominio::FormaPagamento forma, dominio::Taxa taxa,
                                    const std::optional<std::string>& autorizado_por);

}  // namespace balcora::dados::crediario
