/*
 * Turns an invoice line into whole stock units and a cost for each. fator_conversao can derive the
 * factor from the line's two quantities; converter_item_nota applies a factor, takes the line's
 * full cost from total_item_nota and divides it by the units. Failures travel as an ErroNfe, which
 * mensagem turns into a sentence.
 */
#include "dominio/nfe.hpp"

namespace balcora::dominio {

namespace {

// The product's name goes along as texto because mensagem starts the sentence with it.
ErroNfe fora_do_limite(const ItemNota& item) {
    return {ErroNfe::Tipo::fora_do_limite, item.xProd};
}

}  // namespace

std::string mensagem(const ErroNfe& e) {
    switch (e.tipo) {
        case ErroNfe::Tipo::chave_invalida:
            return "Chave de acesso inválida: " + e.texto;
        case ErroNfe::Tipo::xml_invalido:
            return "XML da nota inválido: " + e.texto;
        case ErroNfe::Tipo::outro:
            return e.texto;
        case ErroNfe::Tipo::fator_invalido:
            return "Fator de conversão deve ficar entre 1 e 10.000.";
        case ErroNfe::Tipo::conversao_nao_inteira:
            return e.texto +
                   ": a quantidade convertida não dá unidades inteiras. Confira o fator (ex.: caixa com 12 = fator 12).";
        case ErroNfe::Tipo::fora_do_limite:
            return e.texto + ": quantidade ou valor fora do limite.";
    }
    return e.texto;
}

// Product value less discount, plus expenses, IPI and ICMS-ST. The sign is tested only on the
// final sum.
std::expected<Dinheiro, ErroNfe> total_item_nota(const ItemNota& item) {
    auto liquido = subtrair(item.vProd, item.vDesc);
    if (!liquido) return std::unexpected(fora_do_limite(item));
    const Dinheiro parcelas[] = {*liquido, item.despesas, item.vIPI, item.vICMSST};
    auto total = somar_todos(parcelas);
    if (!total || *total < 0) return std::unexpected(fora_do_limite(item));
    return *total;
}

// A qTrib of 120 over a qCom of 10 gives 12, while 125 over 10 gives nothing because the division
// leaves a remainder. Both must be in the same scale.
std::optional<std::uint32_t> fator_conversao(std::int64_t qTrib, std::int64_t qCom) {
    if (qTrib <= 0 || qCom <= 0 || qTrib % qCom != 0) return std::nullopt;
    const std::int64_t q = qTrib / qCom;
    if (q < fator_minimo || q > fator_maximo) return std::nullopt;
    return static_cast<std::uint32_t>(q);
}

std::expected<ItemConvertido, ErroNfe> converter_item_nota(const ItemNota& item, std::uint32_t fator) {
    if (fator < fator_minimo || fator > fator_maximo) {
        return std::unexpected(ErroNfe{ErroNfe::Tipo::fator_invalido, {}});
    }
    if (item.qCom <= 0) return std::unexpected(fora_do_limite(item));
    std::int64_t convertida = 0;
    if (__builtin_mul_overflow(item.qCom, static_cast<std::int64_t>(fator), &convertida)) {
        return std::unexpected(fora_do_limite(item));
    }
    // qCom is in ten-thousandths: 2.5 boxes are 25000, and with factor 12 that makes 300000, or 30
    // units. With factor 1 a remainder of 5000 is left and the line is refused.
    if (convertida % 10000 != 0) {
        return std::unexpected(ErroNfe{ErroNfe::Tipo::conversao_nao_inteira, item.xProd});
    }
    const std::int64_t unidades = convertida / 10000;
    if (unidades < 1 || unidades > unidades_maximas) return std::unexpected(fora_do_limite(item));

    auto total = total_item_nota(item);
    if (!total) return std::unexpected(total.error());

    // total ÷ unidades rounded half up; the total is never negative here.
    auto dobro = multiplicar(*total, 2);
    if (dobro) dobro = somar(*dobro, unidades);
    if (!dobro) return std::unexpected(fora_do_limite(item));
    // Adding half the divisor first does the rounding: 5 over 2 units is (10 + 2) / 4 = 3. Units
    // times this cost may differ from the total, as 1000 over 3 units gives 333.
    return ItemConvertido{unidades, *dobro / (2 * unidades)};
}

}  // namespace balcora::dominio
