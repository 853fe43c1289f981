// Bills to pay: typed by hand or made from an invoice's instalments, paid from
// this computer's drawer or outside it, cancelled, summarised and listed.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/acesso.hpp"
#include "dados/contas_pagar/contas_pagar.hpp"
#include "dominio/contas_pagar/contas.hpp"
#include "integracoes/nfe/leitor_nfe.hpp"

namespace balcora::app {

namespace {

namespace cp = dados::contas_pagar;
using dados::Conexao;
using dados::ErroDados;
using dados::Resultado;

// The plan is made before any transaction starts, so refused input never reaches the database.
// When only the audit fails, the caller gets an error although the bills are stored: an error here
// does not prove that nothing was written.
Retorno<std::vector<std::int64_t>> conta_lancar(const Chamada& ch, const dominio::NovaConta& conta) {
    auto contas = dominio::planejar_contas(conta);
    if (!contas) return std::unexpected(Falha(dominio::mensagem(contas.error())));
    return gravar_e_auditar(
        ch, [&](const Conexao& c) { return cp::inserir_contas(c, *contas, ch.ator().login); },
        [&](const std::vector<std::int64_t>& ids) {
            return Auditoria{"conta_lancada", {{"ids", ids}, {"valor", conta.valor}}};
        });
}

// The drawer of this computer pays the bill: a withdrawal of the open shift,
// never beyond the cash it holds.
Resultado<std::int64_t> sangria_da_conta(const Conexao& c, const Chamada& ch, std::int64_t id,
                                         const cp::ContaParaPagar& conta) {
    // Uses the caller's connection, so the balance read here and the withdrawal below belong to
    // the same transaction as the payment itself.
    const auto gaveta = TRY(cp::gaveta_aberta(c, ch.estado.computador));
    if (!gaveta) {
        return std::unexpected(
            ErroDados::regra("Para pagar com o dinheiro da gaveta, o caixa precisa estar aberto."));
    }
    // Withdrawals and refunds enter negated, so one sum gives the cash at hand: a float of 100,
    // sales of 250, supplies of 50, receipts of 0, withdrawals of 80 and refunds of 20 leave 300.
    // A sum that fails refuses the payment.
    const dominio::Dinheiro entradas[] = {gaveta->fundo,        gaveta->vendas,    gaveta->suprimentos,
                                          gaveta->recebimentos, -gaveta->sangrias, -gaveta->devolucoes};
    auto na_gaveta = dominio::somar_todos(entradas);
    if (!na_gaveta) return std::unexpected(dados::de_regra(na_gaveta.error()));
    // The comparison is strict: with 300 in the drawer, a bill of 300 is paid and empties it,
    // while one of 301 is refused.
    if (conta.valor > *na_gaveta) {
        return std::unexpected(ErroDados::regra(dominio::frase_gaveta_insuficiente(*na_gaveta, conta.valor)));
    }
    return cp::inserir_sangria(c, gaveta->turno_id, conta.valor,
                               dominio::motivo_da_sangria(id, conta.descricao), ch.ator().login);
}

Retorno<void> conta_pagar(const Chamada& ch, std::int64_t id, dominio::FormaDaConta forma) {
    return gravar_e_auditar(
        ch,
        [&](const Conexao& c) -> Resultado<void> {
            // Read inside the write transaction, which holds SQLite's write lock from its start,
            // so no other connection can pay or cancel the bill between this check and
            // marcar_paga.
            const auto conta = TRY(cp::ler_conta_para_pagar(c, id));
            if (!conta) return std::unexpected(ErroDados::regra("Conta não encontrada."));
            if (!conta->aberta)
                return std::unexpected(ErroDados::regra("Esta conta já foi paga ou cancelada."));
            std::optional<std::int64_t> sangria;
            // Only this form touches the drawer; for the others the withdrawal id stays empty. A
            // refusal here returns before the bill is marked, and a failure to mark it rolls the
            // withdrawal back as well.
            if (forma == dominio::FormaDaConta::caixa) sangria = TRY(sangria_da_conta(c, ch, id, *conta));
            return cp::marcar_paga(c, id, ch.ator().login, forma, sangria);
        },
        [&] {
            return Auditoria{"conta_paga", {{"forma", dominio::nome_forma(forma)}, {"id", id}}};
        });
}

// Does not go through gravar_e_auditar, which audits a write whenever it returns without an error.
// Here a bill that could not be cancelled comes back as false, not as an error, and must end
// without an audit record.
Retorno<void> conta_cancelar(const Chamada& ch, std::int64_t id, const std::string& motivo) {
    auto normalizado = dominio::normalizar_motivo_cancelamento_conta(motivo);
    if (!normalizado) return std::unexpected(Falha(dominio::mensagem(normalizado.error())));
    // One conditional statement: of a cancellation racing a payment, one wins.
    const bool cancelada = TRY(dados::com_conexao(ch.pool(), [&](const Conexao& c) {
        return cp::cancelar_conta(c, id, ch.ator().login, *normalizado);
    }));
    if (!cancelada) return std::unexpected(Falha("Conta não encontrada, já paga ou já cancelada."));
    return auditar(ch, Auditoria{"conta_cancelada", {{"id", id}}});
}

Retorno<cp::ResumoContas> contas_resumo(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), cp::resumir_contas));
}

