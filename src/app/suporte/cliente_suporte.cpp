/*
 * Stands between the support commands and the cloud: a call is made only after the computer's role
 * and account allow it, and what comes back is checked and cut to size before use. Requests go
 * through chamar_suporte, which takes the device identifier from exigir_suporte_disponivel. The
 * remaining functions turn cloud data into history items, peer connection servers and the address
 * for news, leaving out or refusing what does not fit. No state is kept here; the account comes
 * from `Estado`.
 */
#include "app/suporte/cliente_suporte.hpp"

#include <algorithm>
#include <array>

#include "app/estado.hpp"
#include "app/nuvem/conta.hpp"
#include "app/suporte/captura.hpp"
#include "dominio/tentar.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

using dominio::registro::Json;

namespace {

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// An empty text passes, so callers that need content test for emptiness themselves.
bool so_com(std::string_view texto, std::string_view outros) {
    return std::ranges::all_of(texto, [&](char c) { return ascii_alnum(c) || outros.find(c) != std::string_view::npos; });
}

// A server address the peer connection may use.
bool endereco_ice(std::string_view u) {
    // The limit is in bytes, and the prefixes below are case-sensitive.
    if (u.size() > 200) return false;
    if (!std::ranges::any_of(std::array<std::string_view, 4>{"stun:", "stuns:", "turn:", "turns:"},
                             [&](std::string_view p) { return u.starts_with(p); }))
        return false;
    for (char32_t c : dominio::caracteres(u))
        if (c <= 0x20 || dominio::eh_controle(c) || dominio::eh_espaco(c)) return false;
    return true;
}

// A missing, non-string or longer than 512 bytes value reads as absent, so the server entry is
// kept without that field.
std::optional<std::string> texto_curto(const Json& entrada, const char* chave) {
    auto it = entrada.find(chave);
    if (it == entrada.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 512) return std::nullopt;
    return it->get<std::string>();
}

// None stays none, while a text with nothing left after cleaning becomes an empty string, not
// none.
std::optional<std::string> limpo(const std::optional<std::string>& t, std::size_t n) {
    if (!t) return std::nullopt;
    return limpar_nome(*t, n);
}

}  // namespace

std::string_view nome_status(StatusAtendimento s) {
    // Indexed by the enum's value, so the order must follow StatusAtendimento: em_andamento is 2
    // and gives the third name. A new status needs a name here and a new count in its `descrever`.
    static constexpr std::array<std::string_view, 7> nomes{"pedido",   "aceito",    "em_andamento", "encerrado",
                                                          "recusado", "cancelado", "expirado"};
    return nomes[static_cast<std::size_t>(s)];
}

std::optional<std::string> suporte_recusado_aqui(Estado& estado) {
    // Tested before the network role, so a demonstration on a station gives the demonstration
    // sentence.
    if (estado.demonstracao) return std::string(FRASE_SUPORTE_DEMONSTRACAO);
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa)) return std::string(FRASE_SUPORTE_ESTACAO);
    return std::nullopt;
}

std::expected<std::string, std::string> exigir_suporte_disponivel(Estado& estado) {
    if (auto r = suporte_recusado_aqui(estado)) return std::unexpected(*r);
    // An account that cannot reach the cloud gives the sentence its calls would give.
    if (!estado.estado_conta) return std::unexpected(std::string(FRASE_NUVEM_NAO_CONFIGURADA));
    // The context itself is not used here, only its error, so the caller learns the reason before
    // any request is made.
    if (auto c = contexto_da_conta(*estado.estado_conta); !c) return std::unexpected(c.error());
    return dispositivo_da_conta(*estado.estado_conta);
}

std::expected<Json, std::string> chamar_suporte(Estado& estado, std::string_view acao, const Json& campos) {
    auto dispositivo = TRY(exigir_suporte_disponivel(estado));
    Json corpo = Json::object();
    corpo["dispositivoId"] = dispositivo;
    corpo["acao"] = acao;
    // Written after the two fixed fields, so a key named "dispositivoId" or "acao" in `campos`
    // would replace their values. The default argument is a JSON null and adds nothing.
    if (campos.is_object())
        for (const auto& [k, v] : campos.items()) corpo[k] = v;
    return chamar_funcao_nuvem(*estado.estado_conta, *estado.banco.pool, "suporte-cliente", corpo);
}

std::string nome_do_atendente(std::string_view texto) {
    auto nome = limpar_nome(texto, 60);
    return nome.empty() ? std::string("Atendente") : nome;
}

