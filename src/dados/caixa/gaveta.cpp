/*
 * Works out how much cash a shift's drawer should hold, and uses that amount both to bound a
 * withdrawal and to close the shift. The two writing functions take the same path: find the
 * computer's open shift, read its cash totals, derive the expected amount, then write. Closing
 * goes on to sum the shift's sales by payment form, with counts, change and crediário receipts. No
 * function here begins or commits, so a failure after a write is undone only if the caller rolls
 * back.
 */
#include "dados/caixa/gaveta.hpp"

#include <string>
#include <utility>
#include <vector>

#include "dados/caixa/linha.hpp"
#include "dados/caixa/turnos.hpp"

namespace balcora::dados::caixa {

namespace {

// A sale's cash counts in the shift that sold it even after a cancellation, and the refund counts
// in the shift that cancelled it. Sold for 100 in shift 1 and cancelled in shift 2: shift 1 keeps
// 100 in sales, shift 2 shows 100 in refunds. Column order must match the reads in
// totais_da_gaveta.
constexpr std::string_view TOTAIS =
    "SELECT t.fundo, "
    "COALESCE((SELECT SUM(d.dinheiro) FROM vendas_dinheiro d WHERE d.turno_id = ?1), 0), "
    "COALESCE((SELECT SUM(m.valor) FROM caixa_movimentos m WHERE m.turno_id = ?1 AND m.tipo = 'suprimento'), 0), "
    "COALESCE((SELECT SUM(m.valor) FROM caixa_movimentos m WHERE m.turno_id = ?1 AND m.tipo = 'sangria'), 0), "
    "COALESCE((SELECT SUM(d.dinheiro) FROM vendas_dinheiro d "
    "JOIN venda_cancelamentos x ON x.venda_id = d.venda_id WHERE x.turno_id = ?1), 0), "
    "COALESCE((SELECT SUM(p.total - p.desconto) FROM crediario_pagamentos p "
    "WHERE p.turno_id = ?1 AND p.forma = 'dinheiro'), 0) "
    "FROM turnos t WHERE t.id = ?1";

// The shift's sales without a cancellation made in this same shift.
#define NAO_CANCELADA_NO_TURNO \
    "NOT EXISTS (SELECT 1 FROM venda_cancelamentos x WHERE x.venda_id = v.id AND x.turno_id = ?1)"

// A sale cancelled in a later shift stays in these sums, so a closed shift's figures do not move
// afterwards.
constexpr std::string_view POR_FORMA =
    "SELECT p.forma, SUM(p.valor) FROM venda_pagamentos p JOIN vendas v ON v.id = p.venda_id "
    "WHERE v.turno_id = ?1 AND " NAO_CANCELADA_NO_TURNO " GROUP BY p.forma";

// The shift test on the cancellation sits in the ON clause; in the WHERE it would drop the sales
// that have none. Sales of 50, 30 and 20 with the 30 cancelled here give 2, 1 and 70. COALESCE
// covers a shift without sales, where SUM is null and the integer read would fail.
constexpr std::string_view CONTAGENS =
    "SELECT COALESCE(SUM(x.venda_id IS NULL), 0), COALESCE(SUM(x.venda_id IS NOT NULL), 0), "
    "COALESCE(SUM(CASE WHEN x.venda_id IS NULL THEN v.total END), 0) "
    "FROM vendas v LEFT JOIN venda_cancelamentos x ON x.venda_id = v.id AND x.turno_id = ?1 WHERE v.turno_id = ?1";

constexpr std::string_view TROCO =
    "SELECT COALESCE(SUM(v.troco), 0) FROM vendas v WHERE v.turno_id = ?1 AND " NAO_CANCELADA_NO_TURNO;

#undef NAO_CANCELADA_NO_TURNO

ErroDados grande_demais(dominio::ErroDinheiro e) { return de_regra(e); }

// The outer result is a failed read, the inner optional a computer with no open shift; the caller
// picks the sentence for the second case.
Resultado<std::int64_t> turno_aberto(const Conexao& c, std::string_view computador, std::string_view sem_turno) {
    auto turno = buscar_turno_aberto(c, computador);
    if (!turno) return std::unexpected(turno.error());
    if (!*turno) return std::unexpected(ErroDados::regra(std::string(sem_turno)));
    return (*turno)->id;
}

// Hands the totals back through `totais` besides answering the expected amount, so fechar_turno
// reports the very figures its expectation came from.
Resultado<dominio::Dinheiro> disponivel(const Conexao& c, std::int64_t turno_id, dominio::TotaisDaGaveta& totais) {
    auto t = totais_da_gaveta(c, turno_id);
    if (!t) return std::unexpected(t.error());
    totais = *t;
    auto esperado = dominio::esperado_na_gaveta(totais);
    if (!esperado) return std::unexpected(grande_demais(esperado.error()));
    return *esperado;
}

}  // namespace

Resultado<dominio::TotaisDaGaveta> totais_da_gaveta(const Conexao& c, std::int64_t turno_id) {
    std::optional<dominio::TotaisDaGaveta> totais;
    auto r = cada_linha(
        c, TOTAIS,
        [&](LeitorLinha& l) {
            // Braced initialisers are evaluated left to right, which ties each field to its column
            // in TOTAIS; reordering one side alone would swap amounts silently, since all six are
            // integers.
            totais = dominio::TotaisDaGaveta{.fundo = l.inteiro(),
                                             .vendas = l.inteiro(),
                                             .suprimentos = l.inteiro(),
                                             .sangrias = l.inteiro(),
                                             .devolucoes = l.inteiro(),
                                             .recebimentos = l.inteiro()};
            return l.fim();
        },
        turno_id);
    if (!r) return std::unexpected(r.error());
    // The sums fall back to zero, but the outer FROM turnos yields no row for an unknown id, and
    // that is what leaves `totais` empty.
    if (!totais) return std::unexpected(ErroDados::consulta("turno inexistente"));
    return *totais;
}

Resultado<void> registrar_movimento(const Conexao& transacao, std::string_view computador,
                                    const dominio::MovimentoCaixa& movimento, std::string_view login) {
    auto turno = turno_aberto(transacao, computador, FRASE_CAIXA_FECHADO);
    if (!turno) return std::unexpected(turno.error());
    dominio::TotaisDaGaveta totais;
    // Computed for a suprimento too, so totals that cannot be read or added up refuse either kind
    // of movement.
    auto na_gaveta = disponivel(transacao, *turno, totais);
    if (!na_gaveta) return std::unexpected(na_gaveta.error());
    if (movimento.tipo == dominio::TipoMovimentoCaixa::sangria) {
        if (auto ok = dominio::conferir_retirada(movimento.valor, *na_gaveta); !ok) {
            return std::unexpected(de_regra(ok.error()));
        }
    }
    return transacao.executar(
        "INSERT INTO caixa_movimentos (turno_id, tipo, valor, motivo, usuario) VALUES (?1, ?2, ?3, ?4, ?5)", *turno,
        dominio::nome_do_movimento(movimento.tipo), movimento.valor, movimento.motivo, login);
}

Resultado<dominio::FechamentoDeCaixa> fechar_turno(const Conexao& transacao, std::string_view computador,
                                                   std::string_view login, dominio::Dinheiro contado) {
    auto turno = turno_aberto(transacao, computador, FRASE_CAIXA_JA_FECHADO);
    if (!turno) return std::unexpected(turno.error());
    dominio::FechamentoDeCaixa f{.turno_id = *turno, .contado = contado};
    // Fills f.dinheiro as a side effect.
    auto esperado = disponivel(transacao, *turno, f.dinheiro);
    if (!esperado) return std::unexpected(esperado.error());
    f.esperado = *esperado;
    // Counted minus expected: 480 counted against 500 expected is -20, a shortage; a surplus is
    // positive.
    auto diferenca = dominio::subtrair(contado, f.esperado);
    if (!diferenca) return std::unexpected(grande_demais(diferenca.error()));
    f.diferenca = *diferenca;

    // The sums below select by shift id, not by open state, so they still work once the shift is
    // closed.
    if (auto r = transacao.executar("UPDATE turnos SET fechado_por = ?2, contado = ?3, esperado = ?4, "
                                    "fechado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1",
                                    *turno, login, contado, f.esperado);
        !r)
        return std::unexpected(r.error());

    std::vector<std::pair<std::string, dominio::Dinheiro>> somas;
    auto formas = cada_linha(
        transacao, POR_FORMA,
        [&](LeitorLinha& l) {
            // Read into a local first: function arguments have no fixed evaluation order, and
            // taking both inside emplace_back could read the amount from the text column.
            std::string forma = l.texto();
            somas.emplace_back(std::move(forma), l.inteiro());
            return l.fim();
        },
        *turno);
    if (!formas) return std::unexpected(formas.error());
    auto contagens = cada_linha(
        transacao, CONTAGENS,
        [&](LeitorLinha& l) {
            f.vendas = l.inteiro();
            f.canceladas = l.inteiro();
            f.total_vendido = l.inteiro();
            return l.fim();
        },
        *turno);
    if (!contagens) return std::unexpected(contagens.error());
    // Receipts in any payment form, unlike the drawer totals, which take just those in cash.
    auto crediario =
        um_inteiro(transacao, "SELECT COALESCE(SUM(total - desconto), 0) FROM crediario_pagamentos WHERE turno_id = ?1",
                   *turno);
    if (!crediario) return std::unexpected(crediario.error());
    f.crediario_recebido = *crediario;
    // Change is stored on the sale, not on its payments, so it is passed to totais_por_forma apart
    // from the sums.
    auto troco = um_inteiro(transacao, TROCO, *turno);
    if (!troco) return std::unexpected(troco.error());
    auto por_forma = dominio::totais_por_forma(somas, *troco);
    if (!por_forma) return std::unexpected(grande_demais(por_forma.error()));
    f.por_forma = std::move(*por_forma);
    return f;
}

}  // namespace balcora::dados::caixa
