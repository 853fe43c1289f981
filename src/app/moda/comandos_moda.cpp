// The fashion trade's screens: promotions, quotes, consignment loans,
// cashback and the month's birthdays.
#include <fmt/format.h>

#include "app/autorizar.hpp"
#include "app/caixa/pedido_venda.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/moda/recibos.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/moda/cashback.hpp"
#include "dados/moda/condicional.hpp"
#include "dados/moda/orcamentos.hpp"
#include "dados/moda/promocoes.hpp"
#include "dominio/moda/itens.hpp"
#include "dominio/moda/promocoes.hpp"

namespace balcora::app {

namespace {

using dados::Conexao;
using dados::ErroDados;
using dados::Resultado;

// Wraps a sentence as the error side of a result, so one return statement works in handlers with
// different success types.
std::unexpected<Falha> recusa(std::string frase) {
    return std::unexpected(Falha(std::move(frase)));
}

// ---- promotions ----

// The authoriser's login when the discount is above the creator's ceiling
// and a person allowed to grant it gave their password; none when no one was needed.
Retorno<std::optional<std::string>> autorizador_da_promocao(const Chamada& ch,
                                                            const dominio::RegraPromocao& regra,
                                                            const std::optional<Credencial>& autorizacao) {
    // The rule is reduced to one equivalent discount, so differently shaped promotions are
    // measured against the same ceiling, the one of the creator's profile.
    const std::uint32_t p = dominio::desconto_equivalente(regra);
    const dominio::Taxa teto = dominio::teto_desconto(ch.ator().perfil);
    // A discount exactly at the ceiling needs nobody else. Any credential sent along is then not
    // looked at, and the audit record later shows no authoriser.
    if (p <= teto) return std::nullopt;
    // Above the ceiling without a credential, the refusal carries both figures, the discount asked
    // for and the ceiling.
    if (!autorizacao) return recusa(dominio::frase_promocao_acima_do_limite(p, teto));
    const std::string so_dono(dominio::FRASE_SO_DONO_AUTORIZA);
    // The password and the desconto_alto permission are checked here, and a failure comes back
    // with its own sentence.
    auto quem = autorizar_credencial(ch.estado, *autorizacao, Permissao::desconto_alto, so_dono);
    if (!quem) return recusa(std::move(quem).error());
    // The permission alone is not enough, since the authoriser's own ceiling must also cover this
    // discount. With p at 30, a ceiling of 20 is refused and a ceiling of 30 passes.
    if (dominio::teto_desconto(quem->perfil) < p) return recusa(so_dono);
    return quem->login;
}

// Runs two gates before anything is written: first the discount ceiling, then the promotion's own
// validation. A promotion that fails both is therefore answered with the ceiling's refusal.
Retorno<std::int64_t> promocao_criar(const Chamada& ch, const dominio::NovaPromocao& nova,
                                     const std::optional<Credencial>& autorizacao) {
    const auto autorizado_por = TRY(autorizador_da_promocao(ch, nova.regra, autorizacao));
    auto validada = dominio::validar_promocao(nova);
    if (!validada) return recusa(std::move(validada).error());
    // gravar_e_auditar passes the first lambda's result to the second, which is how the audit
    // record knows the id that the insert has just produced.
    return gravar_e_auditar(
        ch,
        [&](const Conexao& c) {
            return dados::promocoes::inserir_promocao(c, nova, *validada, ch.ator().login);
        },
        [&](std::int64_t id) {
            // autorizado_por is written as null when nobody had to authorise, so the key is
            // present in the record either way.
            return Auditoria{
                "promocao_criada",
                {{"id", id},
                 {"regra", registro::escrever(nova.regra)},
                 {"inicio", nova.inicio},
                 {"fim", nova.fim},
                 {"autorizado_por", autorizado_por ? nlohmann::json(*autorizado_por) : nullptr}}};
        });
}

Retorno<void> promocao_encerrar(const Chamada& ch, std::int64_t id) {
    // The update answers with a flag. False covers both an unknown id and a promotion already
    // closed, so closing twice gives a refusal and no second audit record.
    const bool encerrada = TRY(dados::com_conexao(ch.pool(), dados::promocoes::encerrar_promocao, id));
    if (!encerrada) return recusa("Promoção não encontrada ou já encerrada.");
    return auditar(ch, Auditoria{"promocao_encerrada", {{"id", id}}});
}

Retorno<std::vector<dados::promocoes::PromocaoListada>> promocoes_listar(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), dados::promocoes::listar_promocoes));
}

