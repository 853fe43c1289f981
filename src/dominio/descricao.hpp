#pragma once
// The descriptions of records, enumerations and tagged variants, without the
// JSON library: a domain header describes its types here and stays light.
// dominio/registro.hpp reads and writes them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <variant>

namespace balcora::dominio::registro {

template <class T>
struct De {};

// ---- Descriptions ----------------------------------------------------------

enum class Ausente : std::uint8_t { exigido, padrao };

template <class S, class T>
struct Campo {
    std::string_view chave;
    T S::*membro;
    Ausente ausente = Ausente::exigido;
};

template <class S, class T>
constexpr Campo<S, T> campo(std::string_view chave, T S::*membro) {
    return {chave, membro, Ausente::exigido};
}
// A field that keeps the value the struct gives it when the key is absent.
template <class S, class T>
constexpr Campo<S, T> padrao(std::string_view chave, T S::*membro) {
    return {chave, membro, Ausente::padrao};
}

template <class S, class... C>
struct Registro {
    using Tipo = S;
    std::string_view nome;
    bool estrito;
    bool lista = false;
    std::tuple<C...> campos;
    constexpr Registro tambem_lista() const {
        Registro r = *this;
        r.lista = true;
        return r;
    }
};

template <class S, class... T>
constexpr Registro<S, Campo<S, T>...> estrito(std::string_view nome, Campo<S, T>... c) {
    return {nome, true, false, {c...}};
}
template <class S, class... T>
constexpr Registro<S, Campo<S, T>...> livre(std::string_view nome, Campo<S, T>... c) {
    return {nome, false, false, {c...}};
}

// A unit enumeration whose code is the position of its name.
template <class E>
struct Enumeracao {
    std::string_view nome;
    std::size_t total;
    std::string_view (*nome_de)(E);
};
template <class E>
Enumeracao<E> enumeracao(std::string_view nome, std::size_t total, std::string_view (*nome_de)(E)) {
    return {nome, total, nome_de};
}

// A variant of records tagged by one key; `nomes` in the order of the alternatives.
template <class V>
struct Variante {
    std::string_view nome;
    std::string_view tag;
    std::array<std::string_view, std::variant_size_v<V>> nomes;
};
template <class V>
Variante<V> variante(std::string_view nome, std::string_view tag,
                     std::array<std::string_view, std::variant_size_v<V>> nomes) {
    return {nome, tag, nomes};
}

template <class T>
concept Descrito = requires { descrever(De<T>{}); };

}  // namespace balcora::dominio::registro
