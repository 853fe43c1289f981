#include "app/usuarios.hpp"

#include <algorithm>

#include "app/autorizar.hpp"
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

// ---- Reading the arguments -------------------------------------------------

// The JSON reader's wording for a name outside the enumeration, listing the accepted names in code order.
template <class E>
std::string variante_desconhecida(const std::string& texto, std::size_t quantos) {
    std::string s = "unknown variant `" + texto + "`, expected one of ";
    for (std::size_t i = 0; i < quantos; ++i) {
        if (i) s += ", ";
        s += "`";
        s += nome(static_cast<E>(i));
        s += "`";
    }
    return s;
}

std::expected<Perfil, std::string> ler_perfil(const Json& v) {
    if (!v.is_string()) return std::unexpected(descrever_desencontro(v, "a profile name"));
    auto p = perfil_de_nome(v.get_ref<const std::string&>());
    if (!p) return std::unexpected(variante_desconhecida<Perfil>(v.get<std::string>(), 4));
    return *p;
}

std::expected<std::optional<std::vector<Permissao>>, std::string> ler_lista(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::vector<Permissao>>{};
    if (!v->is_array()) return std::unexpected(descrever_desencontro(*v, "a sequence of permission names"));
    std::vector<Permissao> lista;
    for (const auto& e : *v) {
        if (!e.is_string()) return std::unexpected(descrever_desencontro(e, "a permission name"));
        auto p = permissao_de_nome(e.get_ref<const std::string&>());
        if (!p) return std::unexpected(variante_desconhecida<Permissao>(e.get<std::string>(), dominio::total_permissoes));
        lista.push_back(*p);
    }
    return std::optional<std::vector<Permissao>>(std::move(lista));
}

std::expected<std::optional<std::int64_t>, std::string> ler_id_opcional(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::int64_t>{};
    auto n = Argumentos::converter<std::int64_t>(*v);
    if (!n) return std::unexpected(n.error());
    return std::optional<std::int64_t>(*n);
}

const Json* campo(const Json& obj, const char* nome) {
    auto it = obj.find(nome);
    return it == obj.end() ? nullptr : &*it;
}

std::expected<const Json*, std::string> obrigatorio(const Json& obj, const char* nome) {
    auto c = campo(obj, nome);
    if (!c) return std::unexpected(std::string("missing field `") + nome + "`");
    return c;
}

std::expected<std::string, std::string> texto_obrigatorio(const Json& obj, const char* nome) {
    auto c = obrigatorio(obj, nome);
    if (!c) return std::unexpected(c.error());
    return Argumentos::converter<std::string>(**c);
}

// ---- User rules ----------------------------------------------------------

std::string frase(dominio::ErroUsuario::Tipo tipo, Perfil perfil = Perfil::operador) {
    return dominio::mensagem(dominio::ErroUsuario{tipo, perfil});
}

std::string perfil_nao_pode(Perfil alvo) { return frase(dominio::ErroUsuario::Tipo::perfil_sem_poder, alvo); }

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
    auto normal = dominio::minusculas(dominio::aparar(login));
    bool ok = normal.size() >= 2 && normal.size() <= 40 && std::ranges::all_of(normal, [](char c) {
                  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
              });
    if (!ok) return recusa(frase(dominio::ErroUsuario::Tipo::login_invalido));
    return normal;
}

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

std::string mensagem(const ErroDados& e) { return e.mensagem(); }

}  // namespace

namespace {

// The fields a new user and a change share, read in the record's key order
// around the ones each has of its own.
struct Comuns {
    std::string nome;
    Perfil perfil = Perfil::operador;
    std::optional<std::vector<Permissao>> permissoes;
    std::optional<std::int64_t> vendedor_id;
};

std::expected<void, std::string> ler_nome_e_perfil(const Json& v, Comuns& c) {
    auto nome = texto_obrigatorio(v, "nome");
    if (!nome) return std::unexpected(nome.error());
    auto p = obrigatorio(v, "perfil");
    if (!p) return std::unexpected(p.error());
    auto perfil = ler_perfil(**p);
    if (!perfil) return std::unexpected(perfil.error());
    c.nome = std::move(*nome);
    c.perfil = *perfil;
    return {};
}

std::expected<void, std::string> ler_lista_e_vendedor(const Json& v, Comuns& c) {
    auto lista = ler_lista(campo(v, "permissoes"));
    if (!lista) return std::unexpected(lista.error());
    auto vendedor = ler_id_opcional(campo(v, "vendedor_id"));
    if (!vendedor) return std::unexpected(vendedor.error());
    c.permissoes = std::move(*lista);
    c.vendedor_id = *vendedor;
    return {};
}

}  // namespace