// ---- quotes ----

struct OrcamentoCriado {
    dominio::Orcamento orcamento;
    // Empty when no printing was asked for or the job was handed over. Otherwise it holds the
    // printer's sentence, while the quote itself exists all the same.
    std::optional<std::string> aviso_impressao;
};
// Lists the fields of the answer by name. A field added to the struct has to be listed here too,
// or the description will not have it.
inline auto descrever(registro::De<OrcamentoCriado>) {
    return registro::estrito("OrcamentoCriado", registro::campo("orcamento", &OrcamentoCriado::orcamento),
                             registro::campo("aviso_impressao", &OrcamentoCriado::aviso_impressao));
}

// Runs wholly on the transaction's connection: checks the customer and the seller, prices the
// lines, inserts and reads back. The refusals for a missing customer or seller come before the
// insert.
Resultado<dominio::Orcamento> gravar_orcamento(const Conexao& t, const Chamada& ch,
                                               const dominio::NovoOrcamento& novo,
                                               const dominio::OrcamentoConferido& conferido) {
    // The customer is optional, and the lookup is skipped without one. A customer marked as
    // removed is answered like one that never existed.
    if (novo.cliente_id &&
        !TRY(dados::um<std::int64_t>(t, "SELECT id FROM clientes WHERE id = ?1 AND removido_em IS NULL",
                                     *novo.cliente_id)))
        return std::unexpected(ErroDados::regra("Cliente não encontrado."));
    if (novo.vendedor_id && !TRY(dados::orcamentos::vendedor_ativo(t, *novo.vendedor_id)))
        return std::unexpected(ErroDados::regra("Vendedor não encontrado ou desativado."));
    // Today is read once and serves both the prices and the expiry date, so a quote made around
    // midnight cannot mix two days.
    const auto hoje = TRY(dados::caixa::ler_data_de_hoje(t));
    // The price the till would charge today for these lines; take-and-pay stays out of a unit price.
    const auto precificados = TRY(dados::caixa::itens_para_venda(t, std::nullopt, conferido.itens, {}, hoje));
    // Prices are keyed by variation. If one appears in several lines, emplace keeps the first
    // price and ignores the later ones.
    std::unordered_map<std::int64_t, dominio::Dinheiro> precos;
    for (const auto& item : precificados.itens) precos.emplace(item.variacao_id, item.preco_unitario);
    // With a registered customer the free-text name is left blank, so the id is the only link to
    // the person. The expiry counts from today: validade_dias of 0 means today, and 7 means the
    // same weekday next week.
    const dados::orcamentos::CabecalhoOrcamento cab{
        .cliente_id = novo.cliente_id,
        .nome = novo.cliente_id ? std::string() : conferido.nome,
        .validade = dominio::escrever_data(dominio::somar_dias(hoje, novo.validade_dias)),
        .reservar = novo.reservar,
        .vendedor_id = novo.vendedor_id,
        .usuario = ch.ator().login};
    const auto id = TRY(dados::orcamentos::inserir_orcamento(t, cab, conferido.itens, precos));
    // The quote is read back instead of being assembled from the input, so the screen and the
    // printout get what was stored, with its number.
    auto orcamento = TRY(dados::orcamentos::ler_orcamento(t, id));
    if (!orcamento) return std::unexpected(ErroDados::regra("Orçamento não encontrado."));
    return std::move(*orcamento);
}

// No audit record: a quote changes no stock and takes no money.
Retorno<OrcamentoCriado> orcamento_criar(const Chamada& ch, const dominio::NovoOrcamento& novo,
                                         bool imprimir) {
    // The input is checked before a connection is taken, and the transaction works from the
    // checked lines and name.
    auto conferido = dominio::conferir_orcamento(novo);
    if (!conferido) return recusa(std::move(conferido).error());
    OrcamentoCriado criado;
    criado.orcamento = TRY(dados::com_transacao(
        ch.pool(), [&](const Conexao& t) { return gravar_orcamento(t, ch, novo, *conferido); }));
    // Printing waits until com_transacao has returned successfully. A printer problem becomes a
    // warning inside a successful answer, because the quote is already stored.
    if (imprimir) criado.aviso_impressao = recibo_orcamento(ch, criado.orcamento);
    return criado;
}

Retorno<std::optional<dominio::Orcamento>> orcamento_obter(const Chamada& ch, std::int64_t id) {
    // An empty optional is a normal answer here. orcamento_imprimir turns the same result into a
    // refusal.
    return TRY(dados::orcamentos::carregar_orcamento(ch.pool(), id));
}

