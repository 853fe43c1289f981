/*
 * Converts the sale request's discount between JSON and the Desconto variant. Reading accepts an
 * object or an array, takes the tag to an index through tipo_de, and lets com_conteudo build the
 * alternative for that index. Writing gives the object form only, which the reader accepts back.
 */
#include "app/caixa/pedido_venda.hpp"

#include <array>

namespace balcora::dominio {

namespace {

using registro::Json;
using registro::Lido;

// The order must match Desconto's alternatives, because escrever_desconto indexes this array with
// d.index() and com_conteudo compares against the same positions.
constexpr std::array<std::string_view, 3> TIPOS{"nenhum", "percentual", "valor"};
const std::string ESPERADO = "adjacently tagged enum Desconto";

Lido<Desconto> com_conteudo(std::size_t tipo, const Json* valor) {
    if (tipo == 0) {
        if (valor && !valor->is_null()) return std::unexpected(registro::tipo_invalido(*valor, "unit variant"));
        return SemDesconto{};
    }
    // Absent and null differ for these two tags: absent is a missing field, while null goes on to
    // the number reader.
    if (!valor) return std::unexpected(registro::campo_faltando("valor"));
    if (tipo == 1) {
        auto p = registro::ler<Taxa>(*valor);
        if (!p) return std::unexpected(p.error());
        return DescontoPercentual{*p};
    }
    auto d = registro::ler<Dinheiro>(*valor);
    if (!d) return std::unexpected(d.error());
    return DescontoValor{*d};
}

Lido<std::size_t> tipo_de(const Json& t) {
    if (!t.is_string()) return std::unexpected(registro::tipo_invalido(t, "variant identifier"));
    const auto& texto = t.get_ref<const std::string&>();
    for (std::size_t i = 0; i < TIPOS.size(); ++i) {
        if (TIPOS[i] == texto) return i;
    }
    return std::unexpected(registro::variante_desconhecida(texto, TIPOS));
}

std::string tamanho_invalido(std::size_t n) { return "invalid length " + std::to_string(n) + ", expected " + ESPERADO; }

}  // namespace

Lido<Desconto> ler_desconto(const Json& v) {
    if (v.is_array()) {
        if (v.empty()) return std::unexpected(tamanho_invalido(0));
        auto tipo = tipo_de(v[0]);
        if (!tipo) return std::unexpected(tipo.error());
        // ["nenhum"] passes with one element, ["valor"] is refused as length 1, and ["valor", 500]
        // goes on with its second element. Three elements are refused whatever the tag.
        if (v.size() > 2 || (v.size() == 1 && *tipo != 0)) return std::unexpected(tamanho_invalido(v.size()));
        return com_conteudo(*tipo, v.size() == 2 ? &v[1] : nullptr);
    }
    if (!v.is_object()) return std::unexpected(registro::tipo_invalido(v, ESPERADO));
    auto t = v.find("tipo");
    if (t == v.end()) return std::unexpected(registro::campo_faltando("tipo"));
    auto tipo = tipo_de(*t);
    if (!tipo) return std::unexpected(tipo.error());
    auto valor = v.find("valor");
    return com_conteudo(*tipo, valor == v.end() ? nullptr : &*valor);
}

Json escrever_desconto(const Desconto& d) {
    Json o = Json::object();
    o["tipo"] = TIPOS[d.index()];
    if (const auto* p = std::get_if<DescontoPercentual>(&d)) o["valor"] = p->percentual;
    else if (const auto* v = std::get_if<DescontoValor>(&d)) o["valor"] = v->valor;
    else o["valor"] = nullptr;
    return o;
}

}  // namespace balcora::dominio
