/*
 * Turns the HTTP client's results into typed answers or errors, and account answers into a session
 * that can be saved and read back. Each answer passes through ler_resposta_nuvem, which separates
 * transport failures, refusals and unreadable bodies; ler_resposta_auth then checks the members it
 * needs on top of that. sessao_da_resposta merges the checked answer with the previous session,
 * filling in what the answer left out. The saved form is strict in both directions: ler_sessao
 * accepts only the five members that escrever_sessao writes.
 */
#include "nuvem/respostas.hpp"

#include <limits>

#include "dominio/texto.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::nuvem {

using json = nlohmann::ordered_json;

// The last branch takes whatever the earlier ones do not name, so a new alternative added to
// ErroNuvem would silently get the unexpected-answer sentence until it has its own branch.
std::string mensagem_erro_nuvem(const ErroNuvem& e) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SemConexao>) return std::string(FRASE_SEM_CONEXAO);
            else if constexpr (std::is_same_v<T, Recusa>) return v.mensagem;
            else if constexpr (std::is_same_v<T, CodigoInvalido>) return std::string(FRASE_CODIGO_INVALIDO);
            else return std::string(FRASE_RESPOSTA_INESPERADA);
        },
        e);
}

// An oversized body means the server did answer, so it is not reported as a missing connection.
ErroNuvem erro_de_transporte(FalhaHttp f) {
    if (f == FalhaHttp::Excedeu) return RespostaInesperada{};
    return SemConexao{};
}

