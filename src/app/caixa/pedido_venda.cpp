#include "app/caixa/pedido_venda.hpp"

#include <array>

namespace balcora::dominio::registro {

namespace {

constexpr std::array<std::string_view, 3> TIPOS{"nenhum", "percentual", "valor"};
constexpr std::string_view ESPERADO = "adjacently tagged enum Desconto";

Lido<Desconto> com_conteudo(std::size_t tipo, const Json* valor, Leitura& l) {
    if (tipo == 0) {
        if (valor && !valor->is_null()) return std::unexpected(tipo_invalido(*valor, "unit variant Desconto::nenhum"));
        return SemDesconto{};
    }
    if (!valor) return std::unexpected(campo_faltando("valor"));
    return detalhe::em(l, "valor", [&]() -> Lido<Desconto> {
        if (tipo == 1) {
            auto p = ler<Taxa>(*valor, l);
            if (!p) return std::unexpected(p.error());
            return DescontoPercentual{*p};
        }
        auto d = ler<Dinheiro>(*valor, l);
        if (!d) return std::unexpected(d.error());
        return DescontoValor{*d};
    });
}

Lido<std::size_t> tipo_de(const Json& t) {
    if (!t.is_string()) return std::unexpected(tipo_invalido(t, "variant identifier"));
    const auto& texto = t.get_ref<const std::string&>();
    for (std::size_t i = 0; i < TIPOS.size(); ++i) {
        if (TIPOS[i] == texto) return i;
    }
    return std::unexpected(variante_desconhecida(texto, TIPOS));
}

}  // namespace

template <>
Lido<Desconto> ler<Desconto>(const Json& v, Leitura& l) {
    if (v.is_array()) {
        if (v.empty()) return std::unexpected("invalid length 0, expected " + std::string(ESPERADO));
        auto tipo = detalhe::em(l, "0", [&] { return tipo_de(v[0]); });
        if (!tipo) return std::unexpected(tipo.error());
        if (v.size() > 2) return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected " + std::string(ESPERADO));
        if (v.size() == 1 && *tipo != 0) return std::unexpected("invalid length 1, expected " + std::string(ESPERADO));
        return com_conteudo(*tipo, v.size() == 2 ? &v[1] : nullptr, l);
    }
    if (!v.is_object()) return std::unexpected(tipo_invalido(v, ESPERADO));
    if (const std::string* rep = detalhe::repetida(l); rep && (*rep == "tipo" || *rep == "valor")) {
        return std::unexpected(campo_repetido(*rep));
    }
    auto t = v.find("tipo");
    if (t == v.end()) return std::unexpected(campo_faltando("tipo"));
    auto tipo = tipo_de(*t);
    if (!tipo) return std::unexpected(tipo.error());
    auto valor = v.find("valor");
    return com_conteudo(*tipo, valor == v.end() ? nullptr : &*valor, l);
}

}  // namespace balcora::dominio::registro
