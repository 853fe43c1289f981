/*
 * Reads a sale for an exchange, records the exchange, and looks up and uses the voucher it
 * produces. ler_venda_para_troca gives a snapshot of the sale; registrar_troca takes that snapshot
 * with the requested items, but reads again from the database what may have changed since. It then
 * values the items, reverses commission, creates the voucher and writes the exchange with its
 * items and stock movements. Its inserts depend on each other and it begins no transaction itself,
 * so the caller must supply one. The voucher functions work from the code typed later at a sale.
 */
#include "dados/trocas/trocas.hpp"

#include <fmt/format.h>

#include "dados/acesso.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/estoque/estoque.hpp"
#include "dominio/calendario.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::trocas {

namespace {

using dominio::Dinheiro;
using dominio::ErroTroca;

struct Cabecalho {
    std::string data{};
    std::string data_hora{};
    std::optional<std::string> cliente{};
    std::optional<std::string> vendedor{};
    bool cancelada = false;
    Dinheiro subtotal = 0;
    Dinheiro total = 0;
};
// The names given here match the column aliases selected in ler_venda_para_troca.
auto descrever(dominio::registro::De<Cabecalho>) {
    namespace r = dominio::registro;
    return r::livre("Cabecalho", r::campo("data", &Cabecalho::data), r::campo("data_hora", &Cabecalho::data_hora),
                    r::campo("cliente", &Cabecalho::cliente), r::campo("vendedor", &Cabecalho::vendedor),
                    r::campo("cancelada", &Cabecalho::cancelada), r::campo("subtotal", &Cabecalho::subtotal),
                    r::campo("total", &Cabecalho::total));
}

ErroDados recusa(const ErroTroca& e) { return ErroDados::regra(dominio::mensagem(e)); }

// For counts and sums: a query without a row, or with no value, counts as 0.
Resultado<std::int64_t> contar(const Conexao& c, std::string_view sql, std::int64_t a) {
    return TRY(um<std::int64_t>(c, sql, a)).value_or(0);
}

}  // namespace

Resultado<std::optional<VendaParaTroca>> ler_venda_para_troca(const Conexao& c, std::int64_t numero) {
    auto cab = TRY(um<Cabecalho>(
        c,
        "SELECT date(v.criada_em, 'localtime') AS data, strftime('%d/%m/%Y %H:%M', v.criada_em, 'localtime') AS data_hora, "
        "(SELECT nome FROM clientes k WHERE k.id = v.cliente_id) AS cliente, "
        "(SELECT nome FROM vendedores d WHERE d.id = v.vendedor_id) AS vendedor, "
        "EXISTS (SELECT 1 FROM venda_cancelamentos x WHERE x.venda_id = v.id) AS cancelada, v.subtotal, v.total "
        "FROM vendas v WHERE v.id = ?1",
        numero));
    // An unknown sale number is an empty result, not an error.
    if (!cab) return std::optional<VendaParaTroca>{};
    // `trocado` adds up the pieces of each item over all earlier exchanges of this sale, and is 0
    // when there are none. garantia_ate is selected as NULL and filled in below.
    auto itens = TRY(todas<ItemParaTroca>(
        c,
        "SELECT i.numero AS item, i.variacao_id, i.descricao, i.variacao, i.codigo, i.quantidade, "
        "COALESCE((SELECT SUM(ti.quantidade) FROM troca_itens ti JOIN trocas t ON t.id = ti.troca_id "
        "WHERE t.venda_id = i.venda_id AND ti.item_numero = i.numero), 0) AS trocado, "
        "i.preco_unitario, i.garantia_meses, NULL AS garantia_ate FROM venda_itens i WHERE i.venda_id = ?1 "
        "ORDER BY i.numero",
        numero));
    const auto hoje = TRY(caixa::ler_data_de_hoje(c));
    const auto data = dominio::data_de_texto(cab->data);
    // The length test demands the full ten characters of YYYY-MM-DD in addition to a successful
    // parse.
    if (!data || cab->data.size() != 10) return std::unexpected(ErroDados::regra("Data da venda inválida."));
    for (auto& item : itens) {
        if (item.garantia_meses) {
            // The stored number is 64 bits wide; limiting it to 1200 months either way, a hundred
            // years, makes the narrowing exact and bounds the date arithmetic. An item without
            // garantia_meses keeps an empty garantia_ate.
            const auto meses = static_cast<std::int32_t>(std::clamp<std::int64_t>(*item.garantia_meses, -1200, 1200));
            item.garantia_ate = dominio::escrever_data(dominio::somar_meses(*data, meses));
        }
    }
    // `dias` is the difference of two day numbers: a sale on day 19000 seen on day 19007 gives 7.
    // It uses the parsed date, so moving the text out of `cab` does not affect it.
    return VendaParaTroca{.numero = numero,
                          .data = std::move(cab->data),
                          .data_hora = std::move(cab->data_hora),
                          .dias = dominio::dias_desde_1970(hoje) - dominio::dias_desde_1970(*data),
                          .cliente = std::move(cab->cliente),
                          .vendedor = std::move(cab->vendedor),
                          .cancelada = cab->cancelada,
                          .subtotal = cab->subtotal,
                          .total = cab->total,
                          .itens = std::move(itens)};
}

