/*
 * Carries a sale from request to result: validation, authorisation, fiscal preparation, the
 * database record, then the note, the audit and the receipt. The checks that can refuse a sale
 * come before it is recorded or as part of recording it; afterwards a problem with the note or the
 * printer only fills a warning in ResultadoVenda. A repeated request takes a shorter path without
 * audit or printing. Connections are borrowed for one stage at a time, so no stage waits on the
 * pool while an earlier one still holds its own.
 */
#include "app/caixa/vender.hpp"

#include <algorithm>

#include "app/efeitos.hpp"
#include "app/impressora/impressao.hpp"
#include "cofre/cofre.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/registro_venda.hpp"
#include "dados/fiscal/fiscal.hpp"

namespace balcora::app {

namespace {

using dominio::FormaPagamento;

bool paga_com(const dominio::PedidoVenda& p, FormaPagamento forma) {
    return std::ranges::any_of(p.pagamentos, [forma](const auto& pg) { return pg.forma == forma; });
}

// The note of a sale, emitted on a connection of its own; a refusal is the fiscal warning.
void emitir(const Chamada& ch, const dominio::VendaCompleta& venda, const EmissaoNfce& emissao, ResultadoVenda& r) {
    // The sale is already recorded by now, so even a failed borrow only becomes a warning.
    auto c = ch.pool().emprestar();
    if (!c) {
        r.aviso_fiscal = c.error().mensagem();
        return;
    }
    auto nota = emitir_nfce(**c, ch.estado.computador, venda, emissao);
    if (nota) r.nfce = *nota;
    else r.aviso_fiscal = nota.error();
}

// The three records a new sale may leave, in order; the first that fails ends the command.
Retorno<void> auditar_venda(const Chamada& ch, const dominio::PedidoVenda& p, const dominio::VendaCompleta& venda,
                            const std::optional<UsuarioAutorizado>& autorizador) {
    const std::string& operador = ch.ator().login;
    if (!p.avulsos.empty()) {
        dominio::Dinheiro valor = 0;
        for (const auto& a : p.avulsos) valor += a.valor;  // at most 20 lines of R$ 50.000,00
        TRY(auditar(ch, Auditoria{"venda_avulsa", {{"linhas", p.avulsos.size()}, {"valor", valor}, {"venda", venda.numero}}}));
    }
    // The condition reads the sale as recorded, not the credentials sent, so an authorisation that
    // the discount did not use leaves no such record.
    if (venda.desconto_autorizado_por) {
        TRY(auditar(ch, Auditoria{"desconto_autorizado",
                                  {{"desconto", venda.resumo.desconto}, {"operador", operador},
                                   {"subtotal", venda.resumo.subtotal}, {"venda", venda.numero}},
                                  *venda.desconto_autorizado_por}));
    }
    // Without an autorizador the operator's own permission covered the cashback, so there is no
    // second person to record.
    if (autorizador && paga_com(p, FormaPagamento::cashback)) {
        TRY(auditar(ch, Auditoria{"cashback_autorizado",
                                  {{"cliente", p.cliente_id ? nlohmann::json(*p.cliente_id) : nlohmann::json(nullptr)},
                                   {"operador", operador}, {"venda", venda.numero}},
                                  autorizador->login}));
    }
    return {};
}

// The NFC-e preconditions on a connection given back before the sale borrows its own.
Retorno<std::optional<EmissaoNfce>> preparar_fiscal(const Chamada& ch, const dominio::PedidoVenda& p) {
    auto c = TRY(ch.pool().emprestar());
    auto cofre = cofre::cofre_do_sistema();
    auto fiscal = preparar_nfce(*c, *cofre, ch.estado.computador, p);
    if (!fiscal) return std::unexpected(Falha(fiscal.error()));
    // An empty optional is a success too: vender then records the sale and makes no note.
    return std::move(*fiscal);
}

}  // namespace

std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda) {
    return imprimir_venda_registrada(ch, venda);
}

Retorno<ResultadoVenda> vender(const Chamada& ch, const dominio::PedidoVenda& pedido,
                               const std::optional<Credencial>& autorizacao) {
    auto validado = dominio::validar_venda(pedido);
    if (!validado) return std::unexpected(Falha(dominio::mensagem(validado.error())));
    // From here on the value validar_venda returned is used, not the raw request.
    const dominio::PedidoVenda& p = *validado;
    const CopiaSessao& operador = ch.ator();

    // Credentials sent are always checked, whether the sale needs them or not.
    std::optional<UsuarioAutorizado> autorizador;
    if (autorizacao) {
        auto quem = autorizar_credencial(ch.estado, *autorizacao, Permissao::desconto_alto, FRASE_SO_GERENTE_AUTORIZA);
        if (!quem) return std::unexpected(Falha(quem.error()));
        autorizador = std::move(*quem);
    }
    // Either the operator holds desconto_alto or someone authorised with it; cashback with neither
    // is refused below, before anything is recorded.
    const bool pode_cashback = std::ranges::find(operador.permissoes, Permissao::desconto_alto) != operador.permissoes.end() || autorizador;
    if (paga_com(p, FormaPagamento::cashback) && !pode_cashback) {
        return std::unexpected(Falha(FRASE_CASHBACK_PEDE_SENHA));
    }

    // Runs before registrar_venda so that an unmet fiscal condition refuses the sale while there
    // is still nothing to undo.
    auto fiscal = preparar_fiscal(ch, p);
    if (!fiscal) return std::unexpected(fiscal.error());

    std::optional<dominio::Autorizador> quem_autoriza;
    if (autorizador) quem_autoriza = dominio::Autorizador{autorizador->login, autorizador->perfil, Permissao::desconto_alto};
    auto venda = TRY(dados::caixa::registrar_venda(
        ch.pool(), {ch.estado.computador, operador.login, operador.perfil, quem_autoriza}, p));

    ResultadoVenda r{.venda = std::move(venda)};
    if (r.venda.repetida) {
        // Neither audited nor printed again; a note the first attempt left unmade is made now.
        if (*fiscal) {
            // Looks for a stored note by sale number first, so that a repeated request does not
            // emit a second one.
            auto guardada = TRY(dados::com_conexao(ch.pool(), dados::ler_nfce_da_venda, r.venda.numero));
            if (!guardada) emitir(ch, r.venda, **fiscal, r);
        }
        return r;
    }
    // The note comes before the audit because a failed audit record ends the command, and the note
    // would then not be attempted.
    if (*fiscal) emitir(ch, r.venda, **fiscal, r);
    TRY(auditar_venda(ch, p, r.venda, autorizador));
    r.aviso_impressao = imprimir_cupom_da_venda(ch, r.venda);
    return r;
}

}  // namespace balcora::app
