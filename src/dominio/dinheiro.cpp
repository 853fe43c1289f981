/*
 * Does overflow-checked arithmetic on amounts in centavos, writes amounts, rates and promotions as
 * Brazilian text, reads typed amounts back, and checks cash-register input. Failures come back as
 * the error side of std::expected, so a caller has to test the result before using the amount. The
 * two rounded divisions compute in 128 bits and narrow through caber_em_64, while ler_dinheiro
 * checks its own range because the limit depends on the sign. No state is kept between calls.
 */
#include "dominio/dinheiro.hpp"

#include <fmt/format.h>

#include <limits>

#include "dominio/inteiros.hpp"

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr i128 minimo64 = std::numeric_limits<std::int64_t>::min();
constexpr i128 maximo64 = std::numeric_limits<std::int64_t>::max();

ResultadoDinheiro<std::int64_t> caber_em_64(i128 v) {
    if (v < minimo64 || v > maximo64) return std::unexpected(ErroDinheiro::grande_demais);
    return static_cast<std::int64_t>(v);
}

// Magnitude of a signed amount; the most negative value has one too.
std::uint64_t magnitude(std::int64_t v) {
    // Subtracting unsigned avoids negating -2^63 as a signed value, which would overflow; modulo
    // 2^64 the result is 2^63.
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string agrupar_milhares(std::uint64_t n) {
    const std::string digitos = fmt::format("{}", n);
    std::string saida;
    saida.reserve(digitos.size() + digitos.size() / 3);
    for (std::size_t j = 0; j < digitos.size(); ++j) {
        // A point goes before a digit when the digits from it to the end are a multiple of three:
        // 1234567 gets one at j = 1 (6 left) and j = 4 (3 left). Without j > 0, 123456 would start
        // with a point.
        if (j > 0 && (digitos.size() - j) % 3 == 0) saida.push_back('.');
        saida.push_back(digitos[j]);
    }
    return saida;
}

// No point at all, or 1 to 3 characters before the first point and exactly 3 after each one.
bool milhares_bem_agrupados(std::string_view reais) {
    std::size_t ponto = reais.find('.');
    if (ponto == std::string_view::npos) return true;
    if (ponto == 0 || ponto > 3) return false;
    while (ponto != std::string_view::npos) {
        const std::size_t proximo = reais.find('.', ponto + 1);
        const std::size_t fim = proximo == std::string_view::npos ? reais.size() : proximo;
        // In "1.234.56" the first group has 5 - 1 - 1 = 3 characters but the last has 8 - 5 - 1 =
        // 2, so it is refused. Only lengths count here; ler_dinheiro checks the digits.
        if (fim - ponto - 1 != 3) return false;
        ponto = proximo;
    }
    return true;
}

}  // namespace

std::string mensagem(ErroDinheiro e) {
    switch (e) {
        case ErroDinheiro::grande_demais: return "O valor ficou grande demais para ser calculado.";
        case ErroDinheiro::valor_invalido: return "Valor inválido: use números como 27,90.";
    }
    return "Valor inválido: use números como 27,90.";
}

ResultadoDinheiro<Dinheiro> somar(Dinheiro a, Dinheiro b) {
    Dinheiro r;
    if (__builtin_add_overflow(a, b, &r)) return std::unexpected(ErroDinheiro::grande_demais);
    return r;
}

ResultadoDinheiro<Dinheiro> subtrair(Dinheiro a, Dinheiro b) {
    Dinheiro r;
    if (__builtin_sub_overflow(a, b, &r)) return std::unexpected(ErroDinheiro::grande_demais);
    return r;
}

ResultadoDinheiro<Dinheiro> multiplicar(Dinheiro valor, std::int64_t quantidade) {
    Dinheiro r;
    if (__builtin_mul_overflow(valor, quantidade, &r)) return std::unexpected(ErroDinheiro::grande_demais);
    return r;
}

