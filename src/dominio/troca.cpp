#include "dominio/troca.hpp"

#include <fmt/format.h>

namespace balcora::dominio {

std::string mensagem(const ErroTroca& e) {
    using T = ErroTroca::Tipo;
    switch (e.tipo) {
        case T::sem_pecas: return "Escolha pelo menos uma peça para trocar.";
        case T::quantidade_invalida: return "Quantidade inválida na troca.";
        case T::peca_repetida: return "A mesma peça aparece duas vezes na troca.";
        case T::motivo_invalido: return "Explique o motivo da troca (de 3 a 200 letras).";
        case T::venda_cancelada: return fmt::format("A venda nº {} foi cancelada: não aceita troca.", e.numero);
        case T::item_inexistente: return fmt::format("Item {} não existe nesta venda.", e.numero);
        case T::acima_do_trocavel: return fmt::format("Só dá para trocar {} peça(s) de {}.", e.numero, e.texto);
        case T::vale_invalido: return "Código de vale-troca inválido.";
        case T::dinheiro: return mensagem(e.erro_dinheiro);
    }
    return {};
}

}  // namespace balcora::dominio
