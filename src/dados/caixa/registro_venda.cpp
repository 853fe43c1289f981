/*
 * Turns a sale request into stored rows: one sale row whose id is the sale number, plus its lines,
 * payments, stock movements, instalments, voucher use and cashback. A request whose key was
 * already used is answered with the earlier sale. Otherwise the shift, seller, condicional, quote,
 * prices, discount, customer, credit and voucher are checked in that order, and the sale row
 * follows because the other rows refer to its id. Some refusals come after writes, so the steps
 * must share one transaction that is rolled back on error. The answer is read back from the store
 * at the end.
 */
#include "dados/caixa/registro_venda.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "dados/acesso.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/linha.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/caixa/vendas.hpp"
#include "dados/caixa/vizinhos.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/caixa/preco.hpp"
#include "dominio/caixa/regras_venda.hpp"
#include "dominio/crediario.hpp"

namespace balcora::dados::caixa {

namespace {

using dominio::Dinheiro;
using dominio::FormaPagamento;
using dominio::PedidoVenda;

// Returns the std::unexpected itself, so one call serves functions with different Resultado types.
std::unexpected<ErroDados> recusa(std::string frase) { return std::unexpected(ErroDados::regra(std::move(frase))); }

// Answers the first payment in that form; later ones of the same form are not added. Empty means
// the form was not used, which callers treat differently from an amount of zero.
std::optional<Dinheiro> pago_com(const PedidoVenda& p, FormaPagamento forma) {
    for (const auto& pg : p.pagamentos) {
        if (pg.forma == forma) return pg.valor;
    }
    return std::nullopt;
}

// Marks as returned every lent piece the customer did not buy.
Resultado<void> acertar_condicional(const Conexao& t, const PedidoVenda& p) {
    // The caller must have checked that condicional_id is set. This runs before the sale row
    // exists, so it updates just the lent lines; closing the condicional with the sale number is
    // left to registrar_venda_em.
    const std::int64_t id = *p.condicional_id;
    auto lido = ler_condicional(t, id);
    if (!lido) return std::unexpected(lido.error());
    if (!*lido) return recusa(fmt::format("Condicional nº {} não encontrado.", id));
    const Condicional& cond = **lido;
    // An overdue condicional can still be settled, whereas an overdue quote is refused.
    if (cond.situacao != "aberto" && cond.situacao != "vencido") {
        return recusa(fmt::format("O condicional nº {} já foi acertado.", id));
    }
    // Without this, an empty list would pass the checks below and mark the whole condicional as
    // returned under a sale that has none of its pieces.
    if (p.itens.empty()) {
        return recusa("O acerto precisa ter ao menos uma peça do condicional. Se voltou tudo, use \"Voltou tudo\".");
    }
    // The request's customer is optional, and an empty one differs from a customer id, so a sale
    // without a customer is refused here as well.
    if (p.cliente_id != cond.cliente_id) {
        return recusa(fmt::format("A venda do condicional nº {} precisa ser no nome de {}.", id, cond.cliente));
    }
    for (const auto& item : p.itens) {
        auto linha = std::ranges::find(cond.linhas, item.variacao_id, &LinhaCondicional::variacao_id);
        if (linha == cond.linhas.end()) {
            return recusa("Esta venda é o acerto do condicional: só entram as peças que ficaram com o cliente.");
        }
        // Pieces already returned cannot be bought: 5 lent with 1 returned leaves at most 4.
        const std::int64_t com_cliente = linha->quantidade - linha->devolvida;
        if (item.quantidade > com_cliente) {
            return recusa(fmt::format("{} ({}): o cliente está com {} peça(s) deste condicional.", linha->descricao,
                                      linha->variacao, com_cliente));
        }
    }
    // Walks the lent lines rather than the request, so a line the customer did not buy gets
    // `vendida` 0 and becomes fully returned.
    for (const auto& linha : cond.linhas) {
        auto item = std::ranges::find(p.itens, linha.variacao_id, &dominio::ItemPedido::variacao_id);
        const std::int64_t vendida = item == p.itens.end() ? 0 : item->quantidade;
        // Sets the final count instead of adding to it. With 5 lent, 1 returned earlier and 2 sold
        // now, `devolvida` becomes 3, which includes the earlier one.
        if (auto r = t.executar("UPDATE condicional_itens SET devolvida = quantidade - ?3 "
                                "WHERE condicional_id = ?1 AND variacao_id = ?2",
                                id, linha.variacao_id, vendida);
            !r)
            return r;
    }
    return {};
}

// The quote's prices apply only when the request holds every quoted line with its exact quantity.
Resultado<std::unordered_map<std::int64_t, Dinheiro>> precos_do_orcamento(const Conexao& t, const PedidoVenda& p) {
    std::unordered_map<std::int64_t, Dinheiro> mapa;
    // An empty map means that no price was promised, so pricing goes by the day's rules.
    if (!p.orcamento_id) return mapa;
    const std::int64_t id = *p.orcamento_id;
    auto lido = ler_orcamento(t, id);
    if (!lido) return std::unexpected(lido.error());
    if (!*lido) return recusa(fmt::format("Orçamento nº {} não encontrado.", id));
    const Orcamento& orc = **lido;
    // Tested ahead of the general refusal so the message can give the expiry date; a date that
    // does not parse is shown as stored.
    if (orc.situacao == "vencido") {
        auto validade = dominio::data_de_texto(orc.validade);
        const std::string dia = validade ? fmt::format("{:02}/{:02}/{:04}", validade->dia, validade->mes, validade->ano)
                                         : orc.validade;
        return recusa(fmt::format("O orçamento nº {} venceu em {}: venda pelo preço do dia, sem o orçamento.", id, dia));
    }
    if (orc.situacao != "aberto") return recusa(fmt::format("O orçamento nº {} já foi vendido ou cancelado.", id));
    // Quantities are added up by variation first, so two request lines of 1 and 2 satisfy a quoted
    // 3.
    std::unordered_map<std::int64_t, std::int64_t> pedidas;
    for (const auto& i : p.itens) pedidas[i.variacao_id] += i.quantidade;
    // Goes over the quote's lines only: extra pieces in the request do not break the match, and
    // they get no entry in the map.
    const bool confere = std::ranges::all_of(orc.linhas, [&](const LinhaOrcamento& l) {
        auto it = pedidas.find(l.variacao_id);
        return it != pedidas.end() && it->second == l.quantidade;
    });
    // A mismatch is not a refusal. The sale goes on without quoted prices, and registrar_venda_em
    // still marks the quote as sold.
    if (!confere) return mapa;
    for (const auto& l : orc.linhas) mapa[l.variacao_id] = l.preco_unitario;
    return mapa;
}

// The defaults grant nothing: inactive and with no credit.
struct Cliente {
    bool ativo = false;
    Dinheiro limite = 0;
};

// Checks the crediário part of the payment and splits it into instalments, writing nothing.
// `juros_mora` is an output set only on success; without a crediário payment it keeps the caller's
// value and the list is empty.
Resultado<std::vector<dominio::ParcelaPrevista>> parcelas_do_crediario(const Conexao& t, const PedidoVenda& p,
                                                                       const std::optional<Cliente>& cliente,
                                                                       const dominio::Data& hoje,
                                                                       dominio::Taxa& juros_mora) {
    auto valor = pago_com(p, FormaPagamento::crediario);
    if (!valor) return std::vector<dominio::ParcelaPrevista>{};
    // `cliente` is filled only from a row found by p.cliente_id, so passing this test also makes
    // the dereference of p.cliente_id below valid.
    if (!cliente || !p.parcelas) return recusa("Escolha o cliente e o número de parcelas do crediário.");
    auto regras = crediario::ler_regras_crediario(t);
    if (!regras) return std::unexpected(regras.error());
    auto divida = crediario::ler_divida_do_cliente(t, *p.cliente_id, hoje);
    if (!divida) return std::unexpected(divida.error());
    using E = dominio::ErroCliente;
    if (!cliente->ativo) return std::unexpected(de_regra(E{E::Tipo::desativado}));
    // The tolerance itself still passes: with 5 days allowed, a debt 5 days late is accepted and
    // one 6 days late is refused.
    if (divida->dias_atraso > regras->tolerancia_dias) {
        return std::unexpected(de_regra(E::vencida_ha(divida->dias_atraso)));
    }
    // Compared with the crediário amount, not the sale's total, so what is paid in other forms
    // uses no credit. An amount equal to the available credit is accepted.
    const Dinheiro disponivel = dominio::credito_disponivel(cliente->limite, divida->em_aberto);
    if (*valor > disponivel) return std::unexpected(de_regra(E::sem_limite(disponivel, *valor)));
    auto parcelas = dominio::calcular_parcelas(*valor, *p.parcelas, hoje, regras->parcelas_max);
    if (!parcelas) return std::unexpected(de_regra(parcelas.error()));
    // Handed out so that the rate in force today is stored with each instalment.
    juros_mora = regras->juros_mora;
    return std::move(*parcelas);
}

struct UsoDoVale {
    std::int64_t vale_id = 0;
    Dinheiro valor = 0;
};

// Checks the voucher without spending it: the use row needs the sale number, so registrar_venda_em
// inserts it later.
Resultado<std::optional<UsoDoVale>> uso_do_vale(const Conexao& t, const PedidoVenda& p) {
    auto valor = pago_com(p, FormaPagamento::vale_troca);
    // This is a success holding no use, not an error.
    if (!valor) return std::nullopt;
    if (!p.vale_troca) return recusa("Digite o código do vale-troca (VT + 8 letras e números).");
    std::optional<std::pair<std::int64_t, Dinheiro>> vale;
    auto r = cada_linha(
        t, "SELECT vale_id, saldo FROM vales_saldo WHERE codigo = ?1",
        [&](LeitorLinha& l) {
            vale = std::pair{l.inteiro(), l.inteiro()};  // braces: read left to right
            return l.fim();
        },
        *p.vale_troca);
    if (!r) return std::unexpected(r.error());
    if (!vale) return recusa(fmt::format("Vale-troca {} não encontrado.", *p.vale_troca));
    // Spending the exact balance is allowed.
    if (vale->second < *valor) {
        return recusa(fmt::format("O vale-troca {} tem saldo de {}.", *p.vale_troca, dominio::texto_dinheiro(vale->second)));
    }
    return UsoDoVale{vale->first, *valor};
}

// Spends from the usable credits, nearest expiry first, then grants what the sale earns.
Resultado<void> movimentar_cashback(const Conexao& t, const PedidoVenda& p, const Cliente& cliente,
                                    std::int64_t numero, Dinheiro troco, const dominio::Data& hoje) {
    // Spending comes before granting, so the cashback this sale earns cannot help to pay for it.
    if (auto gastar = pago_com(p, FormaPagamento::cashback)) {
        if (!cliente.ativo) return recusa("Este cliente está desativado: o cashback dele não pode ser usado.");
        std::vector<std::pair<std::int64_t, Dinheiro>> creditos;
        // Wider than Dinheiro so that adding up many credits cannot overflow. The cast back in the
        // refusal fits, because there the sum is below a Dinheiro amount.
        __int128 saldo = 0;
        // A credit that expires today is still usable. The id breaks ties between equal dates,
        // which keeps the spending order fixed.
        auto r = cada_linha(
            t,
            "SELECT id, restante FROM cashback_creditos "
            "WHERE cliente_id = ?1 AND restante > 0 AND vence_em >= ?2 ORDER BY vence_em, id",
            [&](LeitorLinha& l) {
                creditos.push_back({l.inteiro(), l.inteiro()});  // braces: read left to right
                saldo += creditos.back().second;
                return l.fim();
            },
            *p.cliente_id, dominio::escrever_data(hoje));
        if (!r) return r;
        // The whole balance is checked before the first update, so the loop below always finds
        // enough to bring `falta` to zero.
        if (saldo < *gastar) {
            return recusa(fmt::format("O cliente tem {} de cashback.", dominio::texto_dinheiro(static_cast<Dinheiro>(saldo))));
        }
        Dinheiro falta = *gastar;
        // Spending 30 from credits of 20 and 25 empties the first and takes 10 from the second,
        // leaving 15 there.
        for (const auto& [id, restante] : creditos) {
            if (falta == 0) break;
            const Dinheiro tirar = std::min(restante, falta);
            if (auto u = t.executar("UPDATE cashback_creditos SET restante = restante - ?2 WHERE id = ?1", id, tirar); !u)
                return u;
            // One row per credit touched keeps how much came from which credit; the reduced
            // `restante` alone would not tell that.
            if (auto u = t.executar("INSERT INTO cashback_usos (venda_id, credito_id, valor) VALUES (?1, ?2, ?3)", numero,
                                    id, tirar);
                !u)
                return u;
            falta -= tirar;
        }
    }
    // A deactivated customer may still buy: the sale goes through and simply earns nothing, while
    // spending cashback was refused above.
    if (!cliente.ativo) return {};
    auto regras = ler_regras_cashback(t);
    if (!regras) return std::unexpected(regras.error());
    const Dinheiro ganho = dominio::calcular_cashback(regras->percentual, p.pagamentos, troco);
    // An earning that comes to nothing leaves no credit row.
    if (ganho < 1) return {};
    // ?3 is bound once and used twice, so a new credit starts with its full value remaining.
    return t.executar(
        "INSERT INTO cashback_creditos (cliente_id, venda_id, valor, restante, vence_em) VALUES (?1, ?2, ?3, ?3, ?4)",
        *p.cliente_id, numero, ganho, dominio::escrever_data(dominio::somar_dias(hoje, regras->validade_dias)));
}

// New and repeated sales are both answered through ler_venda, so the caller gets the same shape in
// either case and tells them apart by `repetida`.
Resultado<dominio::VendaCompleta> reler(const Conexao& t, std::int64_t numero, bool repetida) {
    auto venda = ler_venda(t, numero);
    if (!venda) return std::unexpected(venda.error());
    if (!*venda) return recusa(std::string(FRASE_VENDA_NAO_ENCONTRADA));
    (*venda)->repetida = repetida;
    return std::move(**venda);
}

// Writes the lines, stock movements and payments of a sale whose row already exists, since each of
// them carries its number.
Resultado<void> gravar_linhas(const Conexao& t, std::int64_t numero, const PedidoVenda& p,
                              const dominio::ItensPrecificados& precos, std::string_view operador) {
    for (std::size_t i = 0; i < p.avulsos.size(); ++i) {
        if (auto r = t.executar("INSERT INTO venda_avulsos (venda_id, numero, descricao, valor) VALUES (?1, ?2, ?3, ?4)",
                                numero, static_cast<std::int64_t>(i + 1), p.avulsos[i].descricao, p.avulsos[i].valor);
            !r)
            return r;
    }
    const std::string motivo = fmt::format("Venda nº {}", numero);
    // Counts catalogue lines apart from the index `i`, so their stored numbers run 1, 2, 3 without
    // gaps.
    std::int64_t n = 0;
    for (std::size_t i = 0; i < precos.itens.size(); ++i) {
        const auto& l = precos.itens[i];
        // registrar_venda_em appended the avulsos to this list for the totals; they were stored in
        // venda_avulsos above and have no stock to move.
        if (l.variacao_id == 0) continue;
        std::optional<Dinheiro> custo{};
        // Costs are matched to lines by position, so the catalogue lines must keep their order and
        // stay ahead of the avulsos. With no cost at that position the column is stored as null.
        if (i < precos.custos.size()) custo.emplace(precos.custos[i]);
        if (auto r = t.executar("INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, "
                                "codigo, quantidade, preco_unitario, total, garantia_meses, "
                                "custo_unitario, preco_cheio, promocao) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                                numero, ++n, l.variacao_id, l.descricao, l.variacao, l.codigo, l.quantidade,
                                l.preco_unitario, l.total, l.garantia_meses, custo, l.preco_cheio, l.promocao);
            !r)
            return r;
        // Stock leaves as a negative quantity: selling 3 writes -3. The balance is not updated
        // here; the stock triggers keep it from these movements.
        if (auto r = t.executar("INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario) "
                                "VALUES (?1, 'venda', ?2, ?3, ?4)",
                                l.variacao_id, -l.quantidade, motivo, operador);
            !r)
            return r;
    }
    // Payments are stored as requested, numbered from 1 in request order; the change is on the
    // sale row.
    for (std::size_t i = 0; i < p.pagamentos.size(); ++i) {
        if (auto r = t.executar("INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (?1, ?2, ?3, ?4)",
                                numero, static_cast<std::int64_t>(i + 1), dominio::nome_da_forma(p.pagamentos[i].forma),
                                p.pagamentos[i].valor);
            !r)
            return r;
    }
    return {};
}

}  // namespace

// Must run inside a transaction: settling a condicional writes before pricing, credit and voucher
// are checked, and a refusal there has to undo it.
Resultado<dominio::VendaCompleta> registrar_venda_em(const Conexao& t, const QuemVende& quem, const PedidoVenda& p) {
    // 2. The same key answers the sale it made.
    std::optional<std::int64_t> existente;
    // Comes before the shift check, so a repeated request gets its sale back even if the shift has
    // closed since. The rest of the request is not compared with the stored sale.
    auto r = cada_linha(
        t, "SELECT id FROM vendas WHERE chave = ?1",
        [&](LeitorLinha& l) {
            existente = l.inteiro();
            return l.fim();
        },
        p.chave);
    if (!r) return std::unexpected(r.error());
    if (existente) return reler(t, *existente, true);

    auto turno = buscar_turno_aberto(t, quem.computador);
    if (!turno) return std::unexpected(turno.error());
    if (!*turno) return recusa(std::string(FRASE_CAIXA_FECHADO));

    // Stays 0 when the sale has no seller.
    std::int64_t taxa = 0;
    if (p.vendedor_id) {
        std::optional<std::int64_t> lida;
        r = cada_linha(
            t, "SELECT comissao FROM vendedores WHERE id = ?1 AND ativo = 1",
            [&](LeitorLinha& l) {
                lida = l.inteiro();
                return l.fim();
            },
            *p.vendedor_id);
        if (!r) return std::unexpected(r.error());
        // The query filters on `ativo`, so an unknown seller and a deactivated one get the same
        // refusal.
        if (!lida) return recusa("Vendedor não encontrado ou desativado. Escolha outro.");
        taxa = *lida;
    }

    // Read once and passed along, so promotions, credit checks, due dates and cashback expiry
    // agree on the day even if midnight passes during the sale.
    auto hoje = ler_data_de_hoje(t);
    if (!hoje) return std::unexpected(hoje.error());
    if (p.condicional_id) {
        if (auto ok = acertar_condicional(t, p); !ok) return std::unexpected(ok.error());
    }
    // Has to precede pricing, which takes the promised prices as input.
    auto orcamento = precos_do_orcamento(t, p);
    if (!orcamento) return std::unexpected(orcamento.error());

    auto precos = itens_para_venda(t, p.orcamento_id, p.itens, *orcamento, *hoje);
    if (!precos) return std::unexpected(precos.error());
    std::vector<dominio::LinhaVenda> linhas;
    // Appended after pricing, so that they skip promotions and the catalogue lines keep the
    // positions that match `custos`.
    for (const auto& a : p.avulsos) precos->itens.push_back(dominio::linha_avulsa(a));
    // An avulsa line, marked by variation id 0, enters the totals with its amount and a quantity
    // of zero.
    for (const auto& l : precos->itens) linhas.push_back({l.total, l.variacao_id == 0 ? 0 : l.quantidade});
    auto totais = dominio::calcular_totais_venda(linhas, precos->leve_pague, p.desconto, p.pagamentos);
    if (!totais) return std::unexpected(de_regra(totais.error()));
    // Answers the value stored as desconto_autorizado_por, so the check must pass before the sale
    // row is written.
    auto autorizado_por = dominio::conferir_limite_desconto(*totais, quem.perfil, quem.autorizador);
    if (!autorizado_por) return std::unexpected(de_regra(autorizado_por.error()));
    // Worked out on the total after discounts; the rate is stored beside the amount, so changing
    // the seller's rate later leaves this sale as it was.
    const Dinheiro comissao = dominio::comissao_da_venda(taxa, totais->total);

    std::optional<Cliente> cliente;
    if (p.cliente_id) {
        r = cada_linha(
            t, "SELECT ativo, limite FROM clientes WHERE id = ?1",
            [&](LeitorLinha& l) {
                // Braces fix the evaluation order, so `ativo` is read from the first column and
                // `limite` from the second.
                cliente = Cliente{.ativo = l.booleano(), .limite = l.inteiro()};
                return l.fim();
            },
            *p.cliente_id);
        if (!r) return std::unexpected(r.error());
        // From here on `cliente` is set exactly when p.cliente_id is, and the later steps rely on
        // that.
        if (!cliente) return recusa("Cliente não encontrado. Escolha de novo.");
    }
    dominio::Taxa juros_mora = 0;
    auto parcelas = parcelas_do_crediario(t, p, cliente, *hoje, juros_mora);
    if (!parcelas) return std::unexpected(parcelas.error());
    auto vale = uso_do_vale(t, p);
    if (!vale) return std::unexpected(vale.error());

    // The sale row: its id is the sale number.
    const Dinheiro desconto = totais->desconto_promocoes + totais->desconto;
    // `desconto` holds both kinds of discount together: 10 from promotions and 5 asked for are
    // stored as 15, and the 10 is written again on its own in venda_promocoes.
    if (auto w = t.executar("INSERT INTO vendas (chave, turno_id, operador, vendedor_id, subtotal, desconto, total, "
                            "troco, desconto_autorizado_por, comissao_taxa, comissao, cliente_id) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                            p.chave, (*turno)->id, quem.operador, p.vendedor_id, totais->subtotal, desconto,
                            totais->total, totais->troco, *autorizado_por, taxa, comissao, p.cliente_id);
        !w)
        return std::unexpected(w.error());
    // Must be read before the next insert, which would replace the connection's last id.
    const std::int64_t numero = t.ultimo_id();

    // Without a crediário payment the list is empty and nothing is inserted.
    if (p.cliente_id) {
        for (const auto& parcela : *parcelas) {
            if (auto w = t.executar("INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, "
                                    "juros_mora) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                    numero, *p.cliente_id, static_cast<std::int64_t>(parcela.numero),
                                    dominio::escrever_data(parcela.vencimento), parcela.valor,
                                    static_cast<std::int64_t>(juros_mora));
                !w)
                return std::unexpected(w.error());
        }
    }
    if (*vale) {
        if (auto w = t.executar("INSERT INTO vale_usos (vale_id, venda_id, valor) VALUES (?1, ?2, ?3)", (*vale)->vale_id,
                                numero, (*vale)->valor);
            !w)
            return std::unexpected(w.error());
    }
    if (totais->desconto_promocoes > 0) {
        if (auto w = t.executar("INSERT INTO venda_promocoes (venda_id, valor) VALUES (?1, ?2)", numero,
                                totais->desconto_promocoes);
            !w)
            return std::unexpected(w.error());
    }
    // Needs the sale number, which both the credits spent and the credit earned refer to, and the
    // change, which goes into what is earned.
    if (cliente) {
        if (auto w = movimentar_cashback(t, p, *cliente, numero, totais->troco, *hoje); !w) return std::unexpected(w.error());
    }
    if (p.condicional_id) {
        // The test on fechado_em keeps an earlier closing from being overwritten.
        if (auto w = t.executar("UPDATE condicionais SET fechado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
                                "fechado_por = ?2, venda_id = ?3 WHERE id = ?1 AND fechado_em IS NULL",
                                *p.condicional_id, quem.operador, numero);
            !w)
            return std::unexpected(w.error());
    }
    if (p.orcamento_id) {
        // Runs whenever the request names a quote, even if its prices did not apply because the
        // quantities differed.
        if (auto w = t.executar("UPDATE orcamentos SET situacao = 'vendido', venda_id = ?2, fechado_por = ?3, "
                                "fechado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1 AND situacao = 'aberto'",
                                *p.orcamento_id, numero, quem.operador);
            !w)
            return std::unexpected(w.error());
    }
    if (auto w = gravar_linhas(t, numero, p, *precos, quem.operador); !w) return std::unexpected(w.error());
    // Read after the last write, so the answer includes the lines, payments and cashback just
    // stored.
    return reler(t, numero, false);
}

// The entry for callers without a transaction of their own; those already inside one call
// registrar_venda_em directly.
Resultado<dominio::VendaCompleta> registrar_venda(Pool& pool, const QuemVende& quem, const dominio::PedidoVenda& pedido) {
    return com_transacao(pool, registrar_venda_em, quem, pedido);
}

}  // namespace balcora::dados::caixa
