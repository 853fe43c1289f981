/*
 * Creates, changes and lists users, resets their passwords and sets up the first owner. A writing
 * command first checks what the actor may do and the fields, then gives gravar_e_auditar the
 * write, the audit record and, where open sessions are concerned, a follow-up step. The overloads
 * that take `Estado` go through executar_corpo to the ones that take `Chamada`. Refusals travel
 * back as ready sentences for the user, so the order of the checks decides which one is shown when
 * several would apply.
 */
#include "app/usuarios.hpp"

#include <algorithm>

#include "app/autorizar.hpp"
#include "app/efeitos.hpp"
#include "app/guarda.hpp"
#include "dados/auditoria.hpp"
#include "dados/senha.hpp"
#include "dados/usuarios.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

using dados::ErroDados;

std::unexpected<std::string> recusa(std::string frase) { return std::unexpected(std::move(frase)); }

// ---- User rules ----------------------------------------------------------

std::string frase(dominio::ErroUsuario::Tipo tipo, Perfil perfil = Perfil::operador) {
    return dominio::mensagem(dominio::ErroUsuario{tipo, perfil});
}

std::string perfil_nao_pode(Perfil alvo) { return frase(dominio::ErroUsuario::Tipo::perfil_sem_poder, alvo); }

// The value returned is the refusal itself, so nothing means the password passed;
// conferir_acessos_dados and pode_trocar_senha below answer the same way.
std::optional<std::string> conferir_tamanho_senha(Perfil perfil, std::string_view senha) {
    auto r = dominio::validar_tamanho_senha(perfil, senha);
    if (!r) return dominio::mensagem(r.error());
    return std::nullopt;
}

std::expected<std::string, std::string> conferir_nome(std::string_view nome) {
    auto r = dominio::validar_nome_usuario(nome);
    if (!r) return recusa(dominio::mensagem(r.error()));
    return *r;
}

// Trimmed and lower-cased; 2 to 40 of a-z, 0-9, ".", "-", "_".
std::expected<std::string, std::string> conferir_login(std::string_view login) {
    // Callers must store the returned text, not what was typed: " Ana.Silva " passes and comes
    // back as "ana.silva". The size is in bytes, which equals characters here because a byte
    // outside ASCII fails the test anyway.
    auto normal = dominio::minusculas(dominio::aparar(login));
    bool ok = normal.size() >= 2 && normal.size() <= 40 && std::ranges::all_of(normal, [](char c) {
                  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
              });
    if (!ok) return recusa(frase(dominio::ErroUsuario::Tipo::login_invalido));
    return normal;
}

// Nobody can hand out a permission he does not hold: one entry missing from the actor's own
// permissions refuses the whole list. No list at all passes.
std::optional<std::string> conferir_acessos_dados(const CopiaSessao& ator,
                                                  const std::optional<std::vector<Permissao>>& lista) {
    if (!lista) return std::nullopt;
    for (auto p : *lista)
        if (std::ranges::find(ator.permissoes, p) == ator.permissoes.end())
            return frase(dominio::ErroUsuario::Tipo::acessos_alem);
    return std::nullopt;
}

std::optional<std::string> pode_trocar_senha(const CopiaSessao& ator, std::string_view login_alvo, Perfil alvo,
                                             std::string_view senha) {
    auto r = dominio::pode_trocar_senha({ator.login, ator.perfil}, {login_alvo, alvo}, senha);
    if (!r) return dominio::mensagem(r.error());
    return std::nullopt;
}

// Keeps "no list" (null) apart from "an empty list" ([]) in the audit record, because the two are
// stored differently too.
nlohmann::json lista_ou_nulo(const std::optional<std::vector<Permissao>>& lista) {
    if (!lista) return nullptr;
    auto a = nlohmann::json::array();
    for (auto p : *lista) a.push_back(std::string(nome(p)));
    return a;
}

template <class T>
nlohmann::json ou_nulo(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}


}  // namespace

