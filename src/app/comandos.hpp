#pragma once
// The command vocabulary: the fixed table of the 136 commands (name, argument
// keys in reading order, mode, guard, permission) and the body of each.
//
// How a command module plugs in: write src/app/comandos_<area>.cpp defining
//
//     namespace balcora::app {
//     void registrar_comandos_<area>(Comandos& c) {
//         c.implementar("produto_obter", [](Estado& estado, const Argumentos& args, const Origem& origem) -> Resposta {
//             auto id = args.ler<std::int64_t>("id");          // reading first, in the table's key order
//             if (!id) return std::unexpected(id.error());
//             auto sessao = exigir_sessao(estado, Permissao::acessar_gerencia);  // then the table's guard
//             if (!sessao) return std::unexpected(sessao.error());
//             ...
//             return Json{{"id", *id}};                        // or std::unexpected("A sentence.")
//         });
//     }
//     }
//
// The build finds every comandos_*.cpp file and calls its registration
// function at start; no other file needs to change. A name not in the table
// is refused when registering. Until a module implements a command, its body
// passes the table's guard and then answers that the function is not available yet.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/estado.hpp"
#include "app/permissao.hpp"

namespace balcora::plataforma {
class AbridorExterno;
}

namespace balcora::app {

class Janelas;
class Runtime;

// Every JSON value of the commands keeps its fields in the order written.
using Json = nlohmann::ordered_json;

// A result (null for commands without one) or the user's sentence.
using Resposta = std::expected<Json, std::string>;

enum class Modo : std::uint8_t { sync, async };
enum class TipoGuarda : std::uint8_t { nenhuma, exigir_sessao, exigir_escrita };

struct EntradaComando {
    std::string_view nome;
    std::vector<std::string_view> argumentos;  // JSON keys in reading order (estado left out)
    Modo modo;
    int subsistema;
    TipoGuarda guarda;
    // None for unguarded commands and for cadastro_excluir, whose permission depends on `qual`.
    std::optional<Permissao> permissao;
};

// The 136 entries, sorted by name.
std::span<const EntradaComando> tabela_comandos();
const EntradaComando* buscar_comando(std::string_view nome);

// Reads a call's arguments by name. Every failure is the invalid-args line:
// "invalid args `key` for command `name`: " followed by the detail.
class Argumentos {
public:
    // `repetidas`: top-level keys in whose value the request repeated a key,
    // each with the repeated key (JSON readers keep only one of the two).
    Argumentos(std::string_view comando, const Json& valor, std::map<std::string, std::string> repetidas = {});

    // A required argument. Supported: std::string, bool, the integer types,
    // double, and Json (the raw value, null refused).
    template <class T>
    std::expected<T, std::string> ler(std::string_view chave) const {
        return ler_com(chave, [](const Json& v) { return converter<T>(v); });
    }
    // An optional argument: absent or null gives none.
    template <class T>
    std::expected<std::optional<T>, std::string> opcional(std::string_view chave) const {
        return opcional_com(chave, [](const Json& v) { return converter<T>(v); });
    }
    // A record read by the caller's own reader, which answers the detail on failure.
    template <class F>
    auto ler_com(std::string_view chave, F&& leitor) const -> std::invoke_result_t<F, const Json&> {
        auto v = valor(chave, false);
        if (!v) return std::unexpected(v.error());
        auto r = std::forward<F>(leitor)(**v);
        if (!r) return std::unexpected(falha(chave, r.error()));
        return r;
    }
    template <class F>
    auto opcional_com(std::string_view chave, F&& leitor) const
        -> std::expected<std::optional<typename std::invoke_result_t<F, const Json&>::value_type>, std::string> {
        using T = typename std::invoke_result_t<F, const Json&>::value_type;
        auto v = valor(chave, true);
        if (!v) return std::unexpected(v.error());
        if (!*v || (*v)->is_null()) return std::optional<T>{};
        auto r = std::forward<F>(leitor)(**v);
        if (!r) return std::unexpected(falha(chave, r.error()));
        return std::optional<T>(std::move(*r));
    }

    std::string_view comando() const { return comando_; }
    // Whether the call's arguments are a JSON object at all.
    bool objeto() const { return valor_.is_object(); }
    // The line for a failed reading of `chave`.
    std::string falha(std::string_view chave, std::string_view detalhe) const;

    // Conversions with the JSON reader's mismatch description as the error.
    template <class T>
    static std::expected<T, std::string> converter(const Json& v);

private:
    // The value under the key; none when absent and optional.
    std::expected<const Json*, std::string> valor(std::string_view chave, bool opcional) const;

    std::string comando_;
    const Json& valor_;
    std::map<std::string, std::string> repetidas_;
};

// "invalid type: string \"x\", expected a boolean" and the like.
std::string descrever_desencontro(const Json& v, std::string_view esperado);

template <>
std::expected<std::string, std::string> Argumentos::converter<std::string>(const Json& v);
template <>
std::expected<bool, std::string> Argumentos::converter<bool>(const Json& v);
template <>
std::expected<double, std::string> Argumentos::converter<double>(const Json& v);
template <>
std::expected<Json, std::string> Argumentos::converter<Json>(const Json& v);
template <>
std::expected<std::int64_t, std::string> Argumentos::converter<std::int64_t>(const Json& v);
template <>
std::expected<std::uint64_t, std::string> Argumentos::converter<std::uint64_t>(const Json& v);
template <>
std::expected<std::int32_t, std::string> Argumentos::converter<std::int32_t>(const Json& v);
template <>
std::expected<std::uint32_t, std::string> Argumentos::converter<std::uint32_t>(const Json& v);
template <>
std::expected<std::uint16_t, std::string> Argumentos::converter<std::uint16_t>(const Json& v);
template <>
std::expected<std::uint8_t, std::string> Argumentos::converter<std::uint8_t>(const Json& v);

// What the running program lends to commands besides Estado.
struct Aplicacao {
    Janelas& janelas;
    plataforma::AbridorExterno& abridor;
    Runtime& runtime;
};

// Who called: the window label ("main", "suporte-faixa", …) and the program.
struct Origem {
    std::string_view janela;
    Aplicacao& app;
};

using Corpo = std::function<Resposta(Estado& estado, const Argumentos& args, const Origem& origem)>;

// The bodies of the table's commands.
class Comandos {
public:
    // Every entry answers "not available yet" until implemented.
    Comandos();
    // Replaces the body of a table entry. A name outside the table is a
    // programming error and aborts at start.
    void implementar(std::string_view nome, Corpo corpo);
    const Corpo& corpo(std::string_view nome) const;
    bool implementado(std::string_view nome) const;

private:
    std::map<std::string, Corpo, std::less<>> corpos_;
    std::map<std::string, bool, std::less<>> implementados_;
};

// The program's command set: every module found in src/app registered.
void registrar_modulos(Comandos& c);
Comandos comandos_do_programa();

// The sentence of a command whose function is not available yet.
std::string frase_nao_disponivel(std::string_view nome);

}  // namespace balcora::app