namespace {

std::optional<json> analisar(std::string_view texto) {
    // The false argument turns off exceptions: bad text, including empty text, gives a discarded
    // value instead.
    auto v = json::parse(texto, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

// A member that is absent or null is none; a present one must have the type.
template <class T>
bool membro(const json& o, const char* nome, std::optional<T>& saida) {
    // Success does not mean the member was there: saida is left untouched when it is absent or
    // null, so callers must test required members themselves.
    auto it = o.find(nome);
    if (it == o.end() || it->is_null()) return true;
    // The parser stores non-negative integers as unsigned and negative ones as signed, hence the
    // two integer cases below. 9223372036854775807 is accepted; one more is refused rather than
    // wrapped to a negative number.
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return false;
        saida = it->template get<std::string>();
    } else {
        // Whole numbers only; a fraction or an exponent parses as a float and is refused.
        if (it->is_number_integer() && !it->is_number_unsigned()) saida = it->template get<std::int64_t>();
        else if (it->is_number_unsigned() && it->template get<std::uint64_t>() <=
                                                  static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            saida = static_cast<std::int64_t>(it->template get<std::uint64_t>());
        else return false;
    }
    return true;
}

// Works for any body, even one that is not JSON, since a refusal must always have a sentence to
// show.
Recusa recusa_de(const RespostaHttp& r) {
    Recusa e;
    e.status = static_cast<std::uint16_t>(r.status);
    std::optional<std::string> erro, mensagem;
    if (auto v = analisar(r.corpo); v && v->is_object()) {
        std::optional<std::string> a, b;
        // Both members are taken together: if either has the wrong type, neither is used and the
        // standard sentence stands in.
        if (membro(*v, "erro", a) && membro(*v, "mensagem", b)) {
            erro = a;
            mensagem = b;
        }
    }
    e.erro = erro.value_or("");
    e.mensagem = mensagem && !mensagem->empty() ? dominio::primeiros_caracteres(*mensagem, 300)
                                                : std::string(FRASE_RECUSA_PADRAO);
    return e;
}

}  // namespace

std::expected<json, ErroNuvem> ler_resposta_nuvem(const std::expected<RespostaHttp, FalhaHttp>& r) {
    if (!r) return std::unexpected(erro_de_transporte(r.error()));
    // Redirects land here too, since the client does not follow them.
    if (r->status < 200 || r->status > 299) return std::unexpected(recusa_de(*r));
    auto v = analisar(r->corpo);
    if (!v) return std::unexpected(RespostaInesperada{});
    return *v;
}

std::expected<RespostaAuth, ErroNuvem> ler_resposta_auth(const std::expected<RespostaHttp, FalhaHttp>& r) {
    auto v = ler_resposta_nuvem(r);
    if (!v) return std::unexpected(v.error());
    if (!v->is_object()) return std::unexpected(RespostaInesperada{});
    RespostaAuth a;
    std::optional<std::string> acesso, renovar;
    // The tokens are required, so they are also tested for presence; the two expiry members may be
    // missing but not of the wrong type.
    if (!membro(*v, "access_token", acesso) || !membro(*v, "refresh_token", renovar) || !acesso || !renovar ||
        !membro(*v, "expires_at", a.expires_at) || !membro(*v, "expires_in", a.expires_in))
        return std::unexpected(RespostaInesperada{});
    a.access_token = *acesso;
    a.refresh_token = *renovar;
    // A null user counts as no user, while any other value that is not an object refuses the whole
    // answer.
    if (auto u = v->find("user"); u != v->end() && !u->is_null()) {
        if (!u->is_object()) return std::unexpected(RespostaInesperada{});
        Usuario usuario;
        if (!membro(*u, "email", usuario.email) || !membro(*u, "phone", usuario.phone))
            return std::unexpected(RespostaInesperada{});
        a.user = usuario;
    }
    return a;
}

std::string escrever_sessao(const Sessao& s) {
    nlohmann::ordered_json j;
    j["access"] = s.access;
    j["refresh"] = s.refresh;
    j["expira_em"] = s.expira_em;
    j["conta"] = s.conta;
    // Written as null when there is none, because ler_sessao requires the member to be present.
    j["celular"] = s.celular ? nlohmann::ordered_json(*s.celular) : nlohmann::ordered_json(nullptr);
    return j.dump();
}

std::optional<Sessao> ler_sessao(std::string_view texto) {
    auto v = analisar(texto);
    // Exactly five members here, together with the five names required below, leaves no room for
    // an unknown one.
    if (!v || !v->is_object() || v->size() != 5) return std::nullopt;
    Sessao s;
    std::optional<std::string> access, refresh, conta;
    std::optional<std::int64_t> expira;
    if (!membro(*v, "access", access) || !membro(*v, "refresh", refresh) || !membro(*v, "conta", conta) ||
        !membro(*v, "expira_em", expira) || !membro(*v, "celular", s.celular) || !access || !refresh || !conta ||
        !expira || !v->contains("celular"))
        return std::nullopt;
    s.access = *access;
    s.refresh = *refresh;
    s.conta = *conta;
    s.expira_em = *expira;
    return s;
}

// An absolute expiry wins over a lifetime. With neither, the session lasts 3600 seconds: at agora
// 1000 it expires at 4600.
Sessao sessao_da_resposta(const RespostaAuth& r, const std::optional<Sessao>& anterior, std::int64_t agora) {
    Sessao s;
    if (r.expires_at) {
        s.expira_em = *r.expires_at;
    } else {
        // An expiry past the 64-bit range stays at its end.
        const std::int64_t vida = r.expires_in.value_or(3600);
        std::int64_t soma = 0;
        // The sum can only overflow in the direction of vida's sign, so that sign picks which end
        // of the range to use.
        s.expira_em = __builtin_add_overflow(agora, vida, &soma)
                          ? (vida > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min())
                          : soma;
    }
    s.access = r.access_token;
    s.refresh = r.refresh_token;
    std::optional<std::string> celular;
    if (r.user && r.user->phone) celular = normalizar_celular(*r.user->phone);
    // An answer without a usable phone keeps the one already known, so a renewal does not erase
    // it.
    if (!celular && anterior) celular = anterior->celular;
    s.celular = celular;
    // The phone outranks the e-mail, even when it was carried over from the previous session. With
    // no source at all, conta stays empty.
    if (s.celular) s.conta = celular_para_exibir(*s.celular);
    else if (r.user && r.user->email) s.conta = *r.user->email;
    else if (anterior) s.conta = anterior->conta;
    return s;
}

}  // namespace balcora::nuvem
