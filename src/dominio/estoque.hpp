#pragma once
// The checks of a stock entry, a stock adjustment and an inventory count.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/descricao.hpp"

namespace balcora::dominio {

enum class ErroEstoque : std::uint8_t {
    sem_itens,                  // "Informe a quantidade de pelo menos uma variação."
    itens_demais,               // "Lance no máximo 500 variações de uma vez."
    variacao_repetida,          // "A mesma variação aparece duas vezes no lançamento."
    entrada_nao_positiva,       // "Na entrada, a quantidade precisa ser maior que zero."
    ajuste_zero,                // "No ajuste, use quantidade positiva para somar e negativa para tirar (...)."
    quantidade_grande,          // "Quantidade grande demais: use até 1.000.000 peças."
    motivo_curto,               // "Explique o motivo do ajuste (...)."
    observacao_invalida,        // "O motivo pode ter no máximo 200 caracteres, sem caracteres especiais de controle."
    contagem_negativa,          // "A contagem do inventário não pode ser negativa."
};

std::string mensagem(ErroEstoque e);

enum class TipoLancamento : std::uint8_t { entrada, ajuste };
std::string_view nome(TipoLancamento t);

// The five kinds of the stock journal and who writes them: `inicial` the
// product registration, `entrada` a goods receipt (by hand or from a purchase
// invoice), `ajuste` a correction or an inventory, `venda` a sale (negative)
// or its cancellation (positive), `troca` pieces an exchange brings back.
enum class TipoMovimento : std::uint8_t { inicial, entrada, ajuste, venda, troca };
std::string_view nome(TipoMovimento t);
TipoMovimento tipo_do_lancamento(TipoLancamento t);

struct ItemLancamento {
    std::int64_t variacao_id = 0;
    std::int64_t quantidade = 0;

    bool operator==(const ItemLancamento&) const = default;
};

struct Lancamento {
    TipoLancamento tipo = TipoLancamento::entrada;
    std::string motivo{};
    std::vector<ItemLancamento> itens{};

    bool operator==(const Lancamento&) const = default;
};

struct Contagem {
    std::int64_t variacao_id = 0;
    std::int64_t contado = 0;

    bool operator==(const Contagem&) const = default;
};

struct Inventario {
    std::string observacao{};
    std::vector<Contagem> contagens{};

    bool operator==(const Inventario&) const = default;
};

inline registro::Enumeracao<TipoLancamento> descrever(registro::De<TipoLancamento>) {
    return {"TipoLancamento", 2, nome};
}
// Read like a sale line: an object with exactly these two keys, or [variacao_id, quantidade].
inline auto descrever(registro::De<ItemLancamento>) {
    return registro::estrito("ItemLancamento", registro::campo("variacao_id", &ItemLancamento::variacao_id),
                             registro::campo("quantidade", &ItemLancamento::quantidade))
        .tambem_lista();
}
inline auto descrever(registro::De<Lancamento>) {
    return registro::estrito("Lancamento", registro::campo("tipo", &Lancamento::tipo),
                             registro::padrao("motivo", &Lancamento::motivo),
                             registro::campo("itens", &Lancamento::itens));
}
inline auto descrever(registro::De<Contagem>) {
    return registro::estrito("Contagem", registro::campo("variacao_id", &Contagem::variacao_id),
                             registro::campo("contado", &Contagem::contado));
}
inline auto descrever(registro::De<Inventario>) {
    return registro::estrito("Inventario", registro::padrao("observacao", &Inventario::observacao),
                             registro::campo("contagens", &Inventario::contagens));
}

inline constexpr std::size_t maximo_linhas_estoque = 500;
inline constexpr std::int64_t maximo_pecas_estoque = 1'000'000;

// At most 200 characters and no control character; an empty note is accepted.
std::expected<std::string, ErroEstoque> normalizar_observacao(std::string_view texto);
// Returns the request normalised; an entry's lines of zero are dropped.
std::expected<Lancamento, ErroEstoque> validar_lancamento(Lancamento lancamento);
std::expected<Inventario, ErroEstoque> validar_inventario(Inventario inventario);

// The note of every correction of one inventory: "Inventário: " and the
// normalised observation, cut to 200 characters so that it fits the journal;
// "Inventário" when there is none.
std::string nota_do_inventario(std::string_view observacao_normalizada);

}  // namespace balcora::dominio