Retorno<std::vector<dominio::ResumoOrcamento>> orcamentos_listar(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), dados::orcamentos::listar_orcamentos));
}

Retorno<void> orcamento_cancelar(const Chamada& ch, std::int64_t id) {
    // The lambda is there to pass the user's login along with the id. Its flag is false for an
    // unknown quote and for one already closed, and neither leaves an audit record.
    const bool cancelado = TRY(dados::com_conexao(ch.pool(), [&](const Conexao& c) {
        return dados::orcamentos::cancelar_orcamento(c, id, ch.ator().login);
    }));
    if (!cancelado) return recusa("Orçamento não encontrado ou já fechado.");
    return auditar(ch, Auditoria{"orcamento_cancelado", {{"id", id}}});
}

Retorno<void> orcamento_imprimir(const Chamada& ch, std::int64_t id) {
    const auto orcamento = TRY(dados::orcamentos::carregar_orcamento(ch.pool(), id));
    if (!orcamento) return recusa(fmt::format("Orçamento nº {} não encontrado.", id));
    // Printing is the whole request here, so the printer's sentence is a refusal, whereas
    // orcamento_criar returns it as a warning.
    if (auto aviso = recibo_orcamento(ch, *orcamento)) return recusa(std::move(*aviso));
    return {};
}

// ---- consignment ----

struct CondicionalAberto {
    dominio::Condicional condicional;
    // The same convention as in OrcamentoCriado: a sentence here does not mean that the loan
    // failed.
    std::optional<std::string> aviso_impressao;
};
inline auto descrever(registro::De<CondicionalAberto>) {
    return registro::estrito("CondicionalAberto",
                             registro::campo("condicional", &CondicionalAberto::condicional),
                             registro::campo("aviso_impressao", &CondicionalAberto::aviso_impressao));
}

// Checks the input, stores the loan together with its audit record, then prints. The steps are
// ordered so that paper comes out only for a loan that was recorded.
Retorno<CondicionalAberto> condicional_abrir(const Chamada& ch, const dominio::NovoCondicional& novo) {
    auto conferido = dominio::conferir_condicional(novo);
    if (!conferido) return recusa(std::move(conferido).error());
    CondicionalAberto aberto;
    auto gravado = gravar_e_auditar(
        ch,
        [&](const Conexao& t) -> Resultado<dominio::Condicional> {
            // One reading of today sets the return deadline and is also handed to
            // abrir_condicional, so both work from the same day.
            const auto hoje = TRY(dados::caixa::ler_data_de_hoje(t));
            const dados::condicional::CabecalhoCondicional cab{
                .cliente_id = novo.cliente_id,
                .vendedor_id = novo.vendedor_id,
                .prazo = dominio::escrever_data(dominio::somar_dias(hoje, novo.prazo_dias)),
                .observacao = conferido->observacao,
                .usuario = ch.ator().login};
            const auto id = TRY(dados::condicional::abrir_condicional(t, cab, conferido->itens, hoje));
            // Read back on the same connection, so the audit record, the answer and the receipt
            // share the stored loan.
            auto lido = TRY(dados::condicional::ler_condicional(t, id));
            if (!lido) return std::unexpected(ErroDados::regra("Condicional não encontrado."));
            return std::move(*lido);
        },
        [&](const dominio::Condicional& k) {
            // The value comes from the stored loan, not from the request.
            return Auditoria{"condicional_aberto",
                             {{"cliente", k.cliente_id}, {"id", k.id}, {"valor", k.valor_com_cliente}}};
        });
    // A failed write or audit leaves here, before the receipt is attempted.
    if (!gravado) return std::unexpected(std::move(gravado).error());
    aberto.condicional = std::move(*gravado);
    aberto.aviso_impressao = recibo_condicional(ch, aberto.condicional);
    return aberto;
}

Retorno<dominio::Condicional> condicional_devolver(const Chamada& ch, std::int64_t id,
                                                   const std::vector<dominio::ItemPedido>& devolvidas) {
    // The limit counts lines, not pieces: one line with a quantity of 50 counts once. It is tested
    // before any database work.
    if (devolvidas.size() > dominio::maximo_linhas_pedido) return recusa("Peças demais.");
    return gravar_e_auditar(
        ch,
        [&](const Conexao& t) {
            return dados::condicional::registrar_devolucao(t, id, devolvidas, ch.ator().login);
        },
        [&](const dominio::Condicional& k) {
            // Each returned line becomes a pair of variation and quantity: two pieces of variation
            // 7 are recorded as [7,2].
            nlohmann::json pecas = nlohmann::json::array();
            for (const auto& d : devolvidas) pecas.push_back({d.variacao_id, d.quantidade});
            // situacao is taken from the loan as registrar_devolucao returned it, so the record
            // shows the state after this return, beside the pieces that came back.
            return Auditoria{
                "condicional_devolucao",
                {{"cliente", k.cliente_id}, {"id", k.id}, {"pecas", pecas}, {"situacao", k.situacao}}};
        });
}

