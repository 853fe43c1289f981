#pragma once
// Record shapes for the reader's tests and its fuzz target: a strict record
// with an array form, a unit enumeration, a tagged variant, and a record of
// records with optional and defaulted fields.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dominio/registro.hpp"

namespace balcora::dominio::registro_teste {

namespace registro = dominio::registro;
using registro::Json;

struct Item {
    std::int64_t variacao_id = 0;
    std::int64_t quantidade = 0;
};
inline auto descrever(registro::De<Item>) {
    return registro::estrito("Item", registro::campo("variacao_id", &Item::variacao_id),
                             registro::campo("quantidade", &Item::quantidade))
        .tambem_lista();
}

enum class Forma : std::uint8_t { dinheiro, pix, debito };
inline std::string_view nome_forma(Forma f) {
    constexpr std::string_view nomes[] = {"dinheiro", "pix", "debito"};
    return nomes[static_cast<int>(f)];
}
inline registro::Enumeracao<Forma> descrever(registro::De<Forma>) { return {"Forma", 3, nome_forma}; }

struct Percentual {
    std::uint32_t percentual = 0;
};
inline auto descrever(registro::De<Percentual>) {
    return registro::livre("Percentual", registro::campo("percentual", &Percentual::percentual));
}
struct LevePague {
    std::uint32_t leve = 0;
    std::uint32_t pague = 0;
};
inline auto descrever(registro::De<LevePague>) {
    return registro::livre("LevePague", registro::campo("leve", &LevePague::leve),
                           registro::campo("pague", &LevePague::pague));
}
using Regra = std::variant<Percentual, LevePague>;
inline registro::Variante<Regra> descrever(registro::De<Regra>) {
    return registro::variante<Regra>("Regra", "tipo", {"percentual", "leve_pague"});
}

// A record of records: an array of them, an enumeration, a variant, optional and defaulted fields.
struct Pedido {
    std::vector<Item> itens;
    Forma forma = Forma::dinheiro;
    std::optional<Regra> regra;
    std::optional<std::string> obs;
    std::uint8_t vias = 1;
};
inline auto descrever(registro::De<Pedido>) {
    using namespace registro;
    return estrito("Pedido", campo("itens", &Pedido::itens), campo("forma", &Pedido::forma),
                   campo("regra", &Pedido::regra), campo("obs", &Pedido::obs), padrao("vias", &Pedido::vias));
}

}  // namespace balcora::dominio::registro_teste
