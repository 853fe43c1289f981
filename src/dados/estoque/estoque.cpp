/*
 * Writes stock movements and reads back balances and history. Entries, adjustments and inventory
 * corrections all end in registrar_movimento_estoque, which inserts into the journal; no balance
 * is updated here, since the database derives it from the journal. Both batch functions read a
 * balance, decide, and append before going to the next line, so they depend on the caller's write
 * transaction to keep the balance steady between the read and the insert, and to undo earlier
 * lines when a later one is refused.
 */
#include "dados/estoque/estoque.hpp"

#include <fmt/format.h>

#include "dados/acesso.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados {

namespace {

// The common head of both history queries; one of the tails below completes it. Its columns follow
// the field order of MovimentoHistorico.
const std::string_view HISTORICO =
    "SELECT m.id, m.quando, p.id AS produto_id, p.descricao AS produto, v.tamanho, v.cor,\n"
    "                    m.tipo, m.quantidade, m.motivo, m.usuario\n"
    "             FROM estoque_movimentos m\n"
    "             JOIN variacoes v ON v.id = m.variacao_id\n"
    "             JOIN produtos p ON p.id = v.produto_id";

// Both tails take the same two parameters: ?1 the product (NULL for the whole
// shop), ?2 the limit.
const std::string_view DO_PRODUTO =
    " WHERE m.variacao_id IN (SELECT id FROM variacoes WHERE produto_id = ?1)\n"
    "                 ORDER BY m.id DESC LIMIT ?2";
// The test on ?1 is true for every row when no product is given. It is there so that this tail
// also uses the first parameter and both can be bound alike.
const std::string_view DA_LOJA = " WHERE ?1 IS NULL ORDER BY m.id DESC LIMIT ?2";

// Pieces of the variation out on consignment, zero when estoque_fora has no row for it.
Resultado<std::int64_t> pecas_em_condicional(const Conexao& c, std::int64_t variacao_id) {
    auto n = TRY(um<std::int64_t>(
        c, "SELECT COALESCE((SELECT em_condicional FROM estoque_fora WHERE variacao_id = ?1), 0)", variacao_id));
    return n.value_or(0);
}

}  // namespace

Resultado<void> registrar_movimento_estoque(const Conexao& transacao, std::int64_t variacao_id,
                                            dominio::TipoMovimento tipo, std::int64_t quantidade,
                                            std::string_view motivo, std::string_view usuario) {
    std::optional<std::string_view> nota;
    if (!motivo.empty()) nota = motivo;
    return transacao.executar(
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario)\n"
        "         VALUES (?1, ?2, ?3, ?4, ?5)",
        variacao_id, dominio::nome(tipo), quantidade, nota, usuario);
}

// The joins are inner ones, so a variation without a row in estoque_saldos is refused just like
// one that does not exist.
Resultado<SaldoDaVariacao> ler_saldo_da_variacao(const Conexao& conexao, std::int64_t variacao_id) {
    auto linha = TRY(um<std::tuple<std::string, std::string, std::string, std::int64_t>>(
        conexao,
        "SELECT p.descricao, v.tamanho, v.cor, s.saldo\n"
        "         FROM variacoes v\n"
        "         JOIN produtos p ON p.id = v.produto_id\n"
        "         JOIN estoque_saldos s ON s.variacao_id = v.id\n"
        "         WHERE v.id = ?1",
        variacao_id));
    if (!linha) return std::unexpected(ErroDados::regra("Uma das variações não foi encontrada. Atualize a tela."));
    auto& [descricao, tamanho, cor, saldo] = *linha;
    return SaldoDaVariacao{std::move(descricao), std::move(tamanho), std::move(cor), saldo};
}

Resultado<std::size_t> lancar_estoque(const Conexao& transacao, const dominio::Lancamento& l,
                                      std::string_view usuario) {
    const auto tipo = dominio::tipo_do_lancamento(l.tipo);
    for (const auto& item : l.itens) {
        // Read anew for each line so that repeated variations add up: with a balance of 5 and two
        // adjustments of -3, the first leaves 2 and the second is refused because 2 < 3.
        const auto saldo = TRY(ler_saldo_da_variacao(transacao, item.variacao_id));
        // Quantities are within a million either way, so the negation cannot overflow.
        if (tipo == dominio::TipoMovimento::ajuste && saldo.saldo < -item.quantidade)
            return std::unexpected(ErroDados::regra(
                fmt::format("O ajuste deixaria {} ({}) com estoque negativo: o saldo atual é {}.", saldo.descricao,
                            dominio::rotulo_variacao(saldo.tamanho, saldo.cor), saldo.saldo)));
        TRY(registrar_movimento_estoque(transacao, item.variacao_id, tipo, item.quantidade, l.motivo, usuario));
    }
    return l.itens.size();
}

Resultado<ResultadoInventario> gravar_inventario(const Conexao& transacao, const dominio::Inventario& inv,
                                                 std::string_view nota, std::string_view usuario) {
    ResultadoInventario r{.conferidas = inv.contagens.size()};
    for (const auto& contagem : inv.contagens) {
        const auto saldo = TRY(ler_saldo_da_variacao(transacao, contagem.variacao_id));
        const auto fora = TRY(pecas_em_condicional(transacao, contagem.variacao_id));
        // Pieces out on consignment still belong to the balance. With 7 counted, 2 out and a
        // balance of 10, the correction is 7 + 2 - 10 = -1. The 128-bit type keeps the sum from
        // overflowing before the range is tested.
        const __int128 correcao = static_cast<__int128>(contagem.contado) + fora - saldo.saldo;
        // A matching variation gets no movement, yet it stays included in conferidas, which was
        // set from the number of counts.
        if (correcao == 0) continue;
        // A correction beyond what the journal holds in one movement cannot be written.
        if (correcao > dominio::maximo_pecas_estoque || correcao < -dominio::maximo_pecas_estoque)
            return std::unexpected(ErroDados::consulta("correção de inventário fora do limite do diário"));
        // The narrowing loses nothing, as the range was tested just above.
        const auto q = static_cast<std::int64_t>(correcao);
        TRY(registrar_movimento_estoque(transacao, contagem.variacao_id, dominio::TipoMovimento::ajuste, q, nota,
                                        usuario));
        ++r.ajustadas;
        // Both totals are kept positive: a correction of -1 adds 1 to faltas.
        if (q > 0) r.sobras += q;
        else r.faltas -= q;
    }
    return r;
}

Resultado<std::vector<MovimentoHistorico>> historico_estoque(const Conexao& conexao,
                                                             std::optional<std::int64_t> produto_id) {
    // Without a product the empty optional is bound as NULL, which is what the shop-wide tail
    // expects.
    return todas<MovimentoHistorico>(conexao, std::string(HISTORICO) + std::string(produto_id ? DO_PRODUTO : DA_LOJA),
                                     produto_id, movimentos_no_historico);
}

}  // namespace balcora::dados
