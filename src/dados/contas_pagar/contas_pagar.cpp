/*
 * Stores the bills to pay, closes them by payment or cancellation, and produces the list and the
 * totals. A bill is open while paga_em and cancelada_em are both null; the queries derive its
 * state from these two columns and the due date. To pay one, the caller reads it with
 * ler_conta_para_pagar, records a withdrawal through inserir_sangria if the drawer pays, and
 * passes that id to marcar_paga, all in one transaction.
 */
#include "dados/contas_pagar/contas_pagar.hpp"

#include "dados/acesso.hpp"

namespace balcora::dados::contas_pagar {

// Stops at the first failure with the earlier bills already inserted, so the caller must roll back
// on an error. Each id is read right after its own insert because the connection keeps only the
// last one.
Resultado<std::vector<std::int64_t>> inserir_contas(const Conexao& transacao,
                                                    std::span<const dominio::ContaPlanejada> contas,
                                                    std::string_view login) {
    std::vector<std::int64_t> ids;
    for (const auto& conta : contas) {
        if (auto r = transacao.executar(
                "INSERT INTO contas_pagar (descricao, fornecedor, vencimento, valor, criada_por) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                conta.descricao, conta.fornecedor, dominio::escrever_data(conta.vencimento), conta.valor,
                login);
            !r)
            return std::unexpected(r.error());
        ids.push_back(transacao.ultimo_id());
    }
    return ids;
}

Resultado<std::int64_t> inserir_contas_da_nota(const Conexao& transacao, std::int64_t nota_id,
                                               std::span<const dominio::ContaPlanejada> contas,
                                               std::string_view login) {
    std::int64_t lancadas = 0;
    for (const auto& conta : contas) {
        // DO NOTHING yields only to the live-bill index; a CHECK still fails.
        if (auto r = transacao.executar(
                "INSERT INTO contas_pagar (descricao, fornecedor, vencimento, valor, nota_compra_id, "
                "duplicata, "
                "criada_por) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING",
                conta.descricao, conta.fornecedor, dominio::escrever_data(conta.vencimento), conta.valor,
                nota_id, conta.duplicata, login);
            !r)
            return std::unexpected(r.error());
        // Adds 1 for an inserted bill and 0 for a skipped one: three instalments of which one
        // already has a live bill give 2.
        lancadas += transacao.alteradas();
    }
    return lancadas;
}

// A paid or cancelled bill is still returned, with aberta false, so the caller can tell it from an
// id that doesn't exist.
Resultado<std::optional<ContaParaPagar>> ler_conta_para_pagar(const Conexao& c, std::int64_t id) {
    auto linha = TRY((um<std::tuple<std::string, std::int64_t, bool>>(
        c,
        "SELECT descricao, valor, paga_em IS NULL AND cancelada_em IS NULL FROM contas_pagar WHERE id = ?1",
        id)));
    if (!linha) return std::optional<ContaParaPagar>{};
    auto& [descricao, valor, aberta] = *linha;
    return ContaParaPagar{std::move(descricao), valor, aberta};
}

Resultado<std::int64_t> inserir_sangria(const Conexao& transacao, std::int64_t turno_id,
                                        dominio::Dinheiro valor, std::string_view motivo,
                                        std::string_view login) {
    if (auto r = transacao.executar("INSERT INTO caixa_movimentos (turno_id, tipo, valor, motivo, usuario) "
                                    "VALUES (?1, 'sangria', ?2, ?3, ?4)",
                                    turno_id, valor, motivo, login);
        !r)
        return std::unexpected(r.error());
    return transacao.ultimo_id();
}

// Matches by id alone, so the caller must have seen aberta true in the same transaction; a second
// call would overwrite the first payment's time, user and form.
Resultado<void> marcar_paga(const Conexao& transacao, std::int64_t id, std::string_view login,
                            dominio::FormaDaConta forma, std::optional<std::int64_t> sangria_id) {
    return transacao.executar(
        "UPDATE contas_pagar SET paga_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), pago_por = ?2, forma = ?3, "
        "sangria_id = ?4 WHERE id = ?1",
        id, login, dominio::nome_forma(forma), sangria_id);
}

// The open test sits in the UPDATE itself, so no other connection can pay the bill between check
// and write. An unknown id, a paid bill and a cancelled one all give false.
Resultado<bool> cancelar_conta(const Conexao& c, std::int64_t id, std::string_view login,
                               std::string_view motivo) {
    if (auto r = c.executar("UPDATE contas_pagar SET cancelada_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
                            "cancelada_por = ?2, "
                            "motivo = ?3 WHERE id = ?1 AND paga_em IS NULL AND cancelada_em IS NULL",
                            id, login, motivo);
        !r)
        return std::unexpected(r.error());
    return c.alteradas() > 0;
}

// With today the 10th, a bill due on the 9th is overdue, one on the 10th is due today, those from
// the 11th to the 17th fall in the next seven days and the 18th counts nowhere. A CASE without
// ELSE yields NULL, which COUNT and SUM skip. The columns follow the field order of ResumoContas.
Resultado<ResumoContas> resumir_contas(const Conexao& c) {
    auto resumo = TRY(um<ResumoContas>(
        c,
        "WITH d AS (SELECT date('now', 'localtime') AS hoje, date('now', 'localtime', '+7 days') AS limite) "
        "SELECT COUNT(CASE WHEN vencimento < d.hoje THEN 1 END), "
        "       COALESCE(SUM(CASE WHEN vencimento < d.hoje THEN valor END), 0), "
        "       COUNT(CASE WHEN vencimento = d.hoje THEN 1 END), "
        "       COALESCE(SUM(CASE WHEN vencimento = d.hoje THEN valor END), 0), "
        "       COUNT(CASE WHEN vencimento > d.hoje AND vencimento <= d.limite THEN 1 END) "
        "FROM contas_pagar, d WHERE paga_em IS NULL AND cancelada_em IS NULL"));
    return resumo.value_or(ResumoContas{});
}

// The CASE tests closure before dates, so a bill paid late shows as paga, not vencida. The
// due-date sort key is NULL for closed bills, which leaves their order to the closing time. Open
// bills come first, so the limit drops the oldest closed ones before any open one. The LEFT JOIN
// keeps bills that have no invoice.
Resultado<std::vector<ContaAPagar>> listar_contas(const Conexao& c, std::int64_t limite) {
    return todas<ContaAPagar>(
        c,
        "SELECT c.id, c.descricao, c.fornecedor, c.vencimento, c.valor, c.duplicata, n.numero, "
        "  CASE WHEN c.cancelada_em IS NOT NULL THEN 'cancelada' "
        "       WHEN c.paga_em IS NOT NULL THEN 'paga' "
        "       WHEN c.vencimento < date('now', 'localtime') THEN 'vencida' "
        "       WHEN c.vencimento = date('now', 'localtime') THEN 'vence_hoje' "
        "       ELSE 'aberta' END, "
        "  strftime('%d/%m/%Y', c.paga_em, 'localtime'), c.forma "
        "FROM contas_pagar c LEFT JOIN notas_compra n ON n.id = c.nota_compra_id "
        "ORDER BY (c.paga_em IS NULL AND c.cancelada_em IS NULL) DESC, "
        "  CASE WHEN c.paga_em IS NULL AND c.cancelada_em IS NULL THEN c.vencimento END, "
        "  COALESCE(c.paga_em, c.cancelada_em) DESC, c.id DESC "
        "LIMIT ?1",
        limite);
}

Resultado<std::optional<std::string>> ler_xml_da_nota(const Conexao& c, std::int64_t nota_id) {
    return um<std::string>(c, "SELECT xml FROM notas_compra WHERE id = ?1", nota_id);
}

Resultado<std::optional<NotaDasContas>> ler_nota_das_contas(const Conexao& c, std::int64_t nota_id) {
    auto linha = TRY((um<std::tuple<std::int64_t, std::string>>(
        c, "SELECT numero, fornecedor_nome FROM notas_compra WHERE id = ?1", nota_id)));
    if (!linha) return std::optional<NotaDasContas>{};
    return NotaDasContas{std::get<0>(*linha), std::move(std::get<1>(*linha))};
}

}  // namespace balcora::dados::contas_pagar
