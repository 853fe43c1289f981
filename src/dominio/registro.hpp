#pragma once
// Records described once, read and written from that one description.
//
// A record is a plain struct with a `descrever` function beside it (found by
// argument-dependent lookup) that names each field's JSON key in order:
//
//     struct ItemPedido {
//         std::int64_t variacao_id = 0;
//         std::int64_t quantidade = 0;
//     };
//     inline auto descrever(registro::De<ItemPedido>) {
//         return registro::estrito("ItemPedido", registro::campo("variacao_id", &ItemPedido::variacao_id),
//                                  registro::campo("quantidade", &ItemPedido::quantidade))
//             .tambem_lista();
//     }
//
// `estrito` refuses keys that are not fields, `livre` ignores them;
// `tambem_lista()` also reads the record from a JSON array of its fields in
// order. A field of type std::optional<T> may be absent or null; `padrao(...)`
// marks a field that keeps the struct's own value when absent. Unit
// enumerations are described with `enumeracao` (read from "name" or
// {"name":null}), tagged variants with `variante` (the tag may stand anywhere
// in the object). Reading gives the JSON framework's own texts ("missing
// field `x`", "unknown field `x`, expected …", "duplicate field `x`",
// "invalid type: …, expected …", "invalid length N, expected …",
// "invalid value: …", "unknown variant `x`, expected …"); writing gives the
// fields in declaration order.
#include <nlohmann/json.hpp>

#include "dominio/descricao.hpp"
#include "dominio/json_texto.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace balcora::dominio::registro {

// Every JSON value read or written keeps its object members in the order written.
using Json = nlohmann::ordered_json;

// ---- Texts -----------------------------------------------------------------

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string um_de(std::span<const std::string_view> nomes);
// What a value is, as the texts name it: "integer `5`", "string \"x\"", "map", …
std::string inesperado(const Json& v);
// "invalid type: string \"x\", expected a boolean" and the like.
std::string tipo_invalido(const Json& v, std::string_view esperado);
std::string campo_faltando(std::string_view chave);
std::string campo_repetido(std::string_view chave);
std::string campo_desconhecido(std::string_view chave, std::span<const std::string_view> esperados);
std::string variante_desconhecida(std::string_view texto, std::span<const std::string_view> esperados);

// ---- Reading ---------------------------------------------------------------

// Where the request repeated a key: the JSON pointer of each object holding a
// repeated key ("" for the top, "/itens/0" for an array element), with that key.
// JSON readers keep one of the two values, so the reader refuses the object.
using Repeticoes = std::map<std::string, std::string, std::less<>>;

struct Leitura {
    const Repeticoes* repeticoes = nullptr;
    std::string caminho;  // JSON pointer of the value being read
};

template <class T>
using Lido = std::expected<T, std::string>;

// A type with a JSON form of its own (read and written by hand), for the few
// shapes the descriptions do not cover:
//     inline registro::Proprio<Desconto> descrever(registro::De<Desconto>) { return {ler_desconto, escrever_desconto}; }
template <class T>
struct Proprio {
    Lido<T> (*ler)(const Json&);
    Json (*escrever)(const T&);
};

namespace detalhe {

template <class T>
struct eh_optional : std::false_type {};
template <class T>
struct eh_optional<std::optional<T>> : std::true_type {};
template <class T>
struct eh_vector : std::false_type {};
template <class T>
struct eh_vector<std::vector<T>> : std::true_type {};

template <class I>
constexpr std::string_view nome_inteiro() {
    if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    else return "u8";
}

Lido<std::int64_t> inteiro(const Json& v, std::int64_t minimo, std::uint64_t maximo, std::string_view nome);
Lido<std::uint64_t> natural(const Json& v, std::uint64_t maximo, std::string_view nome);

inline std::string filho(const std::string& caminho, std::string_view chave) {
    std::string s = caminho;
    s += '/';
    for (char c : chave) {
        if (c == '~') s += "~0";
        else if (c == '/') s += "~1";
        else s += c;
    }
    return s;
}

inline const std::string* repetida(const Leitura& l) {
    if (!l.repeticoes) return nullptr;
    auto it = l.repeticoes->find(l.caminho);
    return it == l.repeticoes->end() ? nullptr : &it->second;
}

// Runs `f` with the reading moved to a child; the path is put back afterwards.
template <class F>
auto em(Leitura& l, std::string_view chave, F&& f) {
    auto antes = l.caminho.size();
    l.caminho = filho(l.caminho, chave);
    auto r = f();
    l.caminho.resize(antes);
    return r;
}

}  // namespace detalhe

