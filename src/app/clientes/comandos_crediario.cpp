// Store-credit money at the till: one instalment received, or several settled
// together with an early-payment discount; each with its receipt.
#include "app/autorizar.hpp"
#include "app/caixa/pedido_venda.hpp"
#include "app/clientes/papel.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/impressora/impressao.hpp"
#include "dados/acesso.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/crediario.hpp"
#include "impressora/recibos_clientes.hpp"

#include <algorithm>

namespace balcora::app {

namespace {

namespace r = dominio::registro;
using dominio::FormaPagamento;

// What the screen shows after one instalment is received. The printing warning is the last thing
// to be filled and stays empty when no printer is configured.
struct RecebimentoDeParcela {
    std::string cliente{};
    std::string cpf{};
    dominio::ParcelaComEncargos parcela{};
    std::string data_hora{};
    dominio::Dinheiro restante_em_aberto = 0;
    std::optional<std::string> aviso_impressao{};
};
auto descrever(r::De<RecebimentoDeParcela>) {
    using R = RecebimentoDeParcela;
    return r::estrito("RecebimentoDeParcela", r::campo("cliente", &R::cliente), r::campo("cpf", &R::cpf),
                      r::campo("parcela", &R::parcela), r::campo("data_hora", &R::data_hora),
                      r::campo("restante_em_aberto", &R::restante_em_aberto),
                      r::campo("aviso_impressao", &R::aviso_impressao));
}

// The counterpart for several instalments settled together. The three amounts are tied: pago is
// bruto less desconto, worked out when the answer is built.
struct ReciboDeQuitacao {
    std::string cliente{};
    std::string cpf{};
    std::vector<dominio::ParcelaComEncargos> parcelas{};
    dominio::Dinheiro bruto = 0;
    dominio::Dinheiro desconto = 0;
    dominio::Dinheiro pago = 0;
    std::string data_hora{};
    dominio::Dinheiro restante_em_aberto = 0;
    std::optional<std::string> aviso_impressao{};
};
auto descrever(r::De<ReciboDeQuitacao>) {
    using R = ReciboDeQuitacao;
    return r::estrito("ReciboDeQuitacao", r::campo("cliente", &R::cliente), r::campo("cpf", &R::cpf),
                      r::campo("parcelas", &R::parcelas), r::campo("bruto", &R::bruto),
                      r::campo("desconto", &R::desconto), r::campo("pago", &R::pago),
                      r::campo("data_hora", &R::data_hora), r::campo("restante_em_aberto", &R::restante_em_aberto),
                      r::campo("aviso_impressao", &R::aviso_impressao));
}

Retorno<RecebimentoDeParcela> crediario_receber(const Chamada& ch, const std::int64_t& parcela_id,
                                                const FormaPagamento& forma) {
    // Refused before the write because store credit cannot be used to pay off store credit; the
    // accepted forms are decided by the domain and merely named in the message.
    if (!dominio::forma_de_recebimento(forma))
        return std::unexpected(Falha("Receba a parcela em dinheiro, PIX ou cartão."));
    const auto& ator = ch.ator();
    // The payment is written and audited before any paper is made. A failure here returns at once,
    // so no receipt is printed for money that was not recorded.
    auto recebida = TRY(gravar_e_auditar(
        ch,
        [&](const dados::Conexao& c) {
            return dados::crediario::receber_parcela(c, ch.estado.computador, ator.login, parcela_id, forma);
        },
        [&](const dados::crediario::ParcelaRecebida& p) {
            // Fine and interest are recorded apart from the total, as charged by the write at the
            // moment of payment; they are not recomputed here.
            return Auditoria{"parcela_recebida",
                             {{"parcela", p.parcela.id},
                              {"venda", p.parcela.venda},
                              {"total", p.parcela.total},
                              {"multa", p.parcela.multa},
                              {"juros", p.parcela.juros},
                              {"forma", dominio::nome_da_forma(forma)}}};
        }));
    // The CPF is put into its printed form once and the receipt copies it from the answer, so
    // screen and paper show the same thing. The printing warning is left out of the initialiser
    // and starts empty.
    RecebimentoDeParcela resposta{.cliente = recebida.cliente,
                                  .cpf = cpf_impresso(recebida.cpf),
                                  .parcela = recebida.parcela,
                                  .data_hora = recebida.data_hora,
                                  .restante_em_aberto = recebida.restante_em_aberto};
    const auto config = ler_config_impressora(ch.estado);
    // From here on the payment stands. Without a printer the step is skipped and the answer is
    // still a success.
    if (tem_impressora(config)) {
        auto bytes = impressora::montar_recibo_parcela(
            config, {.loja = ler_nome_da_loja(ch.estado),
                     .cliente = resposta.cliente,
                     .cpf = resposta.cpf,
                     .parcela = resposta.parcela,
                     .forma = forma,
                     .restante_em_aberto = resposta.restante_em_aberto,
                     .recebido_por = ator.nome,
                     .data_hora = resposta.data_hora});
        // A printing problem becomes a warning inside a successful answer. Returning it as a
        // failure would suggest the instalment was not received and invite a second payment.
        resposta.aviso_impressao = imprimir_papel(ch, config, "Recibo de parcela", std::move(bytes));
    }
    return resposta;
}

Retorno<ReciboDeQuitacao> crediario_quitar(const Chamada& ch, const std::int64_t& cliente_id,
                                           const std::vector<std::int64_t>& parcelas, const FormaPagamento& forma,
                                           const std::uint32_t& taxa, const std::optional<Credencial>& autorizacao) {
    const auto& ator = ch.ator();
    // The discount's authorisation comes first, so a wrong password counts even when a check below refuses.
    std::optional<std::string> autorizado_por;
    // A rate of zero asks for no authorisation: any credential sent along is ignored and
    // autorizado_por stays empty.
    if (taxa != 0) {
        // The user's own permission is looked at first. Someone who may grant the discount is
        // recorded as its authoriser, and a credential sent with the request is not examined.
        if (std::ranges::find(ator.permissoes, Permissao::gerenciar_crediario) != ator.permissoes.end()) {
            autorizado_por = ator.login;
        } else if (!autorizacao) {
            return std::unexpected(
                Falha("O desconto da quitação precisa da autorização do gerente ou do dono (usuário e senha)."));
        } else {
            // The credential must belong to someone with this same permission. The login kept is
            // the one of whoever authorised, while the write below still names the user at the
            // till as the receiver.
            auto quem = autorizar_credencial(ch.estado, *autorizacao, Permissao::gerenciar_crediario,
                                             "Só o gerente ou o dono autorizam desconto na quitação.");
            if (!quem) return std::unexpected(Falha(quem.error()));
            autorizado_por = quem->login;
        }
    }
    if (!dominio::forma_de_recebimento(forma))
        return std::unexpected(Falha("Receba a quitação em dinheiro, PIX ou cartão."));
    // The size is measured on the list as sent, before repeated numbers are dropped, so 7, 7, 7
    // counts as three towards the maximum.
    if (parcelas.empty() || parcelas.size() > dominio::maximo_parcelas_quitacao)
        return std::unexpected(Falha("Escolha as parcelas que o cliente vai pagar."));
    // The ceiling binds whoever authorised the discount; a valid manager's password does not lift
    // it.
    if (taxa > dominio::maximo_desconto_quitacao) return std::unexpected(Falha("O desconto da quitação vai até 30%."));

    // Sorting comes first because std::unique removes just neighbouring equals. 9, 4, 9 becomes 4,
    // 9, 9 and then 4, 9; unsorted, the second 9 would survive and the same instalment would be
    // handed to the settlement twice.
    std::vector<std::int64_t> ids = parcelas;
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    // The write receives the cleaned ids, not the list from the request, and works out the amounts
    // from the rate. Those amounts come back in the result and feed the audit, the answer and the
    // receipt, so the three agree.
    auto q = TRY(gravar_e_auditar(
        ch,
        [&](const dados::Conexao& c) {
            return dados::crediario::quitar_parcelas(c, ch.estado.computador, ator.login, cliente_id, ids, forma, taxa,
                                                     autorizado_por);
        },
        [&](const dados::crediario::Quitacao& q) {
            return Auditoria{"crediario_quitado",
                             {{"autorizado_por", autorizado_por ? Json(*autorizado_por) : Json(nullptr)},
                              {"bruto", q.bruto},
                              {"cliente", cliente_id},
                              {"desconto", q.desconto},
                              {"forma", dominio::nome_da_forma(forma)},
                              {"pago", q.bruto - q.desconto},
                              {"parcelas", ids}}};
        }));
    ReciboDeQuitacao resposta{.cliente = q.cliente,
                              .cpf = cpf_impresso(q.cpf),
                              .parcelas = q.parcelas,
                              .bruto = q.bruto,
                              .desconto = q.desconto,
                              .pago = q.bruto - q.desconto,
                              .data_hora = q.data_hora,
                              .restante_em_aberto = q.restante_em_aberto};
    const auto config = ler_config_impressora(ch.estado);
    // As with a single instalment, paper comes after the settlement is recorded, and its trouble
    // can do no more than add a warning.
    if (tem_impressora(config)) {
        auto bytes = impressora::montar_recibo_quitacao(config, {.loja = ler_nome_da_loja(ch.estado),
                                                                 .cliente = resposta.cliente,
                                                                 .cpf = resposta.cpf,
                                                                 .parcelas = resposta.parcelas,
                                                                 .bruto = resposta.bruto,
                                                                 .desconto = resposta.desconto,
                                                                 .forma = forma,
                                                                 .restante_em_aberto = resposta.restante_em_aberto,
                                                                 .recebido_por = ator.nome,
                                                                 .desconto_autorizado_por = autorizado_por,
                                                                 .data_hora = resposta.data_hora});
        resposta.aviso_impressao = imprimir_papel(ch, config, "Recibo de quitação", std::move(bytes));
    }
    return resposta;
}

}  // namespace

void registrar_comandos_crediario(Comandos& c) {
    c.implementar("crediario_receber", crediario_receber);
    c.implementar("crediario_quitar", crediario_quitar);
}

}  // namespace balcora::app
