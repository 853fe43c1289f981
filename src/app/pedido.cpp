#include "app/pedido.hpp"

namespace balcora::app {

namespace {
// The first segment of a JSON pointer, unescaped.
std::string primeiro_segmento(std::string_view ponteiro) {
    ponteiro.remove_prefix(1);
    std::string s;
    for (std::size_t i = 0; i < ponteiro.size() && ponteiro[i] != '/'; ++i) {
        if (ponteiro[i] == '~' && i + 1 < ponteiro.size()) {
            s += ponteiro[i + 1] == '1' ? '/' : '~';
            ++i;
        } else {
            s += ponteiro[i];
        }
    }
    return s;
}
}  // namespace

Pedido montar_pedido(std::string comando, std::string janela, Json args, const registro::Repeticoes& onde,
                     std::string_view raiz) {
    Pedido p;
    p.comando = std::move(comando);
    p.janela = std::move(janela);
    p.args = std::move(args);
    for (const auto& [ponteiro, chave] : onde) {
        if (!ponteiro.starts_with(raiz) || (ponteiro.size() > raiz.size() && ponteiro[raiz.size()] != '/')) continue;
        std::string_view dentro = std::string_view(ponteiro).substr(raiz.size());
        p.repeticoes.emplace(std::string(dentro), chave);
        // The argument under which the key was repeated (the key itself at the top).
        p.repetidas.emplace(dentro.empty() ? chave : primeiro_segmento(dentro), chave);
    }
    return p;
}

}  // namespace balcora::app
