#include "dados/estoque/estoque.hpp"

#include <fmt/format.h>

#include "dominio/produto.hpp"

namespace balcora::dados {

namespace {

ErroDados coluna_ilegivel(std::string_view onde) { return ErroDados::consulta(std::string(onde) + ": coluna ilegível"); }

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
const std::string_view DA_LOJA = " WHERE ?1 IS NULL ORDER BY m.id DESC LIMIT ?2";

Resultado<std::int64_t> pecas_em_condicional(const Conexao& c, std::int64_t variacao_id) {
    auto st = c.preparar("SELECT COALESCE((SELECT em_condicional FROM estoque_fora WHERE variacao_id = ?1), 0)");
    if (!st) return std::unexpected(st.error());
    st->com(variacao_id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r || st->tipo(0) != SQLITE_INTEGER) return std::unexpected(coluna_ilegivel("peças em condicional"));
    return st->inteiro(0);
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

Resultado<SaldoDaVariacao> ler_saldo_da_variacao(const Conexao& conexao, std::int64_t variacao_id) {
    auto st = conexao.preparar(
        "SELECT p.descricao, v.tamanho, v.cor, s.saldo\n"
        "         FROM variacoes v\n"
        "         JOIN produtos p ON p.id = v.produto_id\n"
        "         JOIN estoque_saldos s ON s.variacao_id = v.id\n"
        "         WHERE v.id = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(variacao_id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(ErroDados::regra("Uma das variações não foi encontrada. Atualize a tela."));
    if (st->tipo(0) != SQLITE_TEXT || st->tipo(1) != SQLITE_TEXT || st->tipo(2) != SQLITE_TEXT ||
        st->tipo(3) != SQLITE_INTEGER)
        return std::unexpected(coluna_ilegivel("saldo da variação"));
    return SaldoDaVariacao{st->texto(0), st->texto(1), st->texto(2), st->inteiro(3)};
}

Resultado<std::size_t> lancar_estoque(const Conexao& transacao, const dominio::Lancamento& l,
                                      std::string_view usuario) {
    const auto tipo = dominio::tipo_do_lancamento(l.tipo);
    for (const auto& item : l.itens) {
        auto saldo = ler_saldo_da_variacao(transacao, item.variacao_id);
        if (!saldo) return std::unexpected(saldo.error());
        // Quantities are within a million either way, so the negation cannot overflow.
        if (tipo == dominio::TipoMovimento::ajuste && saldo->saldo < -item.quantidade)
            return std::unexpected(ErroDados::regra(
                fmt::format("O ajuste deixaria {} ({}) com estoque negativo: o saldo atual é {}.", saldo->descricao,
                            dominio::rotulo_variacao(saldo->tamanho, saldo->cor), saldo->saldo)));
        if (auto r = registrar_movimento_estoque(transacao, item.variacao_id, tipo, item.quantidade, l.motivo, usuario);
            !r)
            return std::unexpected(r.error());
    }
    return l.itens.size();
}

Resultado<ResultadoInventario> gravar_inventario(const Conexao& transacao, const dominio::Inventario& inv,
                                                 std::string_view nota, std::string_view usuario) {
    ResultadoInventario r{.conferidas = inv.contagens.size()};
    for (const auto& contagem : inv.contagens) {
        auto saldo = ler_saldo_da_variacao(transacao, contagem.variacao_id);
        if (!saldo) return std::unexpected(saldo.error());
        auto fora = pecas_em_condicional(transacao, contagem.variacao_id);
        if (!fora) return std::unexpected(fora.error());
        const __int128 correcao = static_cast<__int128>(contagem.contado) + *fora - saldo->saldo;
        if (correcao == 0) continue;
        // A correction beyond what the journal holds in one movement cannot be written.
        if (correcao > dominio::maximo_pecas_estoque || correcao < -dominio::maximo_pecas_estoque)
            return std::unexpected(ErroDados::consulta("correção de inventário fora do limite do diário"));
        const auto q = static_cast<std::int64_t>(correcao);
        if (auto ok = registrar_movimento_estoque(transacao, contagem.variacao_id, dominio::TipoMovimento::ajuste, q,
                                                  nota, usuario);
            !ok)
            return std::unexpected(ok.error());
        ++r.ajustadas;
        if (q > 0) r.sobras += q;
        else r.faltas -= q;
    }
    return r;
}

Resultado<std::vector<MovimentoHistorico>> historico_estoque(const Conexao& conexao,
                                                             std::optional<std::int64_t> produto_id) {
    auto st = conexao.preparar(std::string(HISTORICO) + std::string(produto_id ? DO_PRODUTO : DA_LOJA));
    if (!st) return std::unexpected(st.error());
    st->com(produto_id, movimentos_no_historico);
    std::vector<MovimentoHistorico> lista;
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) break;
        for (int c : {0, 2, 7})
            if (st->tipo(c) != SQLITE_INTEGER) return std::unexpected(coluna_ilegivel("histórico"));
        for (int c : {1, 3, 4, 5, 6, 9})
            if (st->tipo(c) != SQLITE_TEXT) return std::unexpected(coluna_ilegivel("histórico"));
        if (st->tipo(8) != SQLITE_TEXT && st->tipo(8) != SQLITE_NULL) return std::unexpected(coluna_ilegivel("histórico"));
        lista.push_back(MovimentoHistorico{st->inteiro(0), st->texto(1), st->inteiro(2), st->texto(3), st->texto(4),
                                           st->texto(5), st->texto(6), st->inteiro(7), st->texto_opcional(8),
                                           st->texto(9)});
    }
    return lista;
}

}  // namespace balcora::dados