template <class T>
Lido<T> ler(const Json& v, Leitura& l);

namespace detalhe {

template <class R, std::size_t... I>
std::array<std::string_view, sizeof...(I)> chaves_de(const R& r, std::index_sequence<I...>) {
    return {std::get<I>(r.campos).chave...};
}

template <class S, class R>
Lido<S> ler_registro(const Json& v, Leitura& l, const R& r) {
    constexpr std::size_t N = std::tuple_size_v<decltype(r.campos)>;
    auto chaves = chaves_de(r, std::make_index_sequence<N>{});
    S s{};
    std::string erro;
    if (v.is_array() && r.lista) {
        std::size_t i = 0;
        auto um = [&](const auto& c) {
            if (!erro.empty()) return;
            using T = std::remove_cvref_t<decltype(s.*(c.membro))>;
            if (i >= v.size()) {
                if (c.ausente == Ausente::padrao) return;
                erro = "invalid length " + std::to_string(i) + ", expected struct " + std::string(r.nome) + " with " +
                       std::to_string(N) + (N == 1 ? " element" : " elements");
                return;
            }
            auto lido = em(l, std::to_string(i), [&] { return ler<T>(v[i], l); });
            ++i;
            if (!lido) erro = lido.error();
            else s.*(c.membro) = std::move(*lido);
        };
        std::apply([&](const auto&... c) { (um(c), ...); }, r.campos);
        if (!erro.empty()) return std::unexpected(erro);
        if (v.size() > N)
            return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return s;
    }
    if (!v.is_object()) return std::unexpected(tipo_invalido(v, "struct " + std::string(r.nome)));
    const std::string* rep = repetida(l);
    std::array<bool, N> visto{};
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (rep && *rep == k) return std::unexpected(campo_repetido(k));
        std::size_t j = 0;
        bool achou = false;
        auto um = [&](const auto& c) {
            if (achou || !erro.empty()) return;
            if (c.chave != k) {
                ++j;
                return;
            }
            achou = true;
            visto[j] = true;
            using T = std::remove_cvref_t<decltype(s.*(c.membro))>;
            auto lido = em(l, k, [&] { return ler<T>(*it, l); });
            if (!lido) erro = lido.error();
            else s.*(c.membro) = std::move(*lido);
        };
        std::apply([&](const auto&... c) { (um(c), ...); }, r.campos);
        if (!erro.empty()) return std::unexpected(erro);
        if (!achou && r.estrito) return std::unexpected(campo_desconhecido(k, chaves));
    }
    std::size_t j = 0;
    auto faltando = [&](const auto& c) {
        if (!erro.empty()) return;
        using T = std::remove_cvref_t<decltype(s.*(c.membro))>;
        if (!visto[j++] && c.ausente == Ausente::exigido && !eh_optional<T>::value) erro = campo_faltando(c.chave);
    };
    std::apply([&](const auto&... c) { (faltando(c), ...); }, r.campos);
    if (!erro.empty()) return std::unexpected(erro);
    return s;
}