std::expected<NovoUsuario, std::string> ler_novo_usuario(const Json& v) {
    if (!v.is_object()) return std::unexpected(descrever_desencontro(v, "struct NovoUsuario"));
    auto login = texto_obrigatorio(v, "login");
    if (!login) return std::unexpected(login.error());
    Comuns c;
    if (auto r = ler_nome_e_perfil(v, c); !r) return std::unexpected(r.error());
    auto senha = texto_obrigatorio(v, "senha");
    if (!senha) return std::unexpected(senha.error());
    if (auto r = ler_lista_e_vendedor(v, c); !r) return std::unexpected(r.error());
    return NovoUsuario{*login, c.nome, c.perfil, *senha, c.permissoes, c.vendedor_id};
}

std::expected<AlteracaoUsuario, std::string> ler_alteracao_usuario(const Json& v) {
    if (!v.is_object()) return std::unexpected(descrever_desencontro(v, "struct AlteracaoUsuario"));
    Comuns c;
    if (auto r = ler_nome_e_perfil(v, c); !r) return std::unexpected(r.error());
    auto a = obrigatorio(v, "ativo");
    if (!a) return std::unexpected(a.error());
    auto ativo = Argumentos::converter<bool>(**a);
    if (!ativo) return std::unexpected(ativo.error());
    if (auto r = ler_lista_e_vendedor(v, c); !r) return std::unexpected(r.error());
    return AlteracaoUsuario{c.nome, c.perfil, *ativo, c.permissoes, c.vendedor_id};
}

std::expected<void, std::string> registrar_auditoria_usuario(Estado& estado, const CopiaSessao& ator,
                                                             std::string_view acao, const nlohmann::json& detalhe) {
    return dados::auditar(*estado.banco.pool, estado.computador, ator.login, acao, detalhe);
}

Resposta usuarios_criar(Estado& estado, const NovoUsuario& novo) {
    auto ator = exigir_sessao(estado, Permissao::gerenciar_usuarios);
    if (!ator) return std::unexpected(ator.error());
    bool pode = ator->perfil == Perfil::dono ||
                (ator->perfil == Perfil::gerente && (novo.perfil == Perfil::operador || novo.perfil == Perfil::fiscal));
    if (!pode) return recusa(perfil_nao_pode(novo.perfil));
    if (novo.permissoes && !novo.permissoes->empty())
        if (auto r = conferir_acessos_dados(*ator, novo.permissoes)) return recusa(*r);
    if (auto r = conferir_tamanho_senha(novo.perfil, novo.senha)) return recusa(*r);
    auto login = conferir_login(novo.login);
    if (!login) return std::unexpected(login.error());
    auto nome_ok = conferir_nome(novo.nome);
    if (!nome_ok) return std::unexpected(nome_ok.error());
    if (auto r = dados::conferir_vendedor_ligado(*estado.banco.pool, novo.vendedor_id); !r)
        return recusa(mensagem(r.error()));
    auto hash = dados::proteger_senha(novo.senha);
    if (!hash) return recusa(mensagem(hash.error()));

    auto id = dados::inserir_usuario(estado.banco, {*login, *nome_ok, std::string(nome(novo.perfil)), *hash,
                                                    permissoes_em_json(novo.permissoes), novo.vendedor_id});
    if (!id) return recusa(mensagem(id.error()));
    auto a = registrar_auditoria_usuario(estado, *ator, "usuario_criado",
                                         {{"acessos", lista_ou_nulo(novo.permissoes)},
                                          {"login", *login},
                                          {"perfil", nome(novo.perfil)},
                                          {"usuario_id", *id},
                                          {"vendedor_id", ou_nulo(novo.vendedor_id)}});
    if (!a) return std::unexpected(a.error());
    return Json(*id);
}

Resposta usuarios_alterar(Estado& estado, std::int64_t id, const AlteracaoUsuario& alt) {
    auto ator = exigir_sessao(estado, Permissao::gerenciar_usuarios);
    if (!ator) return std::unexpected(ator.error());
    auto alvo = dados::ler_login_e_perfil(*estado.banco.pool, id);
    if (!alvo) return recusa(mensagem(alvo.error()));
    auto atual = *perfil_de_nome(alvo->perfil);

    if (ator->perfil != Perfil::dono) {
        if (ator->perfil != Perfil::gerente || atual == Perfil::gerente || atual == Perfil::dono)
            return recusa(perfil_nao_pode(atual));
        if (alt.perfil == Perfil::gerente || alt.perfil == Perfil::dono) return recusa(perfil_nao_pode(alt.perfil));
    }
    if (mesmo_login(alvo->login, ator->login) && (alt.perfil != atual || !alt.ativo))
        return recusa(frase(dominio::ErroUsuario::Tipo::proprio_perfil));
    auto nome_ok = conferir_nome(alt.nome);
    if (!nome_ok) return std::unexpected(nome_ok.error());
    if (alt.permissoes && !alt.permissoes->empty())
        if (auto r = conferir_acessos_dados(*ator, alt.permissoes)) return recusa(*r);
    if (auto r = dados::conferir_vendedor_ligado(*estado.banco.pool, alt.vendedor_id); !r)
        return recusa(mensagem(r.error()));

    auto w = dados::alterar_usuario(estado.banco, id,
                                    {*nome_ok, std::string(nome(alt.perfil)), alt.ativo,
                                     permissoes_em_json(alt.permissoes), alt.vendedor_id});
    if (!w) return recusa(mensagem(w.error()));

    // A session of this user open here ends when what it may do changed, so
    // that a demotion or deactivation takes effect at once.
    auto novas = permissoes_do_usuario(alt.perfil, alt.permissoes);
    (void)estado.sessao_equipe.com([&](std::optional<SessaoEquipe>& s) {
        if (s && mesmo_login(s->login, alvo->login) && (!alt.ativo || s->perfil != alt.perfil || s->permissoes != novas))
            s.reset();
    });

    auto a = registrar_auditoria_usuario(estado, *ator, "usuario_alterado",
                                         {{"acessos", lista_ou_nulo(alt.permissoes)},
                                          {"ativo", alt.ativo},
                                          {"login", alvo->login},
                                          {"perfil", nome(alt.perfil)},
                                          {"perfil_antes", alvo->perfil},
                                          {"usuario_id", id},
                                          {"vendedor_id", ou_nulo(alt.vendedor_id)}});
    if (!a) return std::unexpected(a.error());
    return Json(nullptr);
}

