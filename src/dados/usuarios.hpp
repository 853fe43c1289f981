#pragma once
// The users module's data access. Every write of a user row and its seal
// runs in one BEGIN IMMEDIATE transaction, so a failure between the two can
// never leave a row that the seal check would refuse.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dados/banco.hpp"
#include "dominio/descricao.hpp"
#include "dados/usuarios_linha.hpp"

namespace balcora::dados {

// A failed insert or update of `usuarios` in the user's words: the duplicate
// login and the triggers' refusals become Invalido, the rest Consulta.
ErroDados traduzir_erro_usuario(const ErroDados& e);

struct LoginEPerfil {
    std::string login;   // as stored
    std::string perfil;  // one of the four profile names
};
inline auto descrever(dominio::registro::De<LoginEPerfil>) {
    using namespace dominio::registro;
    return estrito("LoginEPerfil", campo("login", &LoginEPerfil::login), campo("perfil", &LoginEPerfil::perfil));
}
// Regra("Usuário não encontrado.") when there is no such row; Invalido for an unknown stored profile.
Resultado<LoginEPerfil> ler_login_e_perfil(Pool& pool, std::int64_t id);

// Hashes the new password, stores it, clears the failure count and any
// block and re-seals the row, all in one transaction.
Resultado<void> gravar_nova_senha(const Banco& banco, std::int64_t id, std::string_view senha);

// Passes when no id is given or a salesperson (active or not) has that id.
Resultado<void> conferir_vendedor_ligado(Pool& pool, std::optional<std::int64_t> vendedor_id);

struct NovaLinhaUsuario {
    std::string login;  // already normalised
    std::string nome;   // already trimmed
    std::string perfil;
    std::string senha_hash;
    std::optional<std::string> permissoes;  // JSON text, or none
    std::optional<std::int64_t> vendedor_id;
};
// Inserts and seals; answers the new id.
Resultado<std::int64_t> inserir_usuario(const Banco& banco, const NovaLinhaUsuario& novo);

struct AlteracaoLinhaUsuario {
    std::string nome;
    std::string perfil;
    bool ativo = true;
    std::optional<std::string> permissoes;
    std::optional<std::int64_t> vendedor_id;
};
// Replaces the five values and re-seals; Invalido("usuário não encontrado") when no row changed.
Resultado<void> alterar_usuario(const Banco& banco, std::int64_t id, const AlteracaoLinhaUsuario& a);

// Whether `usuarios` has at least one row, active or not.
Resultado<bool> contar_usuarios(Pool& pool);

inline constexpr const char* FRASE_JA_TEM_USUARIOS =
    "A loja já tem usuários. Entre com o usuário do dono ou do gerente.";
inline constexpr const char* FRASE_USUARIOS_SUMIRAM =
    "Este banco já tem produtos e vendas, mas os usuários sumiram. Restaure o backup da nuvem (o código vai "
    "para o WhatsApp do dono) ou chame o suporte.";
// The first owner: checks under the write lock that the store has no user
// and neither products nor sales, inserts and seals. Answers the new id.
Resultado<std::int64_t> inserir_primeiro_dono(const Banco& banco, const std::string& login, const std::string& nome,
                                              const std::string& senha_hash);

// The row the credential check works on (active users only).
struct UsuarioParaEntrar {
    std::int64_t id = 0;
    std::string login;
    std::string nome;
    std::string perfil;
    std::string senha_hash;
    std::optional<std::string> permissoes;
    std::optional<std::int64_t> vendedor_id;
    bool bloqueado = false;
};
Resultado<std::optional<UsuarioParaEntrar>> ler_usuario_para_entrar(Pool& pool, const std::string& login);

inline constexpr int LIMITE_FALHAS = 5;
inline constexpr int MINUTOS_BLOQUEIO = 5;
// Counts one failure in one statement; the fifth and every later one blocks for five minutes.
Resultado<void> contar_falha(Pool& pool, std::int64_t id);
// Counts the attempt as a failure before its password is verified, in one
// statement that also checks the block, so a block holds however many attempts
// arrive together. None when the user is blocked (nothing counted); otherwise
// the count this attempt made.
Resultado<std::optional<std::int64_t>> contar_tentativa(Pool& pool, std::int64_t id);
// Takes back the attempt counted by `contar_tentativa` (whose count was
// `contagem`) when it turns out to be no failure of the password.
Resultado<void> descontar_tentativa(Pool& pool, std::int64_t id, std::int64_t contagem);
Resultado<void> zerar_falhas(Pool& pool, std::int64_t id);

// A row of the users list before the effective permissions are worked out.
struct LinhaListagem {
    std::int64_t id = 0;
    std::string login;
    std::string nome;
    std::string perfil;
    bool ativo = true;
    std::optional<std::string> permissoes;
    std::optional<std::int64_t> vendedor_id;
    bool bloqueado = false;
};
inline auto descrever(dominio::registro::De<LinhaListagem>) {
    using namespace dominio::registro;
    using L = LinhaListagem;
    return estrito("LinhaListagem", campo("id", &L::id), campo("login", &L::login), campo("nome", &L::nome),
                   campo("perfil", &L::perfil), campo("ativo", &L::ativo), campo("permissoes", &L::permissoes),
                   campo("vendedor_id", &L::vendedor_id), campo("bloqueado", &L::bloqueado));
}
Resultado<std::vector<LinhaListagem>> ler_listagem_usuarios(Pool& pool);

}  // namespace balcora::dados
