#include "app/autorizar.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "app/contexto.hpp"
#include "dados/auditoria.hpp"
#include "dados/selo.hpp"
#include "dados/senha.hpp"
#include "dados/usuarios.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

constexpr std::size_t SENHA_MAXIMA = 64;

bool contem(const std::vector<Permissao>& v, Permissao p) { return std::ranges::find(v, p) != v.end(); }

// An unknown login costs as much as a wrong password: it is verified against
// a hash of a password that belongs to nobody, made once per process.
const std::string& hash_ficticio() {
    static std::once_flag uma_vez;
    static std::string hash;
    std::call_once(uma_vez, [] {
        auto h = dados::proteger_senha("cadeado-invisivel");
        if (h) hash = std::move(*h);
    });
    return hash;
}

std::string sem_sentenca(const dados::ErroDados& e) { return e.mensagem(); }

// One user's passwords are checked one at a time, in the order the attempts
// get here. Through the dispatcher that is the order they arrived in, which it
// keeps by starting one login's calls one after another; threads calling here
// by themselves take turns as they reach it. Each attempt is counted as a
// failure before its slow verification (so that attempts sent together cannot
// check more passwords than the limit), and while it is in flight it must not
// stand in the way of the next one: one at a time, a right password always
// finds the count as the earlier attempts left it, never swollen by attempts
// still being checked.
class VezDaSenha {
public:
    class Turno {
    public:
        Turno(VezDaSenha& v, const void* banco, std::int64_t usuario) : v_(v), chave_(banco, usuario) {
            std::unique_lock lk(v_.m_);
            auto& fila = v_.filas_[chave_];
            const auto minha = fila.proxima++;
            v_.andou_.wait(lk, [&] { return v_.filas_[chave_].atendendo == minha; });
        }
        ~Turno() {
            std::scoped_lock lk(v_.m_);
            auto it = v_.filas_.find(chave_);
            if (++it->second.atendendo == it->second.proxima) v_.filas_.erase(it);
            v_.andou_.notify_all();
        }
        Turno(const Turno&) = delete;
        Turno& operator=(const Turno&) = delete;

    private:
        VezDaSenha& v_;
        std::pair<const void*, std::int64_t> chave_;
    };

private:
    struct Fila {
        std::uint64_t proxima = 0;
        std::uint64_t atendendo = 0;
    };
    std::mutex m_;
    std::condition_variable andou_;
    std::map<std::pair<const void*, std::int64_t>, Fila> filas_;  // only users with attempts in flight
};

VezDaSenha& vez_da_senha() {
    static VezDaSenha vez;
    return vez;
}

// The same turn between programs on one data folder: the lock file's byte of
// the user, held exclusively through the attempt. Taken inside this program's
// own turn, so one thread of it at a time holds it; a program killed mid-check
// lets it go with its end.
class VezEntreProgramas {
public:
    VezEntreProgramas(plataforma::Travas* travas, std::int64_t usuario)
        : travas_(travas), byte_(trava_da_senha(usuario)) {
        if (travas_ && !travas_->esperar(byte_, plataforma::Travas::Modo::exclusiva)) travas_ = nullptr;
    }
    ~VezEntreProgramas() {
        if (travas_) travas_->soltar(byte_);
    }
    VezEntreProgramas(const VezEntreProgramas&) = delete;
    VezEntreProgramas& operator=(const VezEntreProgramas&) = delete;

private:
    plataforma::Travas* travas_;
    std::uint64_t byte_;
};

}  // namespace