std::expected<NovoUsuario, std::string> ler_novo_usuario(const Json& v) { return registro::ler<NovoUsuario>(v); }

std::expected<AlteracaoUsuario, std::string> ler_alteracao_usuario(const Json& v) {
    return registro::ler<AlteracaoUsuario>(v);
}

std::expected<void, std::string> registrar_auditoria_usuario(Estado& estado, const CopiaSessao& ator,
                                                             std::string_view acao, const nlohmann::json& detalhe) {
    return dados::auditar(*estado.banco.pool, estado.computador, ator.login, acao, detalhe);
}

// The checks that need no database come first, then the linked salesperson is looked up, and the
// password is protected last, so a refused request never gets that far.
Retorno<std::int64_t> usuarios_criar(const Chamada& ch, const NovoUsuario& novo) {
    const auto& ator = ch.ator();
    // An owner may create any profile, a manager only operators and fiscal users, and everyone
    // else nobody. The refusal names the profile that was asked for.
    bool pode = ator.perfil == Perfil::dono ||
                (ator.perfil == Perfil::gerente && (novo.perfil == Perfil::operador || novo.perfil == Perfil::fiscal));
    if (!pode) return recusa(perfil_nao_pode(novo.perfil));
    if (novo.permissoes && !novo.permissoes->empty())
        if (auto r = conferir_acessos_dados(ator, novo.permissoes)) return recusa(*r);
    if (auto r = conferir_tamanho_senha(novo.perfil, novo.senha)) return recusa(*r);
    // From here on the normalised `login` and `nome_ok` are used in place of the raw fields of
    // `novo`, in the stored row and, for the login, in the audit record.
    auto login = TRY(conferir_login(novo.login));
    auto nome_ok = TRY(conferir_nome(novo.nome));
    TRY(dados::conferir_vendedor_ligado(ch.pool(), novo.vendedor_id));
    auto hash = TRY(dados::proteger_senha(novo.senha));
    return gravar_e_auditar(
        ch,
        [&] {
            return dados::inserir_usuario(ch.banco(), {login, nome_ok, std::string(nome(novo.perfil)), hash,
                                                            permissoes_em_json(novo.permissoes), novo.vendedor_id});
        },
        [&](std::int64_t id) {
            // The id exists only once the row is inserted, which is why the record is built by a
            // function that receives it. The password is left out of the record.
            return Auditoria{"usuario_criado",
                             {{"acessos", lista_ou_nulo(novo.permissoes)},
                              {"login", login},
                              {"perfil", nome(novo.perfil)},
                              {"usuario_id", id},
                              {"vendedor_id", ou_nulo(novo.vendedor_id)}}};
        });
}