Resultado<TrocaGravada> registrar_troca(const Conexao& t, const VendaParaTroca& venda,
                                        const dominio::PedidoTroca& pedido, std::string_view computador,
                                        std::string_view login, const std::optional<std::string>& autorizado_por,
                                        const GeradorDeVale& gerar) {
    // Asked again here instead of relying on venda.cancelada, because the sale may have been
    // cancelled after the snapshot was read.
    if (TRY(um<std::int64_t>(t, "SELECT venda_id FROM venda_cancelamentos WHERE venda_id = ?1", venda.numero)))
        return std::unexpected(recusa(ErroTroca::venda_cancelada(venda.numero)));

    TrocaGravada g;
    Dinheiro bruto = 0;
    std::vector<const ItemParaTroca*> linhas;
    for (const auto& pedida : pedido.itens) {
        auto it = std::find_if(venda.itens.begin(), venda.itens.end(),
                               [&](const ItemParaTroca& i) { return i.item == pedida.item; });
        if (it == venda.itens.end()) return std::unexpected(recusa(ErroTroca::item_inexistente(pedida.item)));
        // The exchanged quantity is also read afresh rather than taken from it->trocado, so
        // exchanges stored since the snapshot count.
        const auto trocado = TRY(um<std::int64_t>(
            t,
            "SELECT COALESCE(SUM(ti.quantidade), 0) FROM troca_itens ti JOIN trocas t ON t.id = ti.troca_id "
            "WHERE t.venda_id = ?1 AND ti.item_numero = ?2",
            venda.numero, pedida.item)).value_or(0);
        const std::int64_t disponivel = it->quantidade - trocado;
        // With 3 sold and 1 already exchanged, 2 are available and a request for 3 is refused with
        // 2 in the message. The max keeps a negative figure out of that message.
        if (disponivel < pedida.quantidade)
            return std::unexpected(recusa(ErroTroca::acima_do_trocavel(
                std::max<std::int64_t>(disponivel, 0), fmt::format("{} ({})", it->descricao, it->variacao))));
        // Both the product and the running sum can fail, and either failure ends the exchange
        // before anything is written.
        auto parte = dominio::multiplicar(it->preco_unitario, pedida.quantidade);
        if (parte) parte = dominio::somar(bruto, *parte);
        if (!parte) return std::unexpected(recusa(ErroTroca::de(parte.error())));
        bruto = *parte;
        g.pecas += pedida.quantidade;
        // Filled in step with pedido.itens, so linhas[i] is the sold line of request i in the
        // writing loop below. The pointers refer to venda.itens and hold only while `venda` does.
        linhas.push_back(&*it);
    }

    const auto devolvido = TRY(contar(t, "SELECT COALESCE(SUM(valor), 0) FROM trocas WHERE venda_id = ?1", venda.numero));
    // The gross value alone does not decide the credit: the sale's subtotal and total and the
    // amount earlier exchanges returned go into it as well.
    auto valor = dominio::valor_da_troca(bruto, venda.subtotal, venda.total, devolvido);
    if (!valor) return std::unexpected(recusa(valor.error()));
    // Stops here so that no voucher without value is created.
    if (*valor <= 0) return std::unexpected(ErroDados::regra("O valor da troca ficou zerado. Confira as peças."));
    g.valor = *valor;

    auto comissao = TRY(um<std::tuple<std::optional<std::int64_t>, std::int64_t, std::int64_t>>(
        t, "SELECT vendedor_id, comissao_taxa, comissao FROM vendas WHERE id = ?1", venda.numero));
    if (!comissao) return std::unexpected(ErroDados::consulta("venda sumiu durante a troca"));
    const auto [vendedor_id, taxa, comissao_venda] = *comissao;
    const auto estornada = TRY(
        contar(t, "SELECT COALESCE(SUM(comissao_estornada), 0) FROM trocas WHERE venda_id = ?1", venda.numero));
    // A sale without a seller has no commission to reverse. Otherwise the amount already reversed
    // by earlier exchanges is passed along, and the rate is limited to 0 to 3000 before being
    // narrowed to Taxa.
    if (vendedor_id) {
        auto estorno = dominio::comissao_a_estornar(g.valor, static_cast<dominio::Taxa>(std::clamp<std::int64_t>(taxa, 0, 3000)),
                                                    comissao_venda, estornada);
        if (!estorno) return std::unexpected(recusa(estorno.error()));
        g.comissao_estornada = *estorno;
    }

    // Each round asks `gerar` for a new code and keeps it only if no voucher has it. When the
    // first is taken, g.vale stays empty and the loop tries again, up to tentativas_codigo_vale
    // times. Up to this point the function has only read.
    for (int tentativa = 0; tentativa < tentativas_codigo_vale && g.vale.empty(); ++tentativa) {
        auto codigo = dominio::codigo_vale(gerar());
        if (!TRY(um<bool>(t, "SELECT EXISTS (SELECT 1 FROM vales_troca WHERE codigo = ?1)", codigo)).value_or(false))
            g.vale = std::move(codigo);
    }
    if (g.vale.empty())
        return std::unexpected(ErroDados::regra("Não foi possível gerar o código do vale. Tente de novo."));
    TRY(t.executar("INSERT INTO vales_troca (codigo, valor) VALUES (?1, ?2)", g.vale, g.valor));
    // Must be read before the next insert, which would replace the connection's last row id with
    // its own.
    const std::int64_t vale_id = t.ultimo_id();

    // An open shift is optional: without one for this computer, the exchange is stored with a NULL
    // turno_id.
    const auto turno = TRY(caixa::buscar_turno_aberto(t, computador));
    // Defective pieces do not return to stock. The flag is stored with the exchange and also
    // decides whether the loop below records movements.
    g.volta_estoque = pedido.motivo != dominio::MotivoTroca::defeito;
    TRY(t.executar(
        "INSERT INTO trocas (venda_id, turno_id, operador, motivo, observacao, volta_estoque, valor, vendedor_id, "
        "comissao_estornada, vale_id, autorizado_por) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        venda.numero, turno ? std::optional<std::int64_t>(turno->id) : std::nullopt, login,
        dominio::nome_motivo(pedido.motivo), pedido.observacao, g.volta_estoque, g.valor, vendedor_id,
        g.comissao_estornada, vale_id, autorizado_por));
    g.troca = t.ultimo_id();

    const auto nota = fmt::format("Troca da venda nº {} ({})", venda.numero, dominio::rotulo_motivo(pedido.motivo));
    // The items come after the exchange because each row carries g.troca, the id just obtained.
    for (std::size_t i = 0; i < pedido.itens.size(); ++i) {
        const auto& pedida = pedido.itens[i];
        TRY(t.executar("INSERT INTO troca_itens (troca_id, item_numero, variacao_id, quantidade) VALUES (?1, ?2, ?3, ?4)",
                       g.troca, pedida.item, linhas[i]->variacao_id, pedida.quantidade));
        if (g.volta_estoque)
            TRY(registrar_movimento_estoque(t, linhas[i]->variacao_id, dominio::TipoMovimento::troca,
                                            pedida.quantidade, nota, login));
    }
    g.data_hora = TRY(caixa::ler_data_hora_local(t));
    return g;
}