std::expected<std::vector<ItemHistorico>, std::string> ler_historico(const Json& v) {
    const Json* lista = &v;
    if (v.is_object()) {
        auto it = v.find("itens");
        // An object without `itens` is an error, not an empty history.
        if (it == v.end()) return std::unexpected(std::string(FRASE_RESPOSTA_INESPERADA));
        lista = &*it;
    }
    auto itens = TRY(ler_resposta_suporte<std::vector<ItemHistorico>>(*lista));
    // The cut comes after the reading, so items past the 50th are still read as records.
    if (itens.size() > MAXIMO_HISTORICO) itens.resize(MAXIMO_HISTORICO);
    for (auto& i : itens) {
        // Limits are in characters. A missing date stays none, and a blank attendant becomes
        // "Atendente".
        i.id = limpar_nome(i.id, 40);
        i.atendente = nome_do_atendente(i.atendente);
        i.computador = limpar_nome(i.computador, 60);
        i.pedido_em = limpo(i.pedido_em, 40);
        i.iniciado_em = limpo(i.iniciado_em, 40);
        i.encerrado_em = limpo(i.encerrado_em, 40);
        i.encerrado_por = limpo(i.encerrado_por, 20);
    }
    return itens;
}

bool descricao_sessao_aceitavel(std::string_view sdp) {
    // Counts characters, not bytes; both ends of the range are accepted. The text must open with
    // the SDP version line, ended by CRLF or LF alone.
    const auto n = dominio::contar_caracteres(sdp);
    return n >= 50 && n <= 14000 && (sdp.starts_with("v=0\r\n") || sdp.starts_with("v=0\n"));
}

Json servidores_ice(const std::vector<std::optional<Json>>& lista) {
    Json servidores = Json::array();
    // The 8 counts entries looked at, not servers accepted: if the first three of ten are
    // unusable, at most five come out.
    for (std::size_t i = 0; i < lista.size() && i < 8; ++i) {
        if (!lista[i] || !lista[i]->is_object()) continue;
        const Json& entrada = *lista[i];
        auto it = entrada.find("urls");
        if (it == entrada.end()) continue;
        std::vector<const Json*> candidatos;
        if (it->is_string()) candidatos.push_back(&*it);
        else if (it->is_array())
            for (const auto& u : *it) candidatos.push_back(&u);
        else continue;
        Json urls = Json::array();
        for (const Json* u : candidatos) {
            // Here the limit counts accepted addresses, so unusable ones take no place: ten
            // addresses with two bad ones still give 8.
            if (urls.size() == 8) break;
            if (u->is_string() && endereco_ice(u->get_ref<const std::string&>())) urls.push_back(*u);
        }
        if (urls.empty()) continue;
        Json s = Json::object();
        // Always a list, even when the cloud sent a single string.
        s["urls"] = std::move(urls);
        if (auto t = texto_curto(entrada, "username")) s["username"] = *t;
        if (auto t = texto_curto(entrada, "credential")) s["credential"] = *t;
        servidores.push_back(std::move(s));
    }
    return servidores;
}

Json aviso_do_suporte(Estado& estado, std::string_view canal, std::string_view dispositivo) {
    if (!estado.estado_conta) return nullptr;
    auto contexto = contexto_da_conta(*estado.estado_conta);
    if (!contexto) return nullptr;
    // Trailing slashes go first, because the path is appended below and the character test on
    // `base` accepts no slash. A base with a path of its own therefore gives null.
    std::string_view base = contexto->base;
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string esquema;
    // The socket keeps the security of the cloud address: https becomes wss, http becomes ws, and
    // any other scheme gives null.
    if (base.starts_with("https://")) {
        esquema = "wss";
        base.remove_prefix(8);
    } else if (base.starts_with("http://")) {
        esquema = "ws";
        base.remove_prefix(7);
    } else {
        return nullptr;
    }
    const std::string& chave = contexto->apikey;
    // The key goes into the query string without escaping, so only characters that need none are
    // accepted.
    if (base.empty() || !so_com(base, "-.:") || chave.empty() || !so_com(chave, "-._")) return nullptr;
    // "suporte:" alone has 8 characters and passes. Any channel failing these tests is replaced by
    // "suporte:" and the device identifier, so an empty `canal` still gives a usable notice.
    const bool canal_bom = canal.size() >= 8 && canal.size() <= 80 && canal.starts_with("suporte:") && so_com(canal, "-:");
    Json aviso = Json::object();
    aviso["url"] = esquema + "://" + std::string(base) + "/realtime/v1/websocket?apikey=" + chave + "&vsn=1.0.0";
    aviso["canal"] = canal_bom ? std::string(canal) : "suporte:" + std::string(dispositivo);
    return aviso;
}

}  // namespace balcora::app