std::expected<Credencial, std::string> ler_credencial(const Json& v) {
    if (v.is_array()) {
        if (v.size() != 2) return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected 2 texts");
        for (const auto& e : v)
            if (!e.is_string()) return std::unexpected(descrever_desencontro(e, "a string"));
        return Credencial{v[0].get<std::string>(), v[1].get<std::string>()};
    }
    if (!v.is_object()) return std::unexpected(descrever_desencontro(v, "struct Credencial"));
    Credencial c;
    for (auto [campo, destino] : {std::pair{"login", &c.login}, std::pair{"senha", &c.senha}}) {
        auto it = v.find(campo);
        if (it == v.end()) return std::unexpected(std::string("missing field `") + campo + "`");
        if (!it->is_string()) return std::unexpected(descrever_desencontro(*it, "a string"));
        *destino = it->get<std::string>();
    }
    return c;
}

Json escrever_campo_acessos(const std::vector<Permissao>& permissoes) {
    Json a = Json::array();
    for (auto p : permissoes) a.push_back(std::string(nome(p)));
    return a;
}

Json escrever_sessao(const RespostaSessao& r) {
    Json j = Json::object();
    j["nome"] = r.nome;
    j["perfil"] = std::string(nome(r.perfil));
    j["acessos"] = escrever_campo_acessos(r.acessos);
    j["vendedorId"] = r.vendedor_id ? Json(*r.vendedor_id) : Json(nullptr);
    return j;
}

RespostaSessao resposta_de(const CopiaSessao& c) { return {c.nome, c.perfil, c.permissoes, c.vendedor_id}; }

std::optional<std::string> permissoes_em_json(const std::optional<std::vector<Permissao>>& lista) {
    if (!lista) return std::nullopt;
    std::string s = "[";
    for (std::size_t i = 0; i < lista->size(); ++i) {
        if (i) s += ',';
        s += '"';
        s += nome((*lista)[i]);
        s += '"';
    }
    s += ']';
    return s;
}

std::optional<std::vector<Permissao>> permissoes_de_json(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    // The JSON reader would skip a leading byte-order mark; it is not JSON white space.
    if (texto->starts_with("\xEF\xBB\xBF")) return std::nullopt;
    auto v = nlohmann::json::parse(*texto, nullptr, false);
    if (v.is_discarded() || !v.is_array()) return std::nullopt;
    std::vector<Permissao> lista;
    for (const auto& e : v)
        if (e.is_string())
            if (auto p = permissao_de_nome(e.get_ref<const std::string&>())) lista.push_back(*p);
    return lista;
}

std::vector<Permissao> permissoes_do_usuario(Perfil perfil, const std::optional<std::vector<Permissao>>& lista) {
    if (!lista) return dominio::permissoes_efetivas(perfil, std::nullopt);
    return dominio::permissoes_efetivas(perfil, std::span<const Permissao>(*lista));
}

std::string frase_selo_violado() {
    return "Este usuário foi alterado por fora do programa e não pode entrar. Peça ao dono para falar com a "
           "Pellmar: " +
           std::string(contexto::TELEFONE_SUPORTE) + ".";
}

bool mesmo_login(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return dominio::minuscula_ascii(x) == dominio::minuscula_ascii(y);
    });
}