ResultadoDinheiro<Dinheiro> somar_todos(std::span<const Dinheiro> valores) {
    Dinheiro total = 0;
    for (Dinheiro v : valores) {
        // Every partial sum must fit, so order matters: the largest amount, then 1, then -1 fails
        // although the full sum would fit. An empty list gives 0.
        auto r = somar(total, v);
        if (!r) return r;
        total = *r;
    }
    return total;
}

ResultadoDinheiro<Dinheiro> percentual_de(Dinheiro valor, Taxa taxa) {
    // |valor| < 2^63 and taxa < 2^32: the product stays below 2^95.
    const i128 n = static_cast<i128>(valor) * static_cast<i128>(taxa) + 5000;
    // 2790 at rate 1250 gives 3487500 + 5000 = 3492500, which floors to 349 for an exact 348.75. A
    // rate above 10000 can still push the quotient out of 64 bits.
    return caber_em_64(dividir_piso(n, 10000));
}

ResultadoDinheiro<std::int64_t> dividir_proporcional(std::int64_t valor, std::int64_t total, std::int64_t parte) {
    // Leaving here keeps a zero or negative divisor out of the division below.
    if (total < 1) return 0;
    // 2 × valor × parte reaches 2^127 for two most negative operands; a product that does not fit
    // even in 128 bits would give a quotient far beyond 64 bits anyway.
    i128 n;
    if (__builtin_mul_overflow(static_cast<i128>(valor), static_cast<i128>(parte), &n) ||
        __builtin_mul_overflow(n, i128{2}, &n) || __builtin_add_overflow(n, static_cast<i128>(total), &n)) {
        return std::unexpected(ErroDinheiro::grande_demais);
    }
    // Doubling both sides adds half of an odd total exactly: 100 × 2 ÷ 3 becomes (400 + 3) ÷ 6,
    // which floors to 67.
    return caber_em_64(dividir_piso(n, 2 * static_cast<i128>(total)));
}

std::string texto_dinheiro(Dinheiro valor) {
    const std::uint64_t m = magnitude(valor);
    return fmt::format("{}R$ {},{:02}", valor < 0 ? "-" : "", agrupar_milhares(m / 100), m % 100);
}

ResultadoDinheiro<Dinheiro> ler_dinheiro(std::string_view entrada) {
    std::string_view t = aparar(entrada);
    const auto invalido = std::unexpected(ErroDinheiro::valor_invalido);

    bool negativo = false;
    if (t.starts_with('-')) {
        negativo = true;
        t.remove_prefix(1);
    }
    if (t.starts_with("R$")) {
        t.remove_prefix(2);
        t = aparar_inicio(t);
    }

    // Thousands points must group the reais by three: "27.90" is someone's R$ 27,90 typed with a
    // point, and reading it as R$ 2.790,00 would be silently wrong.
    if (!milhares_bem_agrupados(t.substr(0, t.find(',')))) return invalido;
    u128 reais = 0;
    std::size_t digitos_reais = 0;
    std::size_t i = 0;
    // The scan goes on after the cap below, so a bad character later in a huge number still gives
    // valor_invalido, not grande_demais.
    for (; i < t.size() && t[i] != ','; ++i) {
        if (t[i] == '.') continue;
        if (!eh_digito_ascii(t[i])) return invalido;
        reais = reais * 10 + static_cast<unsigned>(t[i] - '0');
        ++digitos_reais;
        // Past 2^64 the amount is out of range whatever follows; stopping here keeps 128 bits enough.
        if (reais > u128{std::numeric_limits<std::uint64_t>::max()}) reais = u128{1} << 64;
    }
    // Counting digits tells "0" from no digits at all; "", "-", "R$" and ",50" end here.
    if (digitos_reais == 0) return invalido;

    unsigned centavos = 0;
    if (i < t.size()) {
        const std::string_view fracao = t.substr(i + 1);
        if (fracao.empty() || fracao.size() > 2) return invalido;
        for (char c : fracao) {
            if (!eh_digito_ascii(c)) return invalido;
        }
        // A single digit means tens of centavos: ",5" is 50 and ",05" is 5.
        centavos = static_cast<unsigned>(fracao[0] - '0') * 10 + (fracao.size() == 2 ? fracao[1] - '0' : 0);
    }

    const u128 total = reais * 100 + centavos;
    // The negative side reaches one centavo further, to 2^63. The sign is applied in 128 bits
    // below because +2^63 has no 64-bit signed form.
    const u128 limite = negativo ? u128{1} << 63 : (u128{1} << 63) - 1;
    if (total > limite) return std::unexpected(ErroDinheiro::grande_demais);
    return negativo ? static_cast<Dinheiro>(-static_cast<i128>(total)) : static_cast<Dinheiro>(total);
}