// The target's login and profile are read before anything else, since the rules depend on who he
// is now as well as on what he would become.
Retorno<void> usuarios_alterar(const Chamada& ch, std::int64_t id, const AlteracaoUsuario& alt) {
    const auto& ator = ch.ator();
    auto alvo = TRY(dados::ler_login_e_perfil(ch.pool(), id));
    auto atual = *perfil_de_nome(alvo.perfil);

    // For a manager both ends are checked: the present profile, so he cannot touch another manager
    // or an owner, and the new one, so he cannot raise an operator to manager. An owner skips both
    // tests.
    if (ator.perfil != Perfil::dono) {
        if (ator.perfil != Perfil::gerente || atual == Perfil::gerente || atual == Perfil::dono)
            return recusa(perfil_nao_pode(atual));
        if (alt.perfil == Perfil::gerente || alt.perfil == Perfil::dono) return recusa(perfil_nao_pode(alt.perfil));
    }
    // Nobody, an owner included, may change his own profile or deactivate himself; his name and
    // the other fields stay open to him.
    if (mesmo_login(alvo.login, ator.login) && (alt.perfil != atual || !alt.ativo))
        return recusa(frase(dominio::ErroUsuario::Tipo::proprio_perfil));
    auto nome_ok = TRY(conferir_nome(alt.nome));
    if (alt.permissoes && !alt.permissoes->empty())
        if (auto r = conferir_acessos_dados(ator, alt.permissoes)) return recusa(*r);
    TRY(dados::conferir_vendedor_ligado(ch.pool(), alt.vendedor_id));

    return gravar_e_auditar(
        ch,
        [&] {
            return dados::alterar_usuario(ch.banco(), id,
                                          {nome_ok, std::string(nome(alt.perfil)), alt.ativo,
                                           permissoes_em_json(alt.permissoes), alt.vendedor_id});
        },
        [&] {
            // The login comes from the row read at the start, as a change carries none and cannot
            // rename it. `perfil_antes` holds the profile from that same read, so the record shows
            // both sides of a promotion or demotion.
            return Auditoria{"usuario_alterado",
                             {{"acessos", lista_ou_nulo(alt.permissoes)},
                              {"ativo", alt.ativo},
                              {"login", alvo.login},
                              {"perfil", nome(alt.perfil)},
                              {"perfil_antes", alvo.perfil},
                              {"usuario_id", id},
                              {"vendedor_id", ou_nulo(alt.vendedor_id)}}};
        },
        [&] {
            // A session of this user open here ends when what it may do changed, so
            // that a demotion or deactivation takes effect at once.
            auto novas = permissoes_do_usuario(alt.perfil, alt.permissoes);
            (void)ch.estado.sessao_equipe.com([&](std::optional<SessaoEquipe>& s) {
                // What is compared is the effective permissions, not the stored list. A change of
                // name or linked salesperson alone therefore leaves the session open.
                if (s && mesmo_login(s->login, alvo.login) &&
                    (!alt.ativo || s->perfil != alt.perfil || s->permissoes != novas))
                    s.reset();
            });
        });
}

// Whether the password may be set depends on both the actor and the target, so the target's row is
// read first. The audit record names the target by login and id and leaves the password out.
Retorno<void> usuarios_redefinir_senha(const Chamada& ch, std::int64_t id, const std::string& senha) {
    auto alvo = TRY(dados::ler_login_e_perfil(ch.pool(), id));
    if (auto r = pode_trocar_senha(ch.ator(), alvo.login, *perfil_de_nome(alvo.perfil), senha)) return recusa(*r);
    return gravar_e_auditar(
        ch, [&] { return dados::gravar_nova_senha(ch.banco(), id, senha); },
        [&] { return Auditoria{"senha_redefinida", {{"login", alvo.login}, {"usuario_id", id}}}; },
        // Whoever was working under the old password signs in again with the
        // new one; a user who set his own password goes on working.
        [&] {
            if (!mesmo_login(alvo.login, ch.ator().login)) encerrar_sessao_de(ch.estado, alvo.login);
        });
}

// The text names the command whose table row guards the call, and executar_corpo then runs the
// overload that takes `Chamada`. The wrappers below follow the same pattern.
Resposta usuarios_criar(Estado& estado, const NovoUsuario& novo) {
    return executar_corpo("usuarios_criar", estado, usuarios_criar, novo);
}
Resposta usuarios_alterar(Estado& estado, std::int64_t id, const AlteracaoUsuario& alteracao) {
    return executar_corpo("usuarios_alterar", estado, usuarios_alterar, id, alteracao);
}
Resposta usuarios_redefinir_senha(Estado& estado, std::int64_t id, const std::string& senha) {
    return executar_corpo("usuarios_redefinir_senha", estado, usuarios_redefinir_senha, id, senha);
}
Resposta usuarios_listar(Estado& estado) { return executar_corpo("usuarios_listar", estado, usuarios_listar); }
Resposta instalacao_precisa_dono(Estado& estado) {
    return executar_corpo("instalacao_precisa_dono", estado, instalacao_precisa_dono);
}
Resposta instalacao_criar_dono(Estado& estado, const std::string& nome, const std::string& login,
                               const std::string& senha, const std::string& eula) {
    return executar_corpo("instalacao_criar_dono", estado, instalacao_criar_dono, nome, login, senha, eula);
}

