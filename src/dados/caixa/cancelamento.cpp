/*
 * Cancels a sale on the connection it is given: it reads the sale, refuses when something later
 * depends on it, picks the shift that gives cash back, records the cancellation, and then undoes
 * stock, cashback and the pending fiscal document. Every refusal comes before the first write.
 * Nothing here begins or commits a transaction, so the caller must hold one and roll it back on
 * error, or a failure midway would leave the sale cancelled with its effects half undone.
 */
#include "dados/caixa/cancelamento.hpp"

#include <fmt/format.h>

#include "dados/caixa/linha.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/caixa/vendas.hpp"

namespace balcora::dados::caixa {

namespace {

// Returns the std::unexpected itself, so the same call fits functions with different Resultado
// types.
std::unexpected<ErroDados> recusa(std::string frase) { return std::unexpected(ErroDados::regra(std::move(frase))); }

// The refusals that depend on what happened to the sale after it was made.
Resultado<void> conferir_cancelavel(const Conexao& t, std::int64_t n) {
    // Both counts come from scalar subqueries in a single row, so a sale with no instalments or
    // exchanges still yields a row, with zeros.
    std::int64_t pagas = 0, trocas = 0;
    auto r = cada_linha(
        t,
        "SELECT (SELECT count(*) FROM crediario_pagamentos g JOIN crediario_parcelas p ON p.id = g.parcela_id "
        "WHERE p.venda_id = ?1), (SELECT count(*) FROM trocas WHERE venda_id = ?1)",
        [&](LeitorLinha& l) {
            // Values are read in column order: swapping these two lines would swap the counts and
            // the refusals.
            pagas = l.inteiro();
            trocas = l.inteiro();
            return l.fim();
        },
        n);
    if (!r) return r;
    if (pagas >= 1) {
        return recusa(fmt::format("A venda nº {} tem parcela do crediário já paga: não pode ser cancelada. Use a troca.", n));
    }
    if (trocas >= 1) return recusa(fmt::format("A venda nº {} já teve troca: não pode ser cancelada.", n));
    // The spent part of the credits this sale earned: one of 500 with 380 left gives 120 and
    // refuses. COALESCE turns the NULL sum of a sale without credits into 0.
    auto gasto = um_inteiro(t, "SELECT COALESCE(SUM(valor - restante), 0) FROM cashback_creditos WHERE venda_id = ?1", n);
    if (!gasto) return std::unexpected(gasto.error());
    if (*gasto > 0) {
        return recusa(fmt::format(
            "O cashback da venda nº {} já foi usado pelo cliente: não pode ser cancelada. Use a troca.", n));
    }
    // A document still 'pendente' does not block: devolver marks it cancelled.
    auto transmitida = um_inteiro(t,
                                  "SELECT count(*) FROM documentos_fiscais WHERE venda_id = ?1 "
                                  "AND situacao IN ('autorizada', 'contingencia')",
                                  n);
    if (!transmitida) return std::unexpected(transmitida.error());
    if (*transmitida > 0) {
        return recusa(fmt::format("A venda nº {} tem NFC-e já transmitida: não pode ser cancelada pelo caixa. Use a troca.", n));
    }
    return {};
}

// The shift whose drawer gives the cash back: the one open here; none is
// allowed only when the sale left no cash in a drawer.
Resultado<std::optional<std::int64_t>> turno_da_devolucao(const Conexao& t, std::int64_t n, std::string_view computador) {
    // An open shift on this computer is used however the sale was paid; the cash question matters
    // only without one.
    auto turno = buscar_turno_aberto(t, computador);
    if (!turno) return std::unexpected(turno.error());
    if (*turno) return (*turno)->id;
    auto dinheiro = um_inteiro(t, "SELECT COALESCE(MAX(dinheiro), 0) FROM vendas_dinheiro WHERE venda_id = ?1", n);
    if (!dinheiro) return std::unexpected(dinheiro.error());
    if (*dinheiro > 0) {
        return recusa(fmt::format("A venda nº {} teve pagamento em dinheiro: cancele num computador com o caixa aberto, "
                                  "para a devolução sair da gaveta.",
                                  n));
    }
    // No shift and no cash to return: the cancellation is recorded without a turno_id.
    return std::nullopt;
}

// Runs after the venda_cancelamentos row is inserted, since the NOT EXISTS below looks at that
// table.
Resultado<void> devolver(const Conexao& t, const dominio::VendaCompleta& venda, std::string_view operador) {
    const std::int64_t n = venda.numero;
    const std::string motivo = fmt::format("Cancelamento da venda nº {}", n);
    for (const auto& item : venda.itens) {
        // Items with variacao_id 0 get no stock movement.
        if (item.variacao_id == 0) continue;
        // The return keeps the type 'venda' and the item's quantity as read; the motivo names the
        // cancellation.
        if (auto r = t.executar("INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario) "
                                "VALUES (?1, 'venda', ?2, ?3, ?4)",
                                item.variacao_id, item.quantidade, motivo, operador);
            !r)
            return r;
    }
    // Nothing spent is lost here: conferir_cancelavel has already refused if any part of these
    // credits was used.
    if (auto r = t.executar("UPDATE cashback_creditos SET restante = 0 WHERE venda_id = ?1", n); !r) return r;
    // The uses are collected first, so the updates run after the read has finished.
    std::vector<std::pair<std::int64_t, std::int64_t>> usos;
    auto r = cada_linha(
        t, "SELECT credito_id, valor FROM cashback_usos WHERE venda_id = ?1",
        [&](LeitorLinha& l) {
            usos.push_back({l.inteiro(), l.inteiro()});  // braces: read left to right
            return l.fim();
        },
        n);
    if (!r) return r;
    // Gives back what this sale spent from earlier credits, capped at the credit's value: with
    // valor 1000, restante 900 and 300 returned, the result is 1000, not 1200.
    for (const auto& [credito, valor] : usos) {
        // A credit whose own sale was cancelled stays at zero.
        if (auto u = t.executar("UPDATE cashback_creditos SET restante = MIN(valor, restante + ?2) WHERE id = ?1 "
                                "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos x "
                                "WHERE x.venda_id = cashback_creditos.venda_id)",
                                credito, valor);
            !u)
            return u;
    }
    return t.executar("UPDATE documentos_fiscais SET situacao = 'cancelada', "
                      "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE venda_id = ?1 AND situacao = 'pendente'",
                      n);
}

}  // namespace

Resultado<dominio::VendaCompleta> cancelar_venda_em(const Conexao& t, const PedidoCancelamento& p) {
    auto lida = ler_venda(t, p.numero);
    if (!lida) return std::unexpected(lida.error());
    if (!*lida) return recusa(fmt::format("Venda nº {} não encontrada.", p.numero));
    dominio::VendaCompleta venda = std::move(**lida);
    // Tested before the other refusals: devolver leaves the sale's credits at zero, which a second
    // attempt would otherwise report as cashback used by the customer.
    if (venda.cancelada) return recusa(fmt::format("A venda nº {} já foi cancelada.", p.numero));
    if (auto ok = conferir_cancelavel(t, p.numero); !ok) return std::unexpected(ok.error());
    auto turno = turno_da_devolucao(t, p.numero, p.computador);
    if (!turno) return std::unexpected(turno.error());
    if (auto r = t.executar("INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador) "
                            "VALUES (?1, ?2, ?3, ?4, ?5)",
                            p.numero, *turno, p.motivo, p.autorizado_por, p.operador);
        !r)
        return std::unexpected(r.error());
    if (auto r = devolver(t, venda, p.operador); !r) return std::unexpected(r.error());
    // The sale was read before the writes, so the flag is set by hand to match the row just
    // inserted.
    venda.cancelada = true;
    return venda;
}

}  // namespace balcora::dados::caixa
