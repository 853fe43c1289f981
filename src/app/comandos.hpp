#pragma once
// The command vocabulary: the fixed table of the 136 commands (name, argument
// keys in reading order, mode, guard, permission, the login of a password it
// checks) and the body of each.
//
// A command is a typed function registered by name in src/app/<area>/comandos_<area>.cpp:
//
//     struct NovaCategoria {                        // its record, described once beside the struct
//         std::string nome;
//         std::optional<std::int64_t> pai_id;       // absent or null: none
//     };
//     inline auto descrever(registro::De<NovaCategoria>) {
//         return registro::estrito("NovaCategoria", registro::campo("nome", &NovaCategoria::nome),
//                                  registro::campo("paiId", &NovaCategoria::pai_id));
//     }
//
//     // Parameters: the table row's keys in order. The row's guard has passed: ch.ator() is the session.
//     Retorno<std::int64_t> categoria_criar(const Chamada& ch, const NovaCategoria& nova) {
//         auto nome = TRY(dominio::normalizar_categoria(nova.nome));       // or return Falha("Sentence.")
//         return gravar_e_auditar(ch,                                      // app/efeitos.hpp
//             [&](const dados::Conexao& c) { return dados::inserir_categoria(c, nome, nova.pai_id); },
//             [&](std::int64_t id) { return Auditoria{"categoria_criada", {{"id", id}, {"nome", nome}}}; });
//     }
//
//     void registrar_comandos_categorias(Comandos& c) { c.implementar("categoria_criar", categoria_criar); }
//
// The binder reads the row's keys into the parameters ("invalid args `key`
// for command `name`: …" on failure), applies the row's guard, runs the body
// and writes its result (records in declaration order, none and void as null).
// A Falha's sentence is what the user reads; its cause (an ErroDados keeps
// SQLite's) goes to the diagnostics log first. A name outside the table, or a
// body whose parameter count differs from the row's keys, aborts at start.
// Until a module implements a command, it passes the table's guard and then
// answers that the function is not available yet.
#include <nlohmann/json.hpp>

#include <chrono>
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

#include "app/estado_base.hpp"
#include "app/permissao.hpp"
#include "app/sessao.hpp"
#include "dados/erro.hpp"
#include "dominio/registro.hpp"
#include "dominio/tentar.hpp"

namespace balcora::plataforma {
class AbridorExterno;
}

namespace balcora::app {

namespace registro = dominio::registro;

class Janelas;
class Runtime;

// Every JSON value of the commands keeps its fields in the order written.
using Json = nlohmann::ordered_json;

// A result (null for commands without one) or the user's sentence.
using Resposta = std::expected<Json, std::string>;
// The same with the result already written as JSON text (the compact form of
// dominio/json_texto.hpp), for callers that only pass the answer on as text.
using RespostaTexto = std::expected<std::string, std::string>;

// sync: answered on the calling thread. async: a task of its own on the
// runtime. leitura: a short read answered on the calling thread when the
// store has a connection idle at that moment (set aside for it, never waited
// for), else a task like async: a scan at the till spares the crossing to a
// worker and back without ever holding up the caller.
enum class Modo : std::uint8_t { sync, async, leitura };
enum class TipoGuarda : std::uint8_t { nenhuma, exigir_sessao, exigir_escrita };
// Who applies a row's guard: the binder (from the row), the body itself (the
// owner-only cloud commands, whose guard holds only while users exist, and
// gestao_situacao, which answers null instead of refusing), or the binder
// with the permission picked by the `qual` argument (cadastro_excluir).
enum class GuardaDe : std::uint8_t { tabela, corpo, argumento };

struct EntradaComando {
    std::string_view nome;
    std::vector<std::string_view> argumentos;  // JSON keys in reading order (estado left out)
    Modo modo;
    int subsistema;
    TipoGuarda guarda;
    // None for unguarded commands and for cadastro_excluir, whose permission depends on `qual`.
    std::optional<Permissao> permissao;
    GuardaDe guarda_de = GuardaDe::tabela;
    // The argument with the login whose password the call checks: the login
    // itself or a credential holding it. Empty when the call checks none.
    std::string_view senha_de{};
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
    // `repeticoes`: where exactly, by JSON pointer below the argument object.
    Argumentos(std::string_view comando, const Json& valor, std::map<std::string, std::string> repetidas = {},
               const registro::Repeticoes* repeticoes = nullptr);