template <class E>
Lido<E> ler_enumeracao(const Json& v, const Enumeracao<E>& d) {
    auto nomes = [&] {
        std::vector<std::string_view> n;
        for (std::size_t i = 0; i < d.total; ++i) n.push_back(d.nome_de(static_cast<E>(i)));
        return n;
    };
    auto achar = [&](std::string_view texto) -> Lido<E> {
        for (std::size_t i = 0; i < d.total; ++i)
            if (d.nome_de(static_cast<E>(i)) == texto) return static_cast<E>(i);
        auto n = nomes();
        return std::unexpected(variante_desconhecida(texto, n));
    };
    if (v.is_string()) return achar(v.get_ref<const std::string&>());
    if (v.is_object()) {
        if (v.size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
        auto e = achar(v.begin().key());
        if (!e) return e;
        if (!v.begin()->is_null()) return std::unexpected(tipo_invalido(*v.begin(), "unit"));
        return e;
    }
    return std::unexpected(tipo_invalido(v, "string or map"));
}

template <class V, std::size_t I = 0>
Lido<V> ler_alternativa(const Json& v, Leitura& l, std::size_t qual) {
    if constexpr (I == std::variant_size_v<V>) {
        return std::unexpected(std::string("invalid value: variant"));
    } else {
        if (qual != I) return ler_alternativa<V, I + 1>(v, l, qual);
        using A = std::variant_alternative_t<I, V>;
        auto a = ler<A>(v, l);
        if (!a) return std::unexpected(a.error());
        return V(std::in_place_index<I>, std::move(*a));
    }
}

template <class V>
Lido<V> ler_variante(const Json& v, Leitura& l, const Variante<V>& d) {
    if (!v.is_object()) return std::unexpected(tipo_invalido(v, "internally tagged enum " + std::string(d.nome)));
    if (const std::string* rep = repetida(l); rep && *rep == d.tag) return std::unexpected(campo_repetido(d.tag));
    auto t = v.find(std::string(d.tag));
    if (t == v.end()) return std::unexpected(campo_faltando(d.tag));
    if (!t->is_string()) return std::unexpected(tipo_invalido(*t, "variant identifier"));
    const auto& texto = t->template get_ref<const std::string&>();
    for (std::size_t i = 0; i < d.nomes.size(); ++i) {
        if (d.nomes[i] != texto) continue;
        // The alternative reads the same object; the tag is not one of its fields.
        Json resto = v;
        resto.erase(std::string(d.tag));
        return ler_alternativa<V>(resto, l, i);
    }
    return std::unexpected(variante_desconhecida(texto, d.nomes));
}

}  // namespace detalhe

// Reads one value of type T: bool, std::string, the integer types, double,
// Json (any value but null), std::optional, std::vector and described types.
template <class T>
Lido<T> ler(const Json& v, Leitura& l) {
    if constexpr (detalhe::eh_optional<T>::value) {
        if (v.is_null()) return T{};
        auto x = ler<typename T::value_type>(v, l);
        if (!x) return std::unexpected(x.error());
        return T(std::move(*x));
    } else if constexpr (detalhe::eh_vector<T>::value) {
        if (!v.is_array()) return std::unexpected(tipo_invalido(v, "a sequence"));
        T lista;
        lista.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto x = detalhe::em(l, std::to_string(i), [&] { return ler<typename T::value_type>(v[i], l); });
            if (!x) return std::unexpected(x.error());
            lista.push_back(std::move(*x));
        }
        return lista;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return std::unexpected(tipo_invalido(v, "a boolean"));
        return v.template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return std::unexpected(tipo_invalido(v, "a string"));
        return v.template get<std::string>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (!v.is_number()) return std::unexpected(tipo_invalido(v, "f64"));
        return v.template get<double>();
    } else if constexpr (std::is_same_v<T, Json>) {
        if (v.is_null()) return std::unexpected(tipo_invalido(v, "a value"));
        return v;
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        auto n = detalhe::natural(v, std::numeric_limits<T>::max(), detalhe::nome_inteiro<T>());
        if (!n) return std::unexpected(n.error());
        return static_cast<T>(*n);
    } else if constexpr (std::is_integral_v<T>) {
        auto n = detalhe::inteiro(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                  detalhe::nome_inteiro<T>());
        if (!n) return std::unexpected(n.error());
        return static_cast<T>(*n);
    } else {
        static_assert(Descrito<T>, "a record needs its descrever(registro::De<T>) beside it");
        const auto d = descrever(De<T>{});
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Proprio<T>>) return d.ler(v);
        else if constexpr (std::is_same_v<D, Enumeracao<T>>) return detalhe::ler_enumeracao<T>(v, d);
        else if constexpr (std::is_same_v<D, Variante<T>>) return detalhe::ler_variante<T>(v, l, d);
        else return detalhe::ler_registro<T>(v, l, d);
    }
}

// Reading without repeated keys to look for (a value built in the program).
template <class T>
Lido<T> ler(const Json& v) {
    Leitura l;
    return ler<T>(v, l);
}

// ---- Writing ---------------------------------------------------------------

