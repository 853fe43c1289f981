/*
 * Splits a credit sale into monthly instalments, works out what a stored instalment costs on a
 * given day, and checks the store-credit settings. The day is a parameter throughout, so no result
 * depends on the clock. Amounts are whole centavos and rates are hundredths of a percent, which is
 * why a rate is divided by 10000. Stored due dates arrive as text: calcular_encargos refuses one
 * it cannot read, while dias_de_atraso counts it as no delay.
 */
#include "dominio/crediario.hpp"

#include <algorithm>
#include <limits>

namespace balcora::dominio {

std::expected<void, ErroCliente> validar_regras_crediario(const RegrasCrediario& r) {
    using T = ErroCliente::Tipo;
    if (r.juros_mora > maximo_juros_mora_crediario) return std::unexpected(ErroCliente{.tipo = T::juros_mora});
    if (r.tolerancia_dias > maxima_tolerancia_crediario) return std::unexpected(ErroCliente{.tipo = T::tolerancia});
    if (r.parcelas_max < 1 || r.parcelas_max > maximo_parcelas_crediario) {
        return std::unexpected(ErroCliente::parcelas_ate(maximo_parcelas_crediario));
    }
    return {};
}

std::expected<std::vector<ParcelaPrevista>, ErroCliente> calcular_parcelas(Dinheiro total, std::uint8_t n,
                                                                           const Data& base,
                                                                           std::uint8_t parcelas_max) {
    if (n == 0 || n > parcelas_max) return std::unexpected(ErroCliente::parcelas_ate(parcelas_max));
    if (total < 1) return std::unexpected(ErroCliente{.tipo = ErroCliente::Tipo::limite});
    // Every instalment is at least one centavo, so a total of fewer centavos than
    // instalments allows only as many instalments as it has centavos.
    if (total < n) return std::unexpected(ErroCliente::parcelas_ate(std::min<Dinheiro>(total, parcelas_max)));

    const Dinheiro cada = total / n;
    const Dinheiro resto = total % n;
    std::vector<ParcelaPrevista> parcelas;
    parcelas.reserve(n);
    for (std::uint8_t j = 1; j <= n; ++j) {
        // Each date is counted from the base, so a short month does not shift the next ones. 1000
        // centavos in 3 gives 334, 333 and 333, which add up to the total exactly.
        parcelas.push_back({j, somar_meses(base, j), j == 1 ? cada + resto : cada});
    }
    return parcelas;
}

std::expected<ParcelaComEncargos, std::string> calcular_encargos(const LinhaParcela& l, const Data& dia) {
    ParcelaComEncargos p{.id = l.id,
                         .venda = l.venda_id,
                         .numero = l.numero,
                         .de = l.de,
                         .vencimento = l.vencimento,
                         .valor = l.valor,
                         .total = l.valor};
    // All three paid figures must be present; otherwise the instalment is charged as unpaid. On
    // this path the due date is not read and dias_atraso stays 0.
    if (l.multa_paga && l.juros_pago && l.total_pago) {
        p.multa = *l.multa_paga;
        p.juros = *l.juros_pago;
        p.desconto = l.desconto_pago.value_or(0);
        // The stored total is taken before the discount, so subtracting it leaves the money
        // received.
        p.total = *l.total_pago - p.desconto;
        p.paga_em = l.paga_em;
        if (l.forma) p.forma = forma_de_texto(*l.forma);
        return p;
    }
    const auto vencimento = data_de_texto(l.vencimento);
    if (!vencimento) return std::unexpected(std::string(FRASE_VENCIMENTO_INVALIDO));
    const std::int64_t dias = dias_desde_1970(dia) - dias_desde_1970(*vencimento);
    // On the due date itself nothing is owed beyond the value, which p.total already holds.
    if (dias <= 0) return p;

    using I = __int128;
    const I multa = I{l.valor} * multa_crediario / 10000;
    // The divisor is 10000 for the rate times 30 days, and 150000 is half of it, for the rounding.
    // 10000 centavos, 5 days late at rate 100, give 5150000 / 300000 = 17, where the exact figure
    // is 16.67.
    const I juros = (I{l.valor} * dias * l.juros_mora + 150000) / 300000;
    constexpr I maximo = std::numeric_limits<std::int64_t>::max();
    constexpr I minimo = std::numeric_limits<std::int64_t>::min();
    if (multa > maximo || multa < minimo || juros > maximo || juros < minimo)
        return std::unexpected(mensagem(ErroDinheiro::grande_demais));
    p.dias_atraso = dias;
    p.multa = static_cast<Dinheiro>(multa);
    p.juros = static_cast<Dinheiro>(juros);
    // Each charge can fit 64 bits while their sum does not, so the additions are checked too.
    auto total = somar(l.valor, p.multa);
    if (total) total = somar(*total, p.juros);
    if (!total) return std::unexpected(mensagem(total.error()));
    p.total = *total;
    return p;
}

std::int64_t dias_de_atraso(const std::optional<std::string>& vencimento, const Data& dia) {
    if (!vencimento) return 0;
    const auto d = data_de_texto(*vencimento);
    if (!d) return 0;
    return std::max<std::int64_t>(dias_desde_1970(dia) - dias_desde_1970(*d), 0);
}

Dinheiro desconto_antecipado(Dinheiro valor, Taxa taxa) {
    // Without this, a value of zero or less would make the cap of valor - 1 negative. Above it the
    // cap leaves at least one centavo to pay: 2 centavos at rate 10000 are discounted by 1.
    if (valor <= 1) return 0;
    const __int128 d = __int128{valor} * taxa / 10000;
    return static_cast<Dinheiro>(std::min<__int128>(d, valor - 1));
}

bool forma_de_recebimento(FormaPagamento forma) {
    // Forms are listed one by one, so a new one answers false until it is added here.
    return forma == FormaPagamento::dinheiro || forma == FormaPagamento::pix || forma == FormaPagamento::debito ||
           forma == FormaPagamento::credito;
}

std::string texto_regras_crediario(Taxa juros_mora) {
    return "Em atraso: multa de " + texto_percentual(multa_crediario) + " sobre a parcela e juros de mora de " +
           texto_percentual(juros_mora) + " ao mês, proporcionais aos dias.";
}

}  // namespace balcora::dominio