    // A required argument. Supported: std::string, bool, the integer types,
    // double, Json (the raw value, null refused), std::vector, std::optional
    // and every described record, enumeration and variant.
    template <class T>
    std::expected<T, std::string> ler(std::string_view chave) const {
        return ler_com(chave, [&](const Json& v) { return ler_registro<T>(chave, v); });
    }
    // An optional argument: absent or null gives none.
    template <class T>
    std::expected<std::optional<T>, std::string> opcional(std::string_view chave) const {
        return opcional_com(chave, [&](const Json& v) { return ler_registro<T>(chave, v); });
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
    static std::expected<T, std::string> converter(const Json& v) {
        return registro::ler<T>(v);
    }

private:
    template <class T>
    std::expected<T, std::string> ler_registro(std::string_view chave, const Json& v) const {
        registro::Leitura l{repeticoes_, registro::detalhe::filho("", chave)};
        return registro::ler<T>(v, l);
    }
    // The value under the key; none when absent and optional.
    std::expected<const Json*, std::string> valor(std::string_view chave, bool opcional) const;

    std::string comando_;
    const Json& valor_;
    std::map<std::string, std::string> repetidas_;
    const registro::Repeticoes* repeticoes_ = nullptr;
};

// "invalid type: string \"x\", expected a boolean" and the like.
inline std::string descrever_desencontro(const Json& v, std::string_view esperado) {
    return registro::tipo_invalido(v, esperado);
}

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
using CorpoTexto = std::function<RespostaTexto(Estado& estado, const Argumentos& args, const Origem& origem)>;

// A failure of a command: the sentence the user reads, and what went wrong
// underneath for the diagnostics log (never a password, a key or a CSC).
struct Falha {
    std::string frase;
    std::string causa;

    Falha(std::string f) : frase(std::move(f)) {}
    Falha(const char* f) : frase(f) {}
    Falha(std::string_view f) : frase(f) {}
    Falha(std::string f, std::string c) : frase(std::move(f)), causa(std::move(c)) {}
    // A rule's refusal is only its sentence; anything else keeps what went wrong.
    Falha(const dados::ErroDados& e)
        : frase(e.mensagem()),
          causa(e.tipo == dados::ErroDados::Tipo::Regra ? std::string()
                : e.causa.empty()                        ? e.depuracao()
                                                         : e.causa) {}
};

// What a body answers: its result (Json, a described record, or void for
// null) or its failure.
template <class T = Json>
using Retorno = std::expected<T, Falha>;

// What a body gets besides its arguments.
struct Chamada {
    std::string_view comando;
    Estado& estado;
    // The guard's copy of the session, for rows the binder guards.
    const CopiaSessao* sessao = nullptr;
    // None when the body runs outside the dispatcher (a test calling it directly).
    const Origem* origem = nullptr;