// Rows keep the order in which the query returned them.
dados::Resultado<std::vector<UsuarioListado>> listar_usuarios(dados::Pool& pool) {
    auto linhas = dados::ler_listagem_usuarios(pool);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<UsuarioListado> lista;
    for (auto& l : *linhas) {
        // Both lookups must stay ahead of the push_back, which moves `l.perfil` out of the row. An
        // unknown stored profile still lists the user, with no permissions, instead of failing the
        // whole listing.
        auto guardada = permissoes_de_json(l.permissoes);
        auto perfil = perfil_de_nome(l.perfil);
        lista.push_back({l.id, std::move(l.login), std::move(l.nome), std::move(l.perfil), l.ativo, l.bloqueado,
                         l.vendedor_id, perfil ? permissoes_do_usuario(*perfil, guardada) : std::vector<Permissao>{},
                         guardada.has_value()});
    }
    return lista;
}

Json escrever_usuario_listado(const UsuarioListado& l) {
    Json u = Json::object();
    u["id"] = l.id;
    u["login"] = l.login;
    u["nome"] = l.nome;
    u["perfil"] = l.perfil;
    u["ativo"] = l.ativo;
    u["bloqueado"] = l.bloqueado;
    // The key is present even without a linked salesperson, with null as its value.
    u["vendedorId"] = l.vendedor_id ? Json(*l.vendedor_id) : Json(nullptr);
    u["acessos"] = escrever_campo_acessos(l.acessos);
    u["personalizado"] = l.personalizado;
    return u;
}

Retorno<> usuarios_listar(const Chamada& ch) {
    auto lista = TRY(listar_usuarios(ch.pool()));
    Json j = Json::array();
    for (const auto& u : lista) j.push_back(escrever_usuario_listado(u));
    return j;
}

Retorno<bool> instalacao_precisa_dono(const Chamada& ch) {
    // True only when the count is zero, as 0 equals false and 1 or more does not.
    return TRY(dados::contar_usuarios(ch.pool())) == false;
}

Retorno<> instalacao_criar_dono(const Chamada& ch, const std::string& nome_dono, const std::string& login_dono,
                                const std::string& senha, const std::string& eula) {
    // The accepted version must match this text exactly, and the same text is written to the audit
    // record below, so the two have to change together.
    if (eula != "1.5") return recusa("Para continuar, leia e aceite o contrato de licença.");
    auto login = dominio::minusculas(dominio::aparar(login_dono));
    // The owner's login has its own rule, apart from conferir_login: a single character is enough
    // and "-" is not accepted.
    bool login_ok = !login.empty() && login.size() <= 40 && std::ranges::all_of(login, [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
                    });
    if (!login_ok) return recusa("Usuário: use de 1 a 40 letras ou números, sem espaços.");
    std::string nome_ok(dominio::aparar(nome_dono));
    // The name is counted after trimming, so one made only of spaces counts 0 and is refused. The
    // password is counted as typed, and both 6 and 64 characters pass.
    auto n = dominio::contar_caracteres(nome_ok);
    if (n < 1 || n > 80) return recusa("Digite o nome do dono.");
    auto m = dominio::contar_caracteres(senha);
    if (m < 6 || m > 64)
        return recusa(ErroDados::invalido("a senha do dono precisa ter pelo menos 6 caracteres").mensagem());
    auto hash = TRY(dados::proteger_senha(senha));
    // Nobody is signed in at this point, so the record is given the new owner's login explicitly.
    TRY(gravar_e_auditar(
        ch, [&] { return dados::inserir_primeiro_dono(ch.banco(), login, nome_ok, hash); },
        [&](std::int64_t) { return Auditoria{"criar_dono", {{"eula_aceita", "1.5"}}, login}; }));
    // Signing in needs the stored user, so it comes after the write. It takes the plain password,
    // and the reply is the new owner's session.
    return escrever_sessao(TRY(abrir_sessao_equipe(ch.estado, login, senha)));
}

}  // namespace balcora::app
