// Stock by hand: goods received and corrections, the inventory count and the
// history of movements. Every rule is checked before the transaction opens.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/estoque/estoque.hpp"
#include "dominio/estoque.hpp"

namespace balcora::app {

namespace {

Retorno<std::size_t> estoque_lancar(const Chamada& ch, const dominio::Lancamento& lancamento) {
    // Validation hands back its own copy of the entry. The write and the audit both read that
    // copy, so what is recorded matches what was applied to the stock, even where it differs from
    // the request.
    auto valido = dominio::validar_lancamento(lancamento);
    if (!valido) return std::unexpected(Falha(dominio::mensagem(valido.error())));
    const std::string& login = ch.ator().login;
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::lancar_estoque(c, *valido, login); },
        [&](std::size_t) {
            return Auditoria{"estoque_lancado",
                             {{"itens", registro::detalhe_auditoria(valido->itens)},
                              {"motivo", valido->motivo},
                              {"tipo", dominio::nome(valido->tipo)}}};
        });
}

Retorno<dados::ResultadoInventario> estoque_inventario(const Chamada& ch, const dominio::Inventario& inventario) {
    auto valido = dominio::validar_inventario(inventario);
    if (!valido) return std::unexpected(Falha(dominio::mensagem(valido.error())));
    // The note stored with the count is derived from the validated remark, whereas the audit
    // further down keeps the remark itself. A change to the note's wording therefore leaves the
    // audit details alone.
    const std::string nota = dominio::nota_do_inventario(valido->observacao);
    const std::string& login = ch.ator().login;
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::gravar_inventario(c, *valido, nota, login); },
        [&](const dados::ResultadoInventario& r) {
            // The four figures come from the write's result and not from the request, because they
            // are known once the counted quantities have met the stored balances.
            return Auditoria{"inventario_gravado",
                             {{"ajustadas", r.ajustadas}, {"conferidas", r.conferidas}, {"faltas", r.faltas},
                              {"observacao", valido->observacao}, {"sobras", r.sobras}}};
        });
}

Retorno<std::vector<dados::MovimentoHistorico>> estoque_historico(const Chamada& ch,
                                                                  std::optional<std::int64_t> produto_id) {
    // An absent product id is passed on as absent, not refused, so the query decides what the
    // history covers in that case.
    return dados::com_conexao(ch.pool(), dados::historico_estoque, produto_id);
}

}  // namespace

void registrar_comandos_estoque(Comandos& c) {
    c.implementar("estoque_lancar", estoque_lancar);
    c.implementar("estoque_inventario", estoque_inventario);
    c.implementar("estoque_historico", estoque_historico);
}

}  // namespace balcora::app