std::string texto_percentual(Taxa taxa) {
    const Taxa inteiro = taxa / 100;
    const Taxa fracao = taxa % 100;
    // Whole rates must leave first, or 1200 would reach the last line and print "12,0%". After
    // that 1205 gives "12,05%" and 1250 gives "12,5%".
    if (fracao == 0) return fmt::format("{}%", inteiro);
    if (fracao % 10 != 0) return fmt::format("{},{:02}%", inteiro, fracao);
    return fmt::format("{},{}%", inteiro, fracao / 10);
}

std::string texto_promocao(const RegraPromocao& regra) {
    if (const auto* lp = std::get_if<PromocaoLevePague>(&regra)) {
        return fmt::format("Leve {} pague {}", lp->leve, lp->pague);
    }
    // std::get throws on any other alternative, so a new kind of promotion needs its own branch
    // before this line.
    return texto_percentual(std::get<PromocaoPercentual>(regra).percentual) + " de desconto";
}

std::string mensagem(const ErroCaixa& e) {
    switch (e.tipo) {
        case ErroCaixa::Tipo::valor_nao_positivo: return "O valor precisa ser maior que zero.";
        case ErroCaixa::Tipo::acima_do_maximo: return "O valor passou do máximo aceito. Confira o que foi digitado.";
        case ErroCaixa::Tipo::fundo_negativo: return "O fundo de troco não pode ser negativo.";
        case ErroCaixa::Tipo::motivo_longo: return "O motivo pode ter no máximo 100 letras.";
        case ErroCaixa::Tipo::acima_da_gaveta:
            return "O valor é maior do que o disponível na gaveta. Confira o que foi digitado ou chame o gerente.";
        // Only this kind gives erro_dinheiro a meaning; the other kinds carry its default value.
        case ErroCaixa::Tipo::dinheiro: return mensagem(e.erro_dinheiro);
    }
    return mensagem(e.erro_dinheiro);
}

std::expected<void, ErroCaixa> conferir_valor_caixa(Dinheiro valor) {
    if (valor < 1) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::valor_nao_positivo});
    if (valor > maximo_caixa) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::acima_do_maximo});
    return {};
}

std::expected<void, ErroCaixa> conferir_fundo_caixa(Dinheiro valor) {
    if (valor < 0) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::fundo_negativo});
    if (valor > maximo_caixa) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::acima_do_maximo});
    return {};
}

std::expected<void, ErroCaixa> conferir_motivo_caixa(std::string_view motivo) {
    if (contar_caracteres(motivo) > maximo_motivo_caixa) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::motivo_longo});
    return {};
}

std::expected<void, ErroCaixa> conferir_retirada(Dinheiro valor, Dinheiro na_gaveta) {
    // Only the drawer limit is tested, and taking exactly what it holds passes. Zero and negative
    // values pass too; conferir_valor_caixa is the check that refuses them.
    if (valor > na_gaveta) return std::unexpected(ErroCaixa{ErroCaixa::Tipo::acima_da_gaveta});
    return {};
}

}  // namespace balcora::dominio