Retorno<std::vector<cp::ContaAPagar>> contas_listar(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), [](const Conexao& c) { return cp::listar_contas(c); }));
}

Retorno<std::int64_t> conta_da_nota(const Chamada& ch, std::int64_t nota_id) {
    // The XML is read and parsed before the write transaction opens, so other writers are not kept
    // waiting while a long invoice is parsed.
    const auto xml = TRY(dados::com_conexao(ch.pool(), cp::ler_xml_da_nota, nota_id));
    if (!xml) return std::unexpected(Falha("Nota de compra não encontrada."));
    auto nota = integracoes::ler_nfe(*xml);
    if (!nota) return std::unexpected(Falha(dominio::mensagem(nota.error())));
    if (nota->duplicatas.empty()) {
        return std::unexpected(Falha("A nota não traz duplicatas (vencimentos). Lance a conta à mão."));
    }
    std::vector<dominio::DuplicataDaNota> duplicatas;
    for (const auto& d : nota->duplicatas) duplicatas.push_back({d.numero, d.vencimento, d.valor});

    return gravar_e_auditar(
        ch,
        [&](const Conexao& c) -> Resultado<std::int64_t> {
            // Looked up again because the invoice may have gone since its XML was read. The number
            // and supplier name given to the plan come from this row, while the instalments come
            // from the XML.
            const auto dados_nota = TRY(cp::ler_nota_das_contas(c, nota_id));
            if (!dados_nota) return std::unexpected(ErroDados::regra("Nota de compra não encontrada."));
            auto contas = dominio::planejar_contas_da_nota(duplicatas, std::to_string(dados_nota->numero),
                                                           dados_nota->fornecedor_nome);
            if (!contas) return std::unexpected(dados::de_regra(contas.error()));
            return cp::inserir_contas_da_nota(c, nota_id, *contas, ch.ator().login);
        },
        [&](std::int64_t lancadas) {
            return Auditoria{"contas_da_nota", {{"lancadas", lancadas}, {"nota", nota_id}}};
        });
}

}  // namespace

void registrar_comandos_contas_pagar(Comandos& c) {
    c.implementar("conta_lancar", conta_lancar);
    c.implementar("conta_pagar", conta_pagar);
    c.implementar("conta_cancelar", conta_cancelar);
    c.implementar("contas_resumo", contas_resumo);
    c.implementar("contas_listar", contas_listar);
    c.implementar("conta_da_nota", conta_da_nota);
}

}  // namespace balcora::app
