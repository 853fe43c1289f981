/*
 * Reads customers' store-credit instalments and records their payment, one at a time or several
 * with an early-payment discount. An instalment counts as paid once crediario_pagamentos has a row
 * for it; its own row is not updated. Both payment functions need an open shift on the computer,
 * refuse paid instalments and cancelled sales, compute the charges for today, insert the payment
 * and only then read the remaining debt. They run inside the caller's transaction, which must be
 * rolled back on an error, while ler_crediario_do_cliente takes its own connection from the pool.
 */
#include "dados/crediario/crediario.hpp"

#include "dados/acesso.hpp"
#include "dados/caixa/turnos.hpp"

namespace balcora::dados::crediario {

namespace {

using dominio::Dinheiro;
using dominio::LinhaParcela;
using dominio::ParcelaComEncargos;

// The LEFT JOIN keeps unpaid instalments, with NULL in the payment columns; an empty total_pago is
// how the code below recognises them. The subquery de counts the sale's instalments, paid or not,
// so a row can read as 2 of 5.
constexpr std::string_view linha_parcela =
    "SELECT p.id, p.venda_id, p.numero, "
    "(SELECT COUNT(*) FROM crediario_parcelas x WHERE x.venda_id = p.venda_id) AS de, "
    "p.vencimento, p.valor, p.juros_mora, strftime('%d/%m/%Y %H:%M', g.quando, 'localtime') AS paga_em, g.forma, "
    "g.multa AS multa_paga, g.juros AS juros_pago, g.total AS total_pago, g.desconto AS desconto_pago "
    "FROM crediario_parcelas p LEFT JOIN crediario_pagamentos g ON g.parcela_id = p.id ";

const std::string parcela_por_id = std::string(linha_parcela) + "WHERE p.id = ?1";
// An instalment of another customer gives no row, the same as an unknown id.
const std::string parcela_do_cliente = std::string(linha_parcela) + "WHERE p.id = ?1 AND p.cliente_id = ?2";
// Driven by the customer's open set, so her paid instalments are not walked;
// the set's own conditions are checked again on each row.
const std::string abertas_do_cliente =
    std::string(linha_parcela) +
    "WHERE p.id IN (SELECT parcela_id FROM crediario_abertas WHERE cliente_id = ?1) "
    "AND p.cliente_id = ?1 AND g.parcela_id IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos v WHERE v.venda_id = p.venda_id) "
    "ORDER BY p.vencimento, p.venda_id, p.numero";
// The id settles the order of payments recorded at the same instant, which one settlement can
// produce.
const std::string pagas_do_cliente = std::string(linha_parcela) +
                                     "WHERE p.cliente_id = ?1 AND g.parcela_id IS NOT NULL "
                                     "ORDER BY g.quando DESC, p.id DESC LIMIT 50";

Resultado<ParcelaComEncargos> encargos(const LinhaParcela& l, const dominio::Data& dia) {
    auto p = dominio::calcular_encargos(l, dia);
    if (!p) return std::unexpected(ErroDados::regra(p.error()));
    return *p;
}

// One instalment whose charges can't be computed fails the whole list, so the caller never gets a
// partial one.
Resultado<std::vector<ParcelaComEncargos>> com_encargos(const std::vector<LinhaParcela>& linhas,
                                                         const dominio::Data& dia) {
    std::vector<ParcelaComEncargos> r;
    r.reserve(linhas.size());
    for (const auto& l : linhas) r.push_back(TRY(encargos(l, dia)));
    return r;
}

// EXISTS returns a row in either case, so the fallback only unwraps the optional.
Resultado<bool> venda_cancelada(const Conexao& t, std::int64_t venda_id) {
    return TRY(um<bool>(t, "SELECT EXISTS (SELECT 1 FROM venda_cancelamentos WHERE venda_id = ?1)", venda_id))
        .value_or(false);
}

Resultado<std::int64_t> turno_aberto(const Conexao& t, std::string_view computador) {
    auto turno = TRY(caixa::buscar_turno_aberto(t, computador));
    if (!turno) return std::unexpected(ErroDados::regra(std::string(FRASE_SEM_CAIXA)));
    return turno->id;
}

// Stores the total before the discount, with the discount beside it, so the amount received is
// total minus desconto. Pass p before its total is reduced. The authoriser is kept only on rows
// that carry a discount, even when the caller gives one for the whole settlement.
Resultado<void> inserir_pagamento(const Conexao& t, const ParcelaComEncargos& p, std::int64_t turno,
                                  dominio::FormaPagamento forma, std::string_view login, Dinheiro desconto,
                                  const std::optional<std::string>& autorizado_por) {
    return t.executar(
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario, "
        "desconto, desconto_autorizado_por) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        p.id, turno, dominio::nome_da_forma(forma), p.valor, p.multa, p.juros, p.total, login, desconto,
        desconto > 0 ? autorizado_por : std::nullopt);
}

}  // namespace

Resultado<dominio::RegrasCrediario> ler_regras_crediario(const Conexao& c) {
    auto r = TRY(um<dominio::RegrasCrediario>(
        c, "SELECT juros_mora, tolerancia_dias, parcelas_max FROM crediario_regras WHERE id = 1"));
    if (!r) return std::unexpected(ErroDados::consulta("crediario_regras sem a linha 1"));
    return *r;
}

// Only updates: row 1 must already exist, as ler_regras_crediario also requires.
Resultado<void> gravar_regras_crediario(const Conexao& c, const dominio::RegrasCrediario& regras) {
    return c.executar(
        "UPDATE crediario_regras SET juros_mora = ?1, tolerancia_dias = ?2, parcelas_max = ?3 WHERE id = 1",
        std::int64_t{regras.juros_mora}, std::int64_t{regras.tolerancia_dias}, std::int64_t{regras.parcelas_max});
}

// The debt is face value, without late charges. The delay is measured from the oldest open due
// date; with nothing open, MIN yields NULL and the sum is 0.
Resultado<DividaDoCliente> ler_divida_do_cliente(const Conexao& c, std::int64_t cliente_id, const dominio::Data& dia) {
    auto linha = TRY(um<std::tuple<std::int64_t, std::optional<std::string>>>(
        c, "SELECT COALESCE(SUM(valor), 0), MIN(vencimento) FROM crediario_em_aberto WHERE cliente_id = ?1",
        cliente_id));
    if (!linha) return DividaDoCliente{};
    return DividaDoCliente{std::get<0>(*linha), dominio::dias_de_atraso(std::get<1>(*linha), dia)};
}

Resultado<std::optional<LinhaParcela>> ler_parcela(const Conexao& c, std::int64_t id,
                                                   std::optional<std::int64_t> cliente_id) {
    if (cliente_id) return um<LinhaParcela>(c, parcela_do_cliente, id, *cliente_id);
    return um<LinhaParcela>(c, parcela_por_id, id);
}

Resultado<std::vector<LinhaParcela>> ler_parcelas_abertas(const Conexao& c, std::int64_t cliente_id) {
    return todas<LinhaParcela>(c, abertas_do_cliente, cliente_id);
}

Resultado<std::optional<CrediarioDoCliente>> ler_crediario_do_cliente(Pool& pool, std::int64_t id) {
    // Carries the raw rows out of the read, so the charges are computed after it has ended. Both
    // lists use the one date read there, so they agree even around midnight.
    struct Lido {
        ClienteResumo cliente;
        dominio::Data hoje;
        std::vector<LinhaParcela> abertas, pagas;
    };
    auto lido = TRY(com_leitura(pool, [&](const Conexao& c) -> Resultado<std::optional<Lido>> {
        auto cliente = TRY(ler_cliente_resumo(c, id));
        if (!cliente) return std::optional<Lido>{};
        auto hoje = TRY(caixa::ler_data_de_hoje(c));
        auto abertas = TRY(ler_parcelas_abertas(c, id));
        auto pagas = TRY(todas<LinhaParcela>(c, pagas_do_cliente, id));
        return Lido{std::move(*cliente), hoje, std::move(abertas), std::move(pagas)};
    }));
    if (!lido) return std::optional<CrediarioDoCliente>{};
    auto abertas = TRY(com_encargos(lido->abertas, lido->hoje));
    auto pagas = TRY(com_encargos(lido->pagas, lido->hoje));
    return CrediarioDoCliente{std::move(lido->cliente), dominio::escrever_data(lido->hoje), std::move(abertas),
                              std::move(pagas)};
}

// The amount is not a parameter: it is computed here from the stored instalment and today's date,
// so a figure left on a screen since yesterday can't be charged.
Resultado<ParcelaRecebida> receber_parcela(const Conexao& t, std::string_view computador, std::string_view login,
                                           std::int64_t parcela_id, dominio::FormaPagamento forma) {
    const auto turno = TRY(turno_aberto(t, computador));
    const auto hoje = TRY(caixa::ler_data_de_hoje(t));
    auto linha = TRY(ler_parcela(t, parcela_id));
    if (!linha) return std::unexpected(ErroDados::regra("Parcela não encontrada. Atualize a tela."));
    if (linha->total_pago) return std::unexpected(ErroDados::regra("Esta parcela já foi paga."));
    if (TRY(venda_cancelada(t, linha->venda_id)))
        return std::unexpected(ErroDados::regra("A venda desta parcela foi cancelada."));
    auto parcela = TRY(encargos(*linha, hoje));
    TRY(inserir_pagamento(t, parcela, turno, forma, login, 0, std::nullopt));

    auto cliente = TRY(um<std::tuple<std::string, std::string, std::int64_t>>(
        t, "SELECT c.nome, c.cpf, c.id FROM clientes c JOIN crediario_parcelas p ON p.cliente_id = c.id WHERE p.id = ?1",
        parcela_id));
    if (!cliente) return std::unexpected(ErroDados::consulta("parcela sem cliente"));
    // Read after the insert, so that the balance takes this payment into account.
    const auto divida = TRY(ler_divida_do_cliente(t, std::get<2>(*cliente), hoje));
    auto data_hora = TRY(caixa::ler_data_hora_local(t));
    // The instalment was read before it was paid, so its payment fields are filled in here. The
    // time is copied because the return moves it.
    parcela.paga_em = data_hora;
    parcela.forma = forma;
    return ParcelaRecebida{std::get<0>(*cliente), std::get<1>(*cliente), std::move(parcela), std::move(data_hora),
                           divida.em_aberto};
}

// Writes one payment per id. A repeated id is refused as already paid, since the second pass finds
// the row the first one inserted. An empty list writes nothing and returns zero sums with the
// current debt.
Resultado<Quitacao> quitar_parcelas(const Conexao& t, std::string_view computador, std::string_view login,
                                    std::int64_t cliente_id, std::span<const std::int64_t> ids,
                                    dominio::FormaPagamento forma, dominio::Taxa taxa,
                                    const std::optional<std::string>& autorizado_por) {
    const auto turno = TRY(turno_aberto(t, computador));
    const auto hoje = TRY(caixa::ler_data_de_hoje(t));
    auto cliente = TRY(um<std::tuple<std::string, std::string, bool>>(
        t, "SELECT nome, cpf, removido_em IS NOT NULL FROM clientes WHERE id = ?1", cliente_id));
    if (!cliente) return std::unexpected(ErroDados::regra("Cliente não encontrado. Atualize a tela."));
    if (std::get<2>(*cliente))
        return std::unexpected(ErroDados::regra("Este cadastro foi removido a pedido do cliente."));

    Quitacao q{.cliente = std::get<0>(*cliente), .cpf = std::get<1>(*cliente)};
    const auto dia = dominio::dias_desde_1970(hoje);
    for (const std::int64_t id : ids) {
        auto linha = TRY(ler_parcela(t, id, cliente_id));
        if (!linha) return std::unexpected(ErroDados::regra("Uma das parcelas não é deste cliente. Atualize a tela."));
        if (linha->total_pago) return std::unexpected(ErroDados::regra("Uma das parcelas já foi paga. Atualize a tela."));
        if (TRY(venda_cancelada(t, linha->venda_id)))
            return std::unexpected(ErroDados::regra("A venda de uma das parcelas foi cancelada."));
        const auto vencimento = dominio::data_de_texto(linha->vencimento);
        // Only an instalment due after today earns the discount: on the 10th, one due on the 11th
        // does and one due on the 10th doesn't. A due date that can't be parsed gets none.
        const bool antecipada = vencimento && dominio::dias_desde_1970(*vencimento) > dia;
        auto parcela = TRY(encargos(*linha, hoje));
        // The discount is taken on the face value, not on the total with charges.
        const Dinheiro desconto = antecipada ? dominio::desconto_antecipado(parcela.valor, taxa) : 0;
        TRY(inserir_pagamento(t, parcela, turno, forma, login, desconto, autorizado_por));
        // Both sums are checked for overflow before they replace the running totals.
        auto bruto = dominio::somar(q.bruto, parcela.total);
        auto soma_descontos = dominio::somar(q.desconto, desconto);
        if (!bruto || !soma_descontos)
            return std::unexpected(ErroDados::regra(dominio::mensagem(dominio::ErroDinheiro::grande_demais)));
        q.bruto = *bruto;
        q.desconto = *soma_descontos;
        // Reduced only now, after the insert and the gross sum have used the full total. With a
        // total of 10000 and a discount of 300, the payment row holds 10000 and 300, q.bruto grows
        // by 10000, q.desconto by 300, and the returned instalment shows 9700.
        parcela.total -= desconto;
        parcela.desconto = desconto;
        parcela.forma = forma;
        q.parcelas.push_back(std::move(parcela));
    }
    // Read once after the loop, when all the payments are in place, so it is what the customer
    // still owes beyond this settlement.
    q.restante_em_aberto = TRY(ler_divida_do_cliente(t, cliente_id, hoje)).em_aberto;
    q.data_hora = TRY(caixa::ler_data_hora_local(t));
    return q;
}

}  // namespace balcora::dados::crediario
