#pragma once
// Who is working at this computer and what they may do: the credential
// check that serves the login and the protected actions, the lock-out after
// repeated failures, the session answer the interface receives, and the
// stored permission lists.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/comandos.hpp"
#include "app/estado_base.hpp"
#include "app/permissao.hpp"
#include "app/sessao.hpp"

namespace balcora::app {

// The credentials of the person who authorises a protected action.
struct Credencial {
    std::string login;
    std::string senha;
};
// From {"login","senha"} (both required, extra keys ignored) or ["login","senha"];
// the failure is the argument reader's detail.
std::expected<Credencial, std::string> ler_credencial(const Json& v);

// The user a credential check accepted.
struct UsuarioAutorizado {
    std::optional<std::int64_t> vendedor_id;
    std::string login;  // as stored
    std::string nome;
    std::vector<Permissao> permissoes;  // effective, in presentation order
    Perfil perfil = Perfil::operador;
};

// The session as the interface sees it.
struct RespostaSessao {
    std::string nome;
    Perfil perfil = Perfil::operador;
    std::vector<Permissao> acessos;
    std::optional<std::int64_t> vendedor_id;
};
Json escrever_campo_acessos(const std::vector<Permissao>& permissoes);
Json escrever_sessao(const RespostaSessao& r);
RespostaSessao resposta_de(const CopiaSessao& c);

// The stored list: none is NULL (the profile's own permissions apply).
std::optional<std::string> permissoes_em_json(const std::optional<std::vector<Permissao>>& lista);
// Anything that is not a JSON array of names reads as no list; unknown elements are skipped.
std::optional<std::vector<Permissao>> permissoes_de_json(const std::optional<std::string>& texto);
// The domain's effective permissions for a stored list as the users' code keeps it.
std::vector<Permissao> permissoes_do_usuario(Perfil perfil, const std::optional<std::vector<Permissao>>& lista);

inline constexpr std::string_view FRASE_SENHA_INCORRETA = "Usuário ou senha incorretos.";
inline constexpr std::string_view FRASE_BLOQUEADO = "Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos.";
inline constexpr std::string_view FRASE_NAO_PODE_ENTRAR = "Seu usuário não pode entrar no sistema.";
std::string frase_selo_violado();

// The byte of the data folder's lock file that a user's password check holds
// through its turn, against the other programs on the same store (byte 0 is
// the store's own).
inline constexpr std::uint64_t trava_da_senha(std::int64_t usuario) { return 1 + static_cast<std::uint64_t>(usuario); }

// Checks login and password and that the user holds `permissao`; counts
// failures and blocks after five. `recusa` is answered when the permission is missing.
std::expected<UsuarioAutorizado, std::string> autorizar_credencial(Estado& estado, const Credencial& credencial,
                                                                   Permissao permissao, std::string_view recusa);

// The login: checks, records "entrar_gerencia" and replaces this computer's session.
std::expected<RespostaSessao, std::string> abrir_sessao_equipe(Estado& estado, const std::string& login,
                                                               const std::string& senha);

// Ends this computer's session when it belongs to `login` (compared without
// regard to ASCII case), so that a change of that user's rights takes effect at once.
void encerrar_sessao_de(Estado& estado, std::string_view login);

bool mesmo_login(std::string_view a, std::string_view b);

}  // namespace balcora::app
