#pragma once
// Turning a supplier's invoice line into whole pieces of stock and a cost per
// piece: suppliers invoice by the box or the dozen while the store counts
// pieces, and the line's price is not what a piece cost once discounts,
// freight and taxes are spread over it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

// The failure of the purchase-invoice commands. The kinds that name something
// carry its text: the key's refusal reason, the reader's detail, a whole
// sentence, or the line's product description.
struct ErroNfe {
    enum class Tipo : std::uint8_t {
        chave_invalida,
        xml_invalido,
        outro,
        fator_invalido,
        conversao_nao_inteira,
        fora_do_limite,
    };

    Tipo tipo;
    std::string texto;

    bool operator==(const ErroNfe&) const = default;
};

std::string mensagem(const ErroNfe& e);

// One line of the invoice, as the reader fills it. Quantities are in
// ten-thousandths (2.5 is 25000); values are centavos.
struct ItemNota {
    std::string xProd;
    std::int64_t qCom = 0;
    std::int64_t qTrib = 0;  // the reader repeats qCom when the line has none
    Dinheiro vProd = 0;
    Dinheiro vDesc = 0;
    Dinheiro despesas = 0;  // vFrete + vSeg + vOutro
    Dinheiro vIPI = 0;
    Dinheiro vICMSST = 0;
};

inline constexpr std::uint32_t fator_minimo = 1;
inline constexpr std::uint32_t fator_maximo = 10000;
inline constexpr std::int64_t unidades_maximas = 1000000;

// What the whole line cost the store.
std::expected<Dinheiro, ErroNfe> total_item_nota(const ItemNota& item);

// The pieces per commercial unit suggested when the supplier declares the
// taxable quantity in pieces; nothing when it does not divide evenly.
std::optional<std::uint32_t> fator_conversao(std::int64_t qTrib, std::int64_t qCom);

struct ItemConvertido {
    std::int64_t unidades;
    Dinheiro custo_unitario;

    bool operator==(const ItemConvertido&) const = default;
};

std::expected<ItemConvertido, ErroNfe> converter_item_nota(const ItemNota& item, std::uint32_t fator);

}  // namespace balcora::dominio
