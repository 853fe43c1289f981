#pragma once
// The refusals of an exchange of sold pieces and of the exchange voucher.
#include <cstdint>
#include <string>
#include <utility>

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
    std::string texto;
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

}  // namespace balcora::dominio
