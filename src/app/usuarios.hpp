#pragma once
// The users' commands: creating, changing, listing, resetting a password,
// and the first-run owner.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/comandos.hpp"
#include "app/estado_base.hpp"
#include "app/permissao.hpp"
#include "app/sessao.hpp"

namespace balcora::app {

struct NovoUsuario {
    std::string login;
    std::string nome;
    Perfil perfil = Perfil::operador;
    std::string senha;
    std::optional<std::vector<Permissao>> permissoes;
    std::optional<std::int64_t> vendedor_id;
};
inline auto descrever(registro::De<NovoUsuario>) {
    using namespace registro;
    using U = NovoUsuario;
    return livre("NovoUsuario", campo("login", &U::login), campo("nome", &U::nome), campo("perfil", &U::perfil),
                 campo("senha", &U::senha), campo("permissoes", &U::permissoes),
                 campo("vendedor_id", &U::vendedor_id));
}

struct AlteracaoUsuario {
    std::string nome;
    Perfil perfil = Perfil::operador;
    bool ativo = true;
    std::optional<std::vector<Permissao>> permissoes;
    std::optional<std::int64_t> vendedor_id;
};
inline auto descrever(registro::De<AlteracaoUsuario>) {
    using namespace registro;
    using U = AlteracaoUsuario;
    return livre("AlteracaoUsuario", campo("nome", &U::nome), campo("perfil", &U::perfil), campo("ativo", &U::ativo),
                 campo("permissoes", &U::permissoes), campo("vendedor_id", &U::vendedor_id));
}

// Argument readers; an unknown profile or permission name is refused naming the accepted ones.
std::expected<NovoUsuario, std::string> ler_novo_usuario(const Json& v);
std::expected<AlteracaoUsuario, std::string> ler_alteracao_usuario(const Json& v);

Retorno<std::int64_t> usuarios_criar(const Chamada& ch, const NovoUsuario& novo);
Retorno<void> usuarios_alterar(const Chamada& ch, std::int64_t id, const AlteracaoUsuario& alteracao);
Retorno<void> usuarios_redefinir_senha(const Chamada& ch, std::int64_t id, const std::string& senha);
Retorno<> usuarios_listar(const Chamada& ch);
Retorno<bool> instalacao_precisa_dono(const Chamada& ch);
Retorno<> instalacao_criar_dono(const Chamada& ch, const std::string& nome, const std::string& login,
                                const std::string& senha, const std::string& eula);

// The same behind their table rows' guards, for callers outside the dispatcher.
Resposta usuarios_criar(Estado& estado, const NovoUsuario& novo);
Resposta usuarios_alterar(Estado& estado, std::int64_t id, const AlteracaoUsuario& alteracao);
Resposta usuarios_redefinir_senha(Estado& estado, std::int64_t id, const std::string& senha);
Resposta usuarios_listar(Estado& estado);

// One user as the users screen (and the owner's password recovery) sees it.
struct UsuarioListado {
    std::int64_t id = 0;
    std::string login;
    std::string nome;
    std::string perfil;  // as stored
    bool ativo = true;
    bool bloqueado = false;
    std::optional<std::int64_t> vendedor_id;
    std::vector<Permissao> acessos;  // effective; empty for an unknown stored profile
    bool personalizado = false;      // a stored list exists
};
// Active first, then owners, managers, fiscal users, operators, then by name.
dados::Resultado<std::vector<UsuarioListado>> listar_usuarios(dados::Pool& pool);
Json escrever_usuario_listado(const UsuarioListado& u);

Resposta instalacao_precisa_dono(Estado& estado);
Resposta instalacao_criar_dono(Estado& estado, const std::string& nome, const std::string& login,
                               const std::string& senha, const std::string& eula);

// The users module's audit record: the acting session's login, this computer, keys in ascending order.
std::expected<void, std::string> registrar_auditoria_usuario(Estado& estado, const CopiaSessao& ator,
                                                             std::string_view acao, const nlohmann::json& detalhe);

}  // namespace balcora::app