Resposta usuarios_redefinir_senha(Estado& estado, std::int64_t id, const std::string& senha) {
    auto ator = exigir_sessao(estado, Permissao::gerenciar_usuarios);
    if (!ator) return std::unexpected(ator.error());
    auto alvo = dados::ler_login_e_perfil(*estado.banco.pool, id);
    if (!alvo) return recusa(mensagem(alvo.error()));
    if (auto r = pode_trocar_senha(*ator, alvo->login, *perfil_de_nome(alvo->perfil), senha)) return recusa(*r);
    if (auto w = dados::gravar_nova_senha(estado.banco, id, senha); !w) return recusa(mensagem(w.error()));
    // Whoever was working under the old password signs in again with the new
    // one; a user who set his own password goes on working.
    if (!mesmo_login(alvo->login, ator->login)) encerrar_sessao_de(estado, alvo->login);
    auto a = registrar_auditoria_usuario(estado, *ator, "senha_redefinida",
                                         {{"login", alvo->login}, {"usuario_id", id}});
    if (!a) return std::unexpected(a.error());
    return Json(nullptr);
}

dados::Resultado<std::vector<UsuarioListado>> listar_usuarios(dados::Pool& pool) {
    auto linhas = dados::ler_listagem_usuarios(pool);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<UsuarioListado> lista;
    for (auto& l : *linhas) {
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
    u["vendedorId"] = l.vendedor_id ? Json(*l.vendedor_id) : Json(nullptr);
    u["acessos"] = escrever_campo_acessos(l.acessos);
    u["personalizado"] = l.personalizado;
    return u;
}

Resposta usuarios_listar(Estado& estado) {
    auto ator = exigir_sessao(estado, Permissao::gerenciar_usuarios);
    if (!ator) return std::unexpected(ator.error());
    auto lista = listar_usuarios(*estado.banco.pool);
    if (!lista) return recusa(mensagem(lista.error()));
    Json j = Json::array();
    for (const auto& u : *lista) j.push_back(escrever_usuario_listado(u));
    return j;
}

Resposta instalacao_precisa_dono(Estado& estado) {
    auto tem = dados::contar_usuarios(*estado.banco.pool);
    if (!tem) return recusa(mensagem(tem.error()));
    return Json(!*tem);
}

Resposta instalacao_criar_dono(Estado& estado, const std::string& nome_dono, const std::string& login_dono,
                               const std::string& senha, const std::string& eula) {
    if (eula != "1.5") return recusa("Para continuar, leia e aceite o contrato de licença.");
    auto login = dominio::minusculas(dominio::aparar(login_dono));
    bool login_ok = !login.empty() && login.size() <= 40 && std::ranges::all_of(login, [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
                    });
    if (!login_ok) return recusa("Usuário: use de 1 a 40 letras ou números, sem espaços.");
    std::string nome_ok(dominio::aparar(nome_dono));
    auto n = dominio::contar_caracteres(nome_ok);
    if (n < 1 || n > 80) return recusa("Digite o nome do dono.");
    auto m = dominio::contar_caracteres(senha);
    if (m < 6 || m > 64)
        return recusa(ErroDados::invalido("a senha do dono precisa ter pelo menos 6 caracteres").mensagem());
    auto hash = dados::proteger_senha(senha);
    if (!hash) return recusa(mensagem(hash.error()));

    auto id = dados::inserir_primeiro_dono(estado.banco, login, nome_ok, *hash);
    if (!id) return recusa(mensagem(id.error()));
    auto a = dados::auditar(*estado.banco.pool, estado.computador, login, "criar_dono",
                            nlohmann::json{{"eula_aceita", "1.5"}});
    if (!a) return std::unexpected(a.error());
    auto sessao = abrir_sessao_equipe(estado, login, senha);
    if (!sessao) return std::unexpected(sessao.error());
    return escrever_sessao(*sessao);
}

}  // namespace balcora::app
