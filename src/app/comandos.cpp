#include "app/comandos.hpp"

#include "app/guarda.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace balcora::app {

std::string frase_nao_disponivel(std::string_view) {
    return "Esta função ainda não está disponível nesta versão do Balcora.";
}

// ---------------------------------------------------------------------------
// Argument reading

Argumentos::Argumentos(std::string_view comando, const Json& valor, std::map<std::string, std::string> repetidas)
    : comando_(comando), valor_(valor), repetidas_(std::move(repetidas)) {}

std::string Argumentos::falha(std::string_view chave, std::string_view detalhe) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", chave, comando_, detalhe);
}

std::expected<const Json*, std::string> Argumentos::valor(std::string_view chave, bool opcional) const {
    if (!valor_.is_object())
        return std::unexpected(falha(
            chave, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                               comando_, chave)));
    if (auto r = repetidas_.find(std::string(chave)); r != repetidas_.end())
        return std::unexpected(falha(chave, fmt::format("duplicate field `{}`", r->second)));
    auto it = valor_.find(std::string(chave));
    if (it == valor_.end()) {
        if (opcional) return static_cast<const Json*>(nullptr);
        return std::unexpected(falha(chave, fmt::format("command {} missing required key {}", comando_, chave)));
    }
    return &*it;
}

std::string descrever_desencontro(const Json& v, std::string_view esperado) {
    std::string achado;
    switch (v.type()) {
        case Json::value_t::null: achado = "null"; break;
        case Json::value_t::boolean: achado = fmt::format("boolean `{}`", v.get<bool>()); break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: achado = fmt::format("integer `{}`", v.dump()); break;
        case Json::value_t::number_float: achado = fmt::format("floating point `{}`", v.dump()); break;
        case Json::value_t::string: achado = fmt::format("string {}", v.dump()); break;
        case Json::value_t::array: achado = "sequence"; break;
        case Json::value_t::object: achado = "map"; break;
        default: achado = "value"; break;
    }
    return fmt::format("invalid type: {}, expected {}", achado, esperado);
}

namespace {

template <class I>
std::expected<I, std::string> inteiro(const Json& v, std::string_view nome) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", u, nome));
        return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", s, nome));
            if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", s, nome));
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", s, nome));
        }
        return static_cast<I>(s);
    }
    return std::unexpected(descrever_desencontro(v, nome));
}

}  // namespace

template <>
std::expected<std::string, std::string> Argumentos::converter<std::string>(const Json& v) {
    if (!v.is_string()) return std::unexpected(descrever_desencontro(v, "a string"));
    return v.get<std::string>();
}
template <>
std::expected<bool, std::string> Argumentos::converter<bool>(const Json& v) {
    if (!v.is_boolean()) return std::unexpected(descrever_desencontro(v, "a boolean"));
    return v.get<bool>();
}
template <>
std::expected<double, std::string> Argumentos::converter<double>(const Json& v) {
    if (!v.is_number()) return std::unexpected(descrever_desencontro(v, "f64"));
    return v.get<double>();
}
template <>
std::expected<Json, std::string> Argumentos::converter<Json>(const Json& v) {
    if (v.is_null()) return std::unexpected(descrever_desencontro(v, "a value"));
    return v;
}
template <>
std::expected<std::int64_t, std::string> Argumentos::converter<std::int64_t>(const Json& v) {
    return inteiro<std::int64_t>(v, "i64");
}
template <>
std::expected<std::uint64_t, std::string> Argumentos::converter<std::uint64_t>(const Json& v) {
    return inteiro<std::uint64_t>(v, "u64");
}
template <>
std::expected<std::int32_t, std::string> Argumentos::converter<std::int32_t>(const Json& v) {
    return inteiro<std::int32_t>(v, "i32");
}
template <>
std::expected<std::uint32_t, std::string> Argumentos::converter<std::uint32_t>(const Json& v) {
    return inteiro<std::uint32_t>(v, "u32");
}
template <>
std::expected<std::uint16_t, std::string> Argumentos::converter<std::uint16_t>(const Json& v) {
    return inteiro<std::uint16_t>(v, "u16");
}
template <>
std::expected<std::uint8_t, std::string> Argumentos::converter<std::uint8_t>(const Json& v) {
    return inteiro<std::uint8_t>(v, "u8");
}

// ---------------------------------------------------------------------------
// Bodies

namespace {

// The record kinds of cadastro_excluir and the permission each one asks for.
std::optional<Permissao> permissao_da_exclusao(std::string_view qual) {
    if (qual == "produto") return Permissao::cadastrar_produtos;
    if (qual == "categoria") return Permissao::criar_categoria;
    if (qual == "cliente") return Permissao::gerenciar_crediario;
    if (qual == "vendedor") return Permissao::gerenciar_vendedores;
    return std::nullopt;
}

// The owner-only cloud commands guard themselves only while users exist; that
// check belongs to their own body.
bool guarda_no_proprio_corpo(std::string_view nome) {
    return nome == "backup_nuvem_pedir_codigo" || nome == "backup_nuvem_confirmar" ||
           nome == "backup_nuvem_restaurar" || nome == "gestao_situacao";
}

// A command whose function is not there yet still behaves at its door as the
// table says: a call without an argument object is refused by the argument
// reader, and a guarded command asks for its session (and refuses on a
// station) before answering that the function is not available.
Resposta ainda_nao_disponivel(const EntradaComando& e, Estado& estado, const Argumentos& args) {
    if (!e.argumentos.empty() && !args.objeto()) {
        auto v = args.ler<Json>(e.argumentos.front());
        if (!v) return std::unexpected(v.error());
    }
    std::optional<Permissao> permissao = e.permissao;
    if (e.nome == "cadastro_excluir" && args.objeto()) {
        if (auto qual = args.opcional<std::string>("qual"); qual && *qual) permissao = permissao_da_exclusao(**qual);
    }
    if (e.guarda != TipoGuarda::nenhuma && permissao && !guarda_no_proprio_corpo(e.nome)) {
        auto sessao = e.guarda == TipoGuarda::exigir_escrita ? exigir_escrita(estado, *permissao)
                                                             : exigir_sessao(estado, *permissao);
        if (!sessao) return std::unexpected(sessao.error());
    }
    return std::unexpected(frase_nao_disponivel(e.nome));
}

}  // namespace

Comandos::Comandos() {
    for (const auto& e : tabela_comandos()) {
        std::string nome(e.nome);
        corpos_[nome] = [&e](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
            return ainda_nao_disponivel(e, estado, args);
        };
        implementados_[nome] = false;
    }
}

void Comandos::implementar(std::string_view nome, Corpo corpo) {
    auto it = corpos_.find(nome);
    if (it == corpos_.end()) {
        std::fprintf(stderr, "comando fora da tabela: %.*s\n", static_cast<int>(nome.size()), nome.data());
        std::abort();
    }
    it->second = std::move(corpo);
    implementados_.find(nome)->second = true;
}

const Corpo& Comandos::corpo(std::string_view nome) const { return corpos_.find(nome)->second; }

bool Comandos::implementado(std::string_view nome) const {
    auto it = implementados_.find(nome);
    return it != implementados_.end() && it->second;
}

Comandos comandos_do_programa() {
    Comandos c;
    registrar_modulos(c);
    return c;
}

}  // namespace balcora::app
