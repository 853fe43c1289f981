// Exchanges of sold pieces for a voucher, and the voucher's balance.
#include "app/autorizar.hpp"
#include "app/caixa/pedido_venda.hpp"
#include "app/clientes/papel.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/fiscal/nfce_venda.hpp"
#include "app/impressora/impressao.hpp"
#include "dados/acesso.hpp"
#include "dados/trocas/trocas.hpp"
#include "dominio/troca.hpp"
#include "dominio/venda.hpp"
#include "impressora/recibos_clientes.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace balcora::app {

namespace {

namespace r = dominio::registro;
using dominio::ErroTroca;

// The answer to a registered exchange: the voucher and its value, how many pieces came back,
// whether they return to stock, and the commission taken back. It joins the stored result with the
// sale number from the request.
struct TrocaRegistrada {
    std::int64_t troca = 0;
    std::int64_t venda = 0;
    std::string vale{};
    dominio::Dinheiro valor = 0;
    std::int64_t pecas = 0;
    bool volta_estoque = false;
    dominio::Dinheiro comissao_estornada = 0;
    std::string data_hora{};
    std::optional<std::string> aviso_impressao{};
};
auto descrever(r::De<TrocaRegistrada>) {
    using T = TrocaRegistrada;
    return r::estrito("TrocaRegistrada", r::campo("troca", &T::troca), r::campo("venda", &T::venda),
                      r::campo("vale", &T::vale), r::campo("valor", &T::valor), r::campo("pecas", &T::pecas),
                      r::campo("volta_estoque", &T::volta_estoque),
                      r::campo("comissao_estornada", &T::comissao_estornada), r::campo("data_hora", &T::data_hora),
                      r::campo("aviso_impressao", &T::aviso_impressao));
}

// Turns an exchange error into the failure the commands return, so the wording stays with the
// domain.
Falha recusa(const ErroTroca& e) { return Falha(dominio::mensagem(e)); }

Retorno<std::optional<dados::trocas::VendaParaTroca>> troca_venda(const Chamada& ch, const std::int64_t& numero) {
    // An unknown sale number is passed on as an empty answer, which the screen can show as it
    // likes. Registering an exchange treats the same empty result as a failure.
    return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) {
        return dados::trocas::ler_venda_para_troca(c, numero);
    });
}

Retorno<TrocaRegistrada> troca_registrar(const Chamada& ch, const dominio::PedidoTroca& pedido_lido,
                                         const std::optional<Credencial>& autorizacao) {
    const auto& ator = ch.ator();
    // From here on the validated request is used; pedido_lido is not read again.
    auto pedido = dominio::validar_pedido_troca(pedido_lido);
    if (!pedido) return std::unexpected(recusa(pedido.error()));

    // Stays empty when the user may authorise exchanges themselves, so an empty value means "on
    // the user's own authority". The settlement of instalments differs: there the user's own login
    // is recorded.
    std::optional<std::string> autorizado_por;
    if (std::ranges::find(ator.permissoes, Permissao::autorizar_troca) == ator.permissoes.end()) {
        if (!autorizacao)
            return std::unexpected(Falha("A troca precisa da autorização do gerente ou do dono (usuário e senha)."));
        // Runs before the sale is looked up, so a wrong password is dealt with even when the sale
        // number turns out not to exist.
        auto quem = autorizar_credencial(ch.estado, *autorizacao, Permissao::autorizar_troca,
                                         "Só o gerente ou o dono autorizam a troca.");
        if (!quem) return std::unexpected(Falha(quem.error()));
        autorizado_por = quem->login;
    }

    // The sale is read again here rather than taken from the screen, which may have been open for
    // a while. registrar_troca works from this copy.
    auto venda = TRY(dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) {
        return dados::trocas::ler_venda_para_troca(c, pedido->venda);
    }));
    // Must precede the next check, which reads through the optional.
    if (!venda) return std::unexpected(Falha(fmt::format("Venda nº {} não encontrada.", pedido->venda)));
    // A cancelled sale is found but refused with its own message, so the user can tell it from a
    // mistyped number.
    if (venda->cancelada) return std::unexpected(recusa(ErroTroca::venda_cancelada(pedido->venda)));

    // The voucher's code and value do not exist until this write succeeds. A failure returns here,
    // before a voucher can be shown or printed.
    auto g = TRY(gravar_e_auditar(
        ch,
        [&](const dados::Conexao& c) {
            return dados::trocas::registrar_troca(c, *venda, *pedido, ch.estado.computador, ator.login, autorizado_por,
                                                  semente_uuid_v7);
        },
        [&](const dados::trocas::TrocaGravada& g) {
            // Value, pieces and commission come from what was stored; the sale and the reason come
            // from the request. The voucher's code is not among the details.
            return Auditoria{"troca_registrada",
                             {{"troca", g.troca},
                              {"venda", pedido->venda},
                              {"valor", g.valor},
                              {"pecas", g.pecas},
                              {"motivo", dominio::nome_motivo(pedido->motivo)},
                              {"comissao_estornada", g.comissao_estornada},
                              {"autorizado_por", autorizado_por ? Json(*autorizado_por) : Json(nullptr)}}};
        }));
    TrocaRegistrada resposta{.troca = g.troca,
                             .venda = pedido->venda,
                             .vale = g.vale,
                             .valor = g.valor,
                             .pecas = g.pecas,
                             .volta_estoque = g.volta_estoque,
                             .comissao_estornada = g.comissao_estornada,
                             .data_hora = g.data_hora};
    const auto config = ler_config_impressora(ch.estado);
    // The exchange is already recorded at this point. Without a printer the code still reaches the
    // screen through the answer.
    if (tem_impressora(config)) {
        // The coupon is built from the stored result and the request, because it needs the reason
        // for the exchange, which the answer does not carry.
        auto bytes = impressora::montar_cupom_vale_troca(config, {.loja = ler_nome_da_loja(ch.estado),
                                                                  .codigo = g.vale,
                                                                  .valor = g.valor,
                                                                  .troca = g.troca,
                                                                  .venda = pedido->venda,
                                                                  .pecas = g.pecas,
                                                                  .motivo = pedido->motivo,
                                                                  .atendido_por = ator.nome,
                                                                  .data_hora = g.data_hora});
        // A printing failure is reported beside the voucher's code and not in place of it: the
        // voucher exists, and registering the exchange again would be a second exchange.
        resposta.aviso_impressao = imprimir_papel(ch, config, "Vale-troca", std::move(bytes));
    }
    return resposta;
}

Retorno<std::optional<dados::trocas::SaldoVale>> vale_consultar(const Chamada& ch, const std::string& codigo) {
    // The code is brought to its normal form before the search, so the lookup does not depend on
    // how it was typed. One that cannot be normalised is refused without touching the database.
    const auto normal = dominio::normalizar_codigo_vale(codigo);
    if (!normal) return std::unexpected(recusa(ErroTroca{ErroTroca::Tipo::vale_invalido}));
    // An empty result is passed on as a successful empty answer, distinct from the refusal of an
    // invalid code above.
    return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) { return dados::trocas::consultar_vale(c, *normal); });
}

}  // namespace

void registrar_comandos_trocas(Comandos& c) {
    c.implementar("troca_venda", troca_venda);
    c.implementar("troca_registrar", troca_registrar);
    c.implementar("vale_consultar", vale_consultar);
}

}  // namespace balcora::app