Retorno<std::optional<dominio::Condicional>> condicional_obter(const Chamada& ch, std::int64_t id) {
    return TRY(dados::condicional::carregar_condicional(ch.pool(), id));
}

Retorno<std::vector<dominio::ResumoCondicional>> condicionais_listar(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), dados::condicional::listar_condicionais));
}

Retorno<void> condicional_imprimir(const Chamada& ch, std::int64_t id) {
    const auto condicional = TRY(dados::condicional::carregar_condicional(ch.pool(), id));
    if (!condicional) return recusa(fmt::format("Condicional nº {} não encontrado.", id));
    // As with orcamento_imprimir, a printer problem fails the request, since nothing else was
    // asked for.
    if (auto aviso = recibo_condicional(ch, *condicional)) return recusa(std::move(*aviso));
    return {};
}

// ---- cashback and birthdays ----

Retorno<dominio::RegrasCashback> cashback_regras_obter(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), dados::cashback::ler_regras_cashback));
}

Retorno<void> cashback_regras_salvar(const Chamada& ch, const dominio::RegrasCashback& regras) {
    // This check works the other way round from the validators above: it returns a sentence when
    // something is wrong and nothing when the rules are acceptable.
    if (auto frase = dominio::conferir_regras_cashback(regras)) return recusa(std::move(*frase));
    TRY(dados::com_conexao(ch.pool(), dados::cashback::gravar_regras_cashback, regras));
    return auditar(ch,
                   Auditoria{"cashback_regras",
                             {{"percentual", regras.percentual}, {"validade_dias", regras.validade_dias}}});
}

Retorno<dados::cashback::SaldoCashback> cashback_saldo(const Chamada& ch, std::int64_t cliente_id) {
    return TRY(
        dados::com_conexao(ch.pool(), [&](const Conexao& c) -> Resultado<dados::cashback::SaldoCashback> {
            // The balance is asked for as of today, with the date read on the same connection as
            // the balance.
            const auto hoje = TRY(dados::caixa::ler_data_de_hoje(c));
            return dados::cashback::ler_saldo_cashback(c, cliente_id, hoje);
        }));
}

Retorno<std::vector<dados::cashback::Aniversariante>> aniversariantes(const Chamada& ch, std::uint64_t mes) {
    // The month arrives unsigned, so only 0 and values from 13 up need refusing. The bound also
    // keeps the signed conversion below exact.
    if (mes < 1 || mes > 12) return recusa("Mês inválido.");
    return TRY(dados::com_conexao(ch.pool(), dados::cashback::listar_aniversariantes,
                                  static_cast<std::int64_t>(mes)));
}

}  // namespace

// Ties command names to the handlers above. They sit in an unnamed namespace, so this registration
// is how the rest of the program reaches them; a handler left out here cannot be called.
void registrar_comandos_moda(Comandos& c) {
    c.implementar("promocao_criar", promocao_criar);
    c.implementar("promocao_encerrar", promocao_encerrar);
    c.implementar("promocoes_listar", promocoes_listar);
    c.implementar("orcamento_criar", orcamento_criar);
    c.implementar("orcamento_obter", orcamento_obter);
    c.implementar("orcamentos_listar", orcamentos_listar);
    c.implementar("orcamento_cancelar", orcamento_cancelar);
    c.implementar("orcamento_imprimir", orcamento_imprimir);
    c.implementar("condicional_abrir", condicional_abrir);
    c.implementar("condicional_devolver", condicional_devolver);
    c.implementar("condicional_obter", condicional_obter);
    c.implementar("condicionais_listar", condicionais_listar);
    c.implementar("condicional_imprimir", condicional_imprimir);
    c.implementar("cashback_regras_obter", cashback_regras_obter);
    c.implementar("cashback_regras_salvar", cashback_regras_salvar);
    c.implementar("cashback_saldo", cashback_saldo);
    c.implementar("aniversariantes", aniversariantes);
}

}  // namespace balcora::app