std::expected<UsuarioAutorizado, std::string> autorizar_credencial(Estado& estado, const Credencial& credencial,
                                                                   Permissao permissao, std::string_view recusa) {
    auto& pool = *estado.banco.pool;
    std::string login(dominio::aparar(credencial.login));
    const auto& senha = credencial.senha;

    auto achado = dados::ler_usuario_para_entrar(pool, login);
    if (!achado) return std::unexpected(sem_sentenca(achado.error()));
    if (!*achado) {
        (void)dados::conferir_senha(senha, hash_ficticio());
        return std::unexpected(std::string(FRASE_SENHA_INCORRETA));
    }
    if ((*achado)->bloqueado) return std::unexpected(std::string(FRASE_BLOQUEADO));

    // The user's row is read again in this attempt's turn: the attempts before
    // it may have blocked the user, or a password may have changed meanwhile.
    VezDaSenha::Turno turno(vez_da_senha(), &pool, (*achado)->id);
    VezEntreProgramas vez_entre_programas(estado.travas.get(), (*achado)->id);
    achado = dados::ler_usuario_para_entrar(pool, login);
    if (!achado) return std::unexpected(sem_sentenca(achado.error()));
    if (!*achado) {
        (void)dados::conferir_senha(senha, hash_ficticio());
        return std::unexpected(std::string(FRASE_SENHA_INCORRETA));
    }
    const auto& u = **achado;
    if (u.bloqueado) return std::unexpected(std::string(FRASE_BLOQUEADO));

    // The attempt is counted before the slow verification, in the statement
    // that checks the block: attempts sent together (from other programs on
    // the same data too) cannot all slip through before the fifth failure is written.
    auto contagem = dados::contar_tentativa(pool, u.id);
    if (!contagem) return std::unexpected(sem_sentenca(contagem.error()));
    if (!*contagem) return std::unexpected(std::string(FRASE_BLOQUEADO));

    // A password longer than any the program accepts is a failure, but costs
    // the same verification as any other, so its answer tells nothing.
    if (dominio::contar_caracteres(senha) > SENHA_MAXIMA) {
        (void)dados::conferir_senha(senha, hash_ficticio());
        return std::unexpected(std::string(FRASE_SENHA_INCORRETA));
    }
    if (!dados::conferir_senha(senha, u.senha_hash)) return std::unexpected(std::string(FRASE_SENHA_INCORRETA));

    if (auto chave = estado.banco.chave_selo ? estado.banco.chave_selo->ler() : std::nullopt) {
        auto linhas = dados::ler_usuarios_do_selo(pool, u.id);
        if (!linhas) return std::unexpected(sem_sentenca(linhas.error()));
        if (linhas->size() != 1 || !dados::usuarios_violados(*chave, *linhas).empty()) {
            // A row changed by hand is no password failure: nothing stays counted.
            (void)dados::descontar_tentativa(pool, u.id, **contagem);
            return std::unexpected(frase_selo_violado());
        }
    }

    if (auto r = dados::zerar_falhas(pool, u.id); !r) return std::unexpected(sem_sentenca(r.error()));
    auto perfil = perfil_de_nome(u.perfil);
    if (!perfil) return std::unexpected(dados::ErroDados::invalido("perfil desconhecido: " + u.perfil).mensagem());
    auto efetivas = permissoes_do_usuario(*perfil, permissoes_de_json(u.permissoes));
    if (!contem(efetivas, permissao)) return std::unexpected(std::string(recusa));
    return UsuarioAutorizado{u.vendedor_id, u.login, u.nome, std::move(efetivas), *perfil};
}

std::expected<RespostaSessao, std::string> abrir_sessao_equipe(Estado& estado, const std::string& login,
                                                               const std::string& senha) {
    auto u = autorizar_credencial(estado, Credencial{login, senha}, Permissao::acessar_gerencia, FRASE_NAO_PODE_ENTRAR);
    if (!u) return std::unexpected(u.error());
    auto audit = dados::registrar_auditoria(
        *estado.banco.pool, dados::NovaAuditoria{u->login, estado.computador, "entrar_gerencia", "{}"});
    if (!audit) return std::unexpected(audit.error().mensagem());

    RespostaSessao resposta{u->nome, u->perfil, u->permissoes, u->vendedor_id};
    SessaoEquipe sessao{u->vendedor_id, u->login, u->nome, u->permissoes, u->perfil, estado.relogio->monotonico()};
    auto r = estado.sessao_equipe.trocar(std::optional<SessaoEquipe>(std::move(sessao)));
    if (!r) return std::unexpected(r.error());
    return resposta;
}

void encerrar_sessao_de(Estado& estado, std::string_view login) {
    (void)estado.sessao_equipe.com([&](std::optional<SessaoEquipe>& s) {
        if (s && mesmo_login(s->login, login)) s.reset();
    });
}

}  // namespace balcora::app
