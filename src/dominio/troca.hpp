#pragma once
// The refusals of an exchange of sold pieces and of the exchange voucher.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

struct ErroTroca {
    enum class Tipo : std::uint8_t {
        sem_pecas,            // "Escolha pelo menos uma peça para trocar."
        quantidade_invalida,  // "Quantidade inválida na troca."
        peca_repetida,        // "A mesma peça aparece duas vezes na troca."
        motivo_invalido,      // "Explique o motivo da troca (de 3 a 200 letras)."
        venda_cancelada,      // numero: the sale's number
        item_inexistente,     // numero: the item's number in the sale
        acima_do_trocavel,    // numero: pieces still exchangeable; texto: the item's description
        vale_invalido,        // "Código de vale-troca inválido."
        dinheiro,             // erro_dinheiro
    };

    Tipo tipo;
    std::int64_t numero = 0;
    std::string texto{};
    ErroDinheiro erro_dinheiro = ErroDinheiro::grande_demais;

    static ErroTroca venda_cancelada(std::int64_t numero_venda) { return {Tipo::venda_cancelada, numero_venda}; }
    static ErroTroca item_inexistente(std::int64_t numero_item) { return {Tipo::item_inexistente, numero_item}; }
    static ErroTroca acima_do_trocavel(std::int64_t pecas, std::string descricao) {
        return {Tipo::acima_do_trocavel, pecas, std::move(descricao)};
    }
    static ErroTroca de(ErroDinheiro e) { return {Tipo::dinheiro, 0, {}, e}; }

    bool operator==(const ErroTroca&) const = default;
};

std::string mensagem(const ErroTroca& e);

enum class MotivoTroca : std::uint8_t { tamanho_ou_cor, defeito, nao_gostou, outro };
std::string_view nome_motivo(MotivoTroca m);
// "Tamanho ou cor", "Defeito", "Não gostou", "Outro".
std::string_view rotulo_motivo(MotivoTroca m);
inline registro::Enumeracao<MotivoTroca> descrever(registro::De<MotivoTroca>) { return {"MotivoTroca", 4, nome_motivo}; }

struct ItemTroca {
    std::int64_t item = 0;  // the sale line's number
    std::int64_t quantidade = 0;
    bool operator==(const ItemTroca&) const = default;
};
inline auto descrever(registro::De<ItemTroca>) {
    return registro::estrito("ItemTroca", registro::campo("item", &ItemTroca::item),
                             registro::campo("quantidade", &ItemTroca::quantidade));
}

struct PedidoTroca {
    std::int64_t venda = 0;
    std::vector<ItemTroca> itens{};
    MotivoTroca motivo = MotivoTroca::outro;
    std::string observacao{};
    bool operator==(const PedidoTroca&) const = default;
};
inline auto descrever(registro::De<PedidoTroca>) {
    return registro::estrito("PedidoTroca", registro::campo("venda", &PedidoTroca::venda),
                             registro::campo("itens", &PedidoTroca::itens), registro::campo("motivo", &PedidoTroca::motivo),
                             registro::padrao("observacao", &PedidoTroca::observacao));
}

inline constexpr std::int64_t maximo_pecas_por_linha_troca = 999;
inline constexpr std::size_t maxima_observacao_troca = 200;
inline constexpr std::size_t minima_observacao_outro = 3;

// The request rules before anything is read: lines present, each quantity 1..999 and each
// line once (checked line by line), the note with its white space collapsed, at most 200
// characters and, for the motive "outro", at least 3. Answers the request with the note normalised.
std::expected<PedidoTroca, ErroTroca> validar_pedido_troca(PedidoTroca pedido);

// What the pieces are worth after the sale's discount (bruto × total ÷ subtotal, half up), limited to
// what the sale's earlier exchanges left of its total.
std::expected<Dinheiro, ErroTroca> valor_da_troca(Dinheiro bruto, Dinheiro subtotal, Dinheiro total,
                                                  Dinheiro ja_devolvido);
// The commission taken back from the salesperson: valor × taxa ÷ 10 000 half up, never beyond
// what is left of the sale's commission.
std::expected<Dinheiro, ErroTroca> comissao_a_estornar(Dinheiro valor, Taxa taxa, Dinheiro comissao,
                                                       Dinheiro ja_estornada);

// "VT" and the eight upper-case hexadecimal digits of the random tail of a version-7 UUID.
std::string codigo_vale(std::uint32_t cauda);

}  // namespace balcora::dominio
