#include "app/comandos.hpp"

#include "app/guarda.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace balcora::app {

std::string frase_nao_disponivel(std::string_view) {
    return "Esta função ainda não está disponível nesta versão do Balcora.";
}

// ---------------------------------------------------------------------------
// Argument reading

Argumentos::Argumentos(std::string_view comando, const Json& valor, std::map<std::string, std::string> repetidas,
                       const registro::Repeticoes* repeticoes)
    : comando_(comando), valor_(valor), repetidas_(std::move(repetidas)), repeticoes_(repeticoes) {}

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

// The commands whose guard their body applies: the owner's gate.
constexpr std::string_view SO_DO_DONO[] = {"backup_nuvem_pedir_codigo", "backup_nuvem_confirmar",
                                           "backup_nuvem_restaurar"};

// The guard of cadastro_excluir depends on `qual`, so `qual` and `id` are read
// first: a missing or unknown kind is refused as the reader refuses it.
std::expected<void, std::string> ler_cadastro_excluir(const Argumentos& args) {
    auto qual = args.ler<std::string>("qual");
    if (!qual) return std::unexpected(qual.error());
    constexpr std::string_view TIPOS[] = {"produto", "categoria", "cliente", "vendedor"};
    if (!permissao_da_exclusao(*qual))
        return std::unexpected(args.falha("qual", registro::variante_desconhecida(*qual, TIPOS)));
    if (auto id = args.ler<std::int64_t>("id"); !id) return std::unexpected(id.error());
    return {};
}

// A command whose function is not there yet still behaves at its door as the
// table says: a call without an argument object is refused by the argument
// reader, and a guarded command asks for its session (and refuses on a
// station) before answering that the function is not available; so does a
// command whose guard its body or an argument decides.
Resposta ainda_nao_disponivel(const EntradaComando& e, Estado& estado, const Argumentos& args) {
    if (!e.argumentos.empty() && !args.objeto()) {
        auto v = args.ler<Json>(e.argumentos.front());
        if (!v) return std::unexpected(v.error());
    }
    if (e.guarda_de == GuardaDe::argumento)
        if (auto r = ler_cadastro_excluir(args); !r) return std::unexpected(r.error());
    if (std::ranges::find(SO_DO_DONO, e.nome) != std::end(SO_DO_DONO))
        if (auto r = exigir_dono_se_houver_usuarios(estado); !r) return std::unexpected(r.error());
    if (auto sessao = aplicar_guarda(e, estado, args); !sessao) return std::unexpected(sessao.error());
    return std::unexpected(frase_nao_disponivel(e.nome));
}

}  // namespace

std::expected<std::optional<CopiaSessao>, std::string> aplicar_guarda(const EntradaComando& e, Estado& estado,
                                                                      const Argumentos& args) {
    if (e.guarda == TipoGuarda::nenhuma || e.guarda_de == GuardaDe::corpo) return std::optional<CopiaSessao>{};
    std::optional<Permissao> permissao = e.permissao;
    if (e.guarda_de == GuardaDe::argumento && args.objeto()) {
        if (auto qual = args.opcional<std::string>("qual"); qual && *qual) permissao = permissao_da_exclusao(**qual);
    }
    if (!permissao) return std::optional<CopiaSessao>{};
    auto sessao = e.guarda == TipoGuarda::exigir_escrita ? exigir_escrita(estado, *permissao)
                                                         : exigir_sessao(estado, *permissao);
    if (!sessao) return std::unexpected(sessao.error());
    return std::optional<CopiaSessao>(std::move(*sessao));
}

dados::Pool& Chamada::pool() const { return *estado.banco.pool; }
const dados::Banco& Chamada::banco() const { return estado.banco; }

const EntradaComando& entrada_exigida(std::string_view nome) {
    const EntradaComando* e = buscar_comando(nome);
    if (!e) {
        std::fprintf(stderr, "comando fora da tabela: %.*s\n", static_cast<int>(nome.size()), nome.data());
        std::abort();
    }
    return *e;
}

void ligacao::conferir_aridade(const EntradaComando& e, std::size_t parametros) {
    if (parametros == e.argumentos.size()) return;
    std::fprintf(stderr, "o corpo de %.*s lê %zu argumentos; a tabela tem %zu\n", static_cast<int>(e.nome.size()),
                 e.nome.data(), parametros, e.argumentos.size());
    std::abort();
}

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
    // A text form belongs to the typed body it came with, never to its replacement.
    if (auto t = corpos_texto_.find(nome); t != corpos_texto_.end()) corpos_texto_.erase(t);
    implementados_.find(nome)->second = true;
}

const Corpo& Comandos::corpo(std::string_view nome) const { return corpos_.find(nome)->second; }

const CorpoTexto* Comandos::corpo_texto(std::string_view nome) const {
    auto it = corpos_texto_.find(nome);
    return it == corpos_texto_.end() ? nullptr : &it->second;
}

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