// The JSON form of a value: records with their fields in declaration order,
// none as null, enumerations by name, variants with their tag first.
template <class T>
Json escrever(const T& x) {
    if constexpr (detalhe::eh_optional<T>::value) {
        return x ? escrever(*x) : Json(nullptr);
    } else if constexpr (detalhe::eh_vector<T>::value) {
        Json a = Json::array();
        for (const auto& e : x) a.push_back(escrever(e));
        return a;
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Json>) {
        return Json(x);
    } else {
        const auto d = descrever(De<T>{});
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Proprio<T>>) {
            return d.escrever(x);
        } else if constexpr (std::is_same_v<D, Enumeracao<T>>) {
            return Json(d.nome_de(x));
        } else if constexpr (std::is_same_v<D, Variante<T>>) {
            Json o = Json::object();
            o[std::string(d.tag)] = d.nomes[x.index()];
            std::visit([&](const auto& a) { o.update(escrever(a)); }, x);
            return o;
        } else {
            Json o = Json::object();
            // Room for every field at once: the object never moves its members while it fills.
            o.get_ref<Json::object_t&>().reserve(std::tuple_size_v<decltype(d.campos)>);
            std::apply([&](const auto&... c) { ((o[std::string(c.chave)] = escrever(x.*(c.membro))), ...); },
                       d.campos);
            return o;
        }
    }
}

namespace detalhe {

// Each field's key written once for its record type, quote to colon, with
// the comma before every field but the first: `{"a":`, `,"b":`… None when two
// fields share a key; such a record is written through its JSON value, where
// a later field replaces an earlier one of the same key.
template <class R>
std::optional<std::vector<std::string>> chaves_escritas(const R& d) {
    auto chaves = std::apply([](const auto&... c) { return std::array<std::string_view, sizeof...(c)>{c.chave...}; },
                             d.campos);
    auto ordenadas = chaves;
    std::ranges::sort(ordenadas);
    if (std::ranges::adjacent_find(ordenadas) != ordenadas.end()) return std::nullopt;
    std::vector<std::string> escritas;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        std::string s = i ? "," : "{";
        json_texto::texto(s, chaves[i]);
        escritas.push_back(s + ':');
    }
    return escritas;
}

}  // namespace detalhe

// The same JSON form written straight as text, byte for byte what writing
// escrever(x) compactly gives (see dominio/json_texto.hpp), without building
// the value first.
template <class T>
void escrever_texto(std::string& saida, const T& x) {
    namespace jt = json_texto;
    if constexpr (detalhe::eh_optional<T>::value) {
        if (x) escrever_texto(saida, *x);
        else saida += "null";
    } else if constexpr (detalhe::eh_vector<T>::value) {
        saida += '[';
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i) saida += ',';
            escrever_texto(saida, x[i]);
        }
        saida += ']';
    } else if constexpr (std::is_same_v<T, bool>) {
        saida += x ? "true" : "false";
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        jt::inteiro(saida, x);
    } else if constexpr (std::is_integral_v<T>) {
        jt::natural(saida, x);
    } else if constexpr (std::is_same_v<T, std::string>) {
        jt::texto(saida, x);
    } else if constexpr (std::is_same_v<T, Json>) {
        jt::valor(saida, x);
    } else if constexpr (std::is_arithmetic_v<T>) {
        jt::valor(saida, Json(x));
    } else {
        const auto d = descrever(De<T>{});
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Enumeracao<T>>) {
            jt::texto(saida, d.nome_de(x));
        } else if constexpr (std::is_same_v<D, Proprio<T>> || std::is_same_v<D, Variante<T>>) {
            jt::valor(saida, escrever(x));
        } else {
            static const auto chaves = detalhe::chaves_escritas(d);
            if (!chaves) return jt::valor(saida, escrever(x));
            constexpr std::size_t N = std::tuple_size_v<decltype(d.campos)>;
            if constexpr (N == 0) {
                saida += "{}";
            } else {
                [&]<std::size_t... I>(std::index_sequence<I...>) {
                    ((saida += (*chaves)[I], escrever_texto(saida, x.*(std::get<I>(d.campos).membro))), ...);
                }(std::make_index_sequence<N>{});
                saida += '}';
            }
        }
    }
}

// An audit record's detail: the same form with the members of every object
// in ascending byte order of their keys, at every depth.
template <class T>
nlohmann::json detalhe_auditoria(const T& x) {
    return nlohmann::json::parse(escrever(x).dump());
}

}  // namespace balcora::dominio::registro