// Searches for the code exactly as given, without the normalisation that buscar_vale_para_uso
// applies. An unknown code gives an empty result.
Resultado<std::optional<SaldoVale>> consultar_vale(const Conexao& c, std::string_view codigo) {
    return um<SaldoVale>(c,
                         "SELECT s.codigo, s.valor, s.saldo, strftime('%d/%m/%Y', v.criado_em, 'localtime') AS criado_em "
                         "FROM vales_saldo s JOIN vales_troca v ON v.id = s.vale_id WHERE s.codigo = ?1",
                         codigo);
}

Resultado<std::optional<ValeParaUso>> buscar_vale_para_uso(const Conexao& c, std::string_view codigo_digitado) {
    const auto codigo = dominio::normalizar_codigo_vale(codigo_digitado);
    // A code that cannot be normalised is an error, whereas a well-formed code that matches no
    // voucher is an empty result, so the caller can tell the two apart.
    if (!codigo) return std::unexpected(recusa(ErroTroca{ErroTroca::Tipo::vale_invalido}));
    auto linha = TRY(um<std::tuple<std::int64_t, std::int64_t>>(
        c, "SELECT vale_id, saldo FROM vales_saldo WHERE codigo = ?1", *codigo));
    if (!linha) return std::optional<ValeParaUso>{};
    return ValeParaUso{std::get<0>(*linha), std::get<1>(*linha)};
}

// Records the use without comparing `valor` with the balance; buscar_vale_para_uso supplies the id
// and the balance for that comparison. The sale must already have its id.
Resultado<void> registrar_uso_vale(const Conexao& t, std::int64_t vale_id, std::int64_t venda_id,
                                   dominio::Dinheiro valor) {
    return t.executar("INSERT INTO vale_usos (vale_id, venda_id, valor) VALUES (?1, ?2, ?3)", vale_id, venda_id, valor);
}

}  // namespace balcora::dados::trocas