    const CopiaSessao& ator() const { return *sessao; }
    // The store database: its pool, and the handle with the users' seal key.
    dados::Pool& pool() const;
    const dados::Banco& banco() const;
};

// The row's guard as the binder applies it: the session copy for guarded
// rows, none for unguarded ones and for rows guarded by their body.
std::expected<std::optional<CopiaSessao>, std::string> aplicar_guarda(const EntradaComando& e, Estado& estado,
                                                                      const Argumentos& args);

// The row of a name the program uses; aborts when the table lacks it.
const EntradaComando& entrada_exigida(std::string_view nome);

// A failure becomes the user's sentence here, and only here: its cause is
// written to the diagnostics log under the data folder first.
std::string frase_da_falha(std::string_view comando, const Estado& estado, const Falha& f);
// One line of the diagnostics log: the moment in UTC ("…Z"), the command and the cause.
std::string linha_de_diagnostico(std::chrono::system_clock::time_point quando, std::string_view comando,
                                 std::string_view causa);

template <class T>
Resposta responder(const Chamada& ch, Retorno<T> r) {
    if (!r) return std::unexpected(frase_da_falha(ch.comando, ch.estado, r.error()));
    if constexpr (std::is_void_v<T>) return Json(nullptr);
    else if constexpr (std::is_same_v<T, Json>) return std::move(*r);
    else return registro::escrever(*r);
}

// The same answer written as text: a described record goes straight from its
// fields to the text, with no JSON value built in between.
template <class T>
RespostaTexto responder_em_texto(const Chamada& ch, Retorno<T> r) {
    if (!r) return std::unexpected(frase_da_falha(ch.comando, ch.estado, r.error()));
    std::string texto;
    texto.reserve(256);
    if constexpr (std::is_void_v<T>) texto = "null";
    else registro::escrever_texto(texto, *r);
    return texto;
}

// Runs a body behind its row's guard, with arguments the caller already has
// (the binder, and tests or other modules calling a command directly).
template <class R, class... P, class... A>
Resposta executar_corpo(std::string_view nome, Estado& estado, Retorno<R> (*corpo)(const Chamada&, P...),
                        A&&... args) {
    const EntradaComando& e = entrada_exigida(nome);
    const Json vazio = Json::object();
    auto sessao = aplicar_guarda(e, estado, Argumentos(nome, vazio));
    if (!sessao) return std::unexpected(sessao.error());
    Chamada ch{e.nome, estado, *sessao ? &**sessao : nullptr, nullptr};
    return responder(ch, corpo(ch, std::forward<A>(args)...));
}

namespace ligacao {

template <class T>
struct eh_opcional : std::false_type {};
template <class T>
struct eh_opcional<std::optional<T>> : std::true_type {};

template <class T>
std::expected<T, std::string> ler(const Argumentos& args, std::string_view chave) {
    if constexpr (eh_opcional<T>::value) return args.opcional<typename T::value_type>(chave);
    else return args.ler<T>(chave);
}

// Answers as a JSON value, or as text when EmTexto.
template <bool EmTexto, class R, class... P, std::size_t... I>
std::conditional_t<EmTexto, RespostaTexto, Resposta> chamar(const EntradaComando& e,
                                                             Retorno<R> (*corpo)(const Chamada&, P...), Estado& estado,
                                                             const Argumentos& args, const Origem& origem,
                                                             std::index_sequence<I...>) {
    // Arguments in the row's key order, the first failure answering.
    std::tuple<std::optional<std::remove_cvref_t<P>>...> lidos;
    std::string erro;
    auto um = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        if (!erro.empty()) return;
        using T = std::remove_cvref_t<std::tuple_element_t<J, std::tuple<P...>>>;
        auto v = ler<T>(args, e.argumentos[J]);
        if (!v) erro = std::move(v.error());
        else std::get<J>(lidos).emplace(std::move(*v));
    };
    (um(std::integral_constant<std::size_t, I>{}), ...);
    (void)um;
    if (!erro.empty()) return std::unexpected(std::move(erro));
    // Then the guard, then the body.
    auto sessao = aplicar_guarda(e, estado, args);
    if (!sessao) return std::unexpected(sessao.error());
    Chamada ch{e.nome, estado, *sessao ? &**sessao : nullptr, &origem};
    if constexpr (EmTexto) return responder_em_texto(ch, corpo(ch, std::move(*std::get<I>(lidos))...));
    else return responder(ch, corpo(ch, std::move(*std::get<I>(lidos))...));
}

// Aborts at start when the body's parameters do not match the row's keys.
void conferir_aridade(const EntradaComando& e, std::size_t parametros);

}  // namespace ligacao

// The bodies of the table's commands.
class Comandos {
public:
    // Every entry answers "not available yet" until implemented.
    Comandos();
    // A typed body: the binder reads its parameters from the row's keys in
    // order, applies the row's guard and writes its result (as a JSON value,
    // or straight as text for callers that want text).
    template <class R, class... P>
    void implementar(std::string_view nome, Retorno<R> (*corpo)(const Chamada&, P...)) {
        const EntradaComando& e = entrada_exigida(nome);
        ligacao::conferir_aridade(e, sizeof...(P));
        implementar(nome, Corpo([&e, corpo](Estado& estado, const Argumentos& args, const Origem& origem) {
                        return ligacao::chamar<false>(e, corpo, estado, args, origem, std::index_sequence_for<P...>{});
                    }));
        corpos_texto_[std::string(nome)] = [&e, corpo](Estado& estado, const Argumentos& args, const Origem& origem) {
            return ligacao::chamar<true>(e, corpo, estado, args, origem, std::index_sequence_for<P...>{});
        };
    }
    // Replaces the body of a table entry with one that reads and guards by
    // itself. A name outside the table is a programming error and aborts at start.
    void implementar(std::string_view nome, Corpo corpo);
    const Corpo& corpo(std::string_view nome) const;
    // The typed body's text form; none for bodies that answer a JSON value only.
    const CorpoTexto* corpo_texto(std::string_view nome) const;
    bool implementado(std::string_view nome) const;

private:
    std::map<std::string, Corpo, std::less<>> corpos_;
    std::map<std::string, CorpoTexto, std::less<>> corpos_texto_;
    std::map<std::string, bool, std::less<>> implementados_;
};

// The program's command set: every module found in src/app registered.
void registrar_modulos(Comandos& c);
Comandos comandos_do_programa();

// The sentence of a command whose function is not available yet.
std::string frase_nao_disponivel(std::string_view nome);

}  // namespace balcora::app
