/*
 * Reads the records around a sale: goods out on approval, quotes and the cashback rules. The first
 * two follow one pattern, a header query that settles existence and the current situation, then a
 * second query for the lines, both on the caller's connection. Overdue states are worked out
 * against today's local date at each read and are not written back.
 */
#include "dados/caixa/vizinhos.hpp"

#include <limits>

#include "dados/caixa/linha.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados::caixa {

namespace {

// Values outside the inclusive range are replaced by fora, not clamped to the nearest bound. The
// cast runs only for values inside the range, so the bounds passed must fit in T.
template <class T>
T dentro(std::int64_t v, std::int64_t minimo, std::int64_t maximo, T fora) {
    return v < minimo || v > maximo ? fora : static_cast<T>(v);
}

}  // namespace

// The order of the CASE decides: a sale outranks a closing, and a closing outranks the deadline,
// so a returned record never shows as overdue. The comparison is strict, so a deadline of today is
// still 'aberto' and turns 'vencido' tomorrow.
Resultado<std::optional<Condicional>> ler_condicional(const Conexao& c, std::int64_t id) {
    std::optional<Condicional> cond;
    auto r = cada_linha(
        c,
        "SELECT k.id, k.cliente_id, cl.nome, "
        "CASE WHEN k.venda_id IS NOT NULL THEN 'vendido' WHEN k.fechado_em IS NOT NULL THEN 'devolvido' "
        "WHEN k.prazo < date('now', 'localtime') THEN 'vencido' ELSE 'aberto' END "
        "FROM condicionais k JOIN clientes cl ON cl.id = k.cliente_id WHERE k.id = ?1",
        [&](LeitorLinha& l) {
            cond = Condicional{.id = l.inteiro(), .cliente_id = l.inteiro(), .cliente = l.texto(), .situacao = l.texto()};
            return l.fim();
        },
        id);
    if (!r) return std::unexpected(r.error());
    if (!cond) return cond;
    r = cada_linha(
        c,
        "SELECT p.descricao, v.tamanho, v.cor, i.variacao_id, i.quantidade, i.devolvida FROM condicional_itens i "
        "JOIN variacoes v ON v.id = i.variacao_id JOIN produtos p ON p.id = v.produto_id "
        "WHERE i.condicional_id = ?1 ORDER BY i.rowid",
        [&](LeitorLinha& l) {
            LinhaCondicional linha;
            linha.descricao = l.texto();
            // Size and colour go into locals first because the order in which function arguments
            // are evaluated is not fixed, and reading them inside the call could swap them.
            const std::string tamanho = l.texto();
            const std::string cor = l.texto();
            linha.variacao = dominio::rotulo_variacao(tamanho, cor);
            linha.variacao_id = l.inteiro();
            linha.quantidade = l.inteiro();
            linha.devolvida = l.inteiro();
            cond->linhas.push_back(std::move(linha));
            return l.fim();
        },
        id);
    if (!r) return std::unexpected(r.error());
    return cond;
}

// Only a quote stored as 'aberto' can turn 'vencido'; any other stored situation is passed through
// even after its validity date.
Resultado<std::optional<Orcamento>> ler_orcamento(const Conexao& c, std::int64_t id) {
    std::optional<Orcamento> orc;
    auto r = cada_linha(
        c,
        "SELECT id, validade, CASE WHEN situacao = 'aberto' AND validade < date('now', 'localtime') "
        "THEN 'vencido' ELSE situacao END FROM orcamentos WHERE id = ?1",
        [&](LeitorLinha& l) {
            orc = Orcamento{.id = l.inteiro(), .validade = l.texto(), .situacao = l.texto()};
            return l.fim();
        },
        id);
    if (!r) return std::unexpected(r.error());
    if (!orc) return orc;
    r = cada_linha(
        c, "SELECT variacao_id, quantidade, preco_unitario FROM orcamento_itens WHERE orcamento_id = ?1 ORDER BY rowid",
        [&](LeitorLinha& l) {
            orc->linhas.push_back(
                LinhaOrcamento{.variacao_id = l.inteiro(), .quantidade = l.inteiro(), .preco_unitario = l.inteiro()});
            return l.fim();
        },
        id);
    if (!r) return std::unexpected(r.error());
    return orc;
}

// The rules live in the single row with id 1, and its absence is an error rather than a set of
// defaults. Out-of-range values do get replaced: a negative percentage becomes 0, and a validity
// of -5 days becomes 90, while 0 days is in range and kept.
Resultado<RegrasCashback> ler_regras_cashback(const Conexao& c) {
    std::optional<RegrasCashback> regras;
    auto r = cada_linha(c, "SELECT percentual, validade_dias FROM cashback_regras WHERE id = 1", [&](LeitorLinha& l) {
        constexpr std::int64_t u32 = std::numeric_limits<std::uint32_t>::max();
        regras = RegrasCashback{.percentual = dentro<dominio::Taxa>(l.inteiro(), 0, u32, 0),
                                .validade_dias = dentro<std::int64_t>(l.inteiro(), 0, u32, 90)};
        return l.fim();
    });
    if (!r) return std::unexpected(r.error());
    if (!regras) return std::unexpected(ErroDados::consulta("cashback_regras sem linha"));
    return *regras;
}

}  // namespace balcora::dados::caixa
