#pragma once
// The stock journal: movements are only ever appended, and the database keeps
// each variation's balance (estoque_saldos) by trigger, so a balance read is a
// key lookup and never a sum. Entries, adjustments and inventory corrections
// run on the caller's write transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/estoque.hpp"

namespace balcora::dados {

// Appends one movement inside the caller's BEGIN IMMEDIATE transaction; the
// balance follows in the same transaction. An empty `motivo` is stored as
// NULL. Checks nothing itself: bounds and signs are the caller's, the table's
// constraints the last line (a violation is a Consulta failure).
Resultado<void> registrar_movimento_estoque(const Conexao& transacao, std::int64_t variacao_id,
                                            dominio::TipoMovimento tipo, std::int64_t quantidade,
                                            std::string_view motivo, std::string_view usuario);

struct SaldoDaVariacao {
    std::string descricao{};  // the product's
    std::string tamanho{};
    std::string cor{};
    std::int64_t saldo = 0;

    bool operator==(const SaldoDaVariacao&) const = default;
};

// The variation's product description, size, colour and balance, active or
// not; on a transaction it sees that transaction's earlier movements. A
// variation that does not exist is refused with its sentence.
Resultado<SaldoDaVariacao> ler_saldo_da_variacao(const Conexao& conexao, std::int64_t variacao_id);

// Inside the caller's write transaction: every line of a validated entry or
// adjustment in order; an adjustment that would leave a balance below zero is
// refused naming the variation and its balance. Answers the lines recorded.
Resultado<std::size_t> lancar_estoque(const Conexao& transacao, const dominio::Lancamento& validado,
                                      std::string_view usuario);

struct ResultadoInventario {
    std::uint64_t conferidas = 0;
    std::uint64_t ajustadas = 0;
    std::int64_t sobras = 0;
    std::int64_t faltas = 0;

    bool operator==(const ResultadoInventario&) const = default;
};

inline auto descrever(dominio::registro::De<ResultadoInventario>) {
    namespace r = dominio::registro;
    using R = ResultadoInventario;
    return r::estrito("ResultadoInventario", r::campo("conferidas", &R::conferidas),
                      r::campo("ajustadas", &R::ajustadas), r::campo("sobras", &R::sobras),
                      r::campo("faltas", &R::faltas));
}

// Inside the caller's write transaction: brings each counted variation's
// balance to its count plus the pieces out on open consignments (pieces
// reserved by quotes are on the shelf and counted like any other), one
// 'ajuste' with `nota` where they differ.
Resultado<ResultadoInventario> gravar_inventario(const Conexao& transacao, const dominio::Inventario& validado,
                                                 std::string_view nota, std::string_view usuario);

struct MovimentoHistorico {
    std::int64_t id = 0;
    std::string quando{};
    std::int64_t produto_id = 0;
    std::string produto{};
    std::string tamanho{};
    std::string cor{};
    std::string tipo{};
    std::int64_t quantidade = 0;
    std::optional<std::string> motivo{};
    std::string usuario{};

    bool operator==(const MovimentoHistorico&) const = default;
};

inline auto descrever(dominio::registro::De<MovimentoHistorico>) {
    namespace r = dominio::registro;
    using M = MovimentoHistorico;
    return r::estrito("MovimentoHistorico", r::campo("id", &M::id), r::campo("quando", &M::quando),
                      r::campo("produto_id", &M::produto_id), r::campo("produto", &M::produto),
                      r::campo("tamanho", &M::tamanho), r::campo("cor", &M::cor), r::campo("tipo", &M::tipo),
                      r::campo("quantidade", &M::quantidade), r::campo("motivo", &M::motivo),
                      r::campo("usuario", &M::usuario));
}

inline constexpr std::int64_t movimentos_no_historico = 300;

// The newest 300 movements of one product (its variations, active or not) or,
// without a product, of the whole shop; newest first.
Resultado<std::vector<MovimentoHistorico>> historico_estoque(const Conexao& conexao,
                                                             std::optional<std::int64_t> produto_id);

}  // namespace balcora::dados
