/*
 * Keeps the cashback rule in a single row and works out from `cashback_creditos` what customers
 * can still spend. Both balance queries count a credit while something is left of it and its
 * expiry day has not passed, so a change to that test belongs in both. The day comes from the
 * caller in ler_saldo_cashback and from the database's local clock in the birthday list.
 */
#include "dados/moda/cashback.hpp"

#include <limits>
#include <tuple>

#include "dados/acesso.hpp"

namespace balcora::dados::cashback {

Resultado<dominio::RegrasCashback> ler_regras_cashback(const Conexao& c) {
    const auto linha = TRY(um<std::tuple<std::int64_t, std::int64_t>>(
        c, "SELECT percentual, validade_dias FROM cashback_regras WHERE id = 1"));
    // The rule's row must already exist: writing it is an UPDATE that never creates one.
    if (!linha) return std::unexpected(ErroDados::consulta("cashback_regras sem linha"));
    constexpr std::int64_t u32 = std::numeric_limits<std::uint32_t>::max();
    auto [percentual, validade] = *linha;
    dominio::RegrasCashback r;
    // Each field is checked by itself before narrowing: a validity of -1 reads as 90 and leaves
    // the percentage as stored.
    r.percentual = percentual < 0 || percentual > u32 ? 0 : static_cast<std::uint32_t>(percentual);
    r.validade_dias = validade < 0 || validade > u32 ? 90 : static_cast<std::uint32_t>(validade);
    return r;
}

Resultado<void> gravar_regras_cashback(const Conexao& c, const dominio::RegrasCashback& regras) {
    return c.executar("UPDATE cashback_regras SET percentual = ?1, validade_dias = ?2 WHERE id = 1",
                      static_cast<std::int64_t>(regras.percentual),
                      static_cast<std::int64_t>(regras.validade_dias));
}

Resultado<SaldoCashback> ler_saldo_cashback(const Conexao& c, std::int64_t cliente_id,
                                            const dominio::Data& hoje) {
    // An aggregate without GROUP BY yields a row even when no credit matches: the sum is then 0
    // and MIN is null, which leaves proximo_vencimento empty.
    const auto linha =
        TRY(um<SaldoCashback>(c,
                              "SELECT COALESCE(SUM(restante), 0), MIN(vence_em) FROM cashback_creditos "
                              "WHERE cliente_id = ?1 AND restante > 0 AND vence_em >= ?2",
                              cliente_id, dominio::escrever_data(hoje)));
    return linha.value_or(SaldoCashback{});
}

Resultado<std::vector<Aniversariante>> listar_aniversariantes(const Conexao& c, std::int64_t mes) {
    // The age is a difference of years: born in December 1990, a customer shows 35 throughout
    // 2025. The balance is a subquery, so customers without credits stay in the list with 0.
    return todas<Aniversariante>(
        c,
        "SELECT c.id, c.nome, COALESCE(c.telefone, ''), CAST(strftime('%d', c.nascimento) AS INTEGER) AS "
        "dia, "
        "CAST(strftime('%Y', 'now', 'localtime') AS INTEGER) - CAST(strftime('%Y', c.nascimento) AS "
        "INTEGER), "
        "(SELECT COALESCE(SUM(k.restante), 0) FROM cashback_creditos k WHERE k.cliente_id = c.id "
        " AND k.restante > 0 AND k.vence_em >= date('now', 'localtime')) "
        "FROM clientes c WHERE c.ativo = 1 AND c.removido_em IS NULL AND c.nascimento IS NOT NULL "
        "AND CAST(strftime('%m', c.nascimento) AS INTEGER) = ?1 ORDER BY dia, c.nome",
        mes);
}

}  // namespace balcora::dados::cashback
