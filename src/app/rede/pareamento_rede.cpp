/*
 * Carries out the station's half of a SPAKE2 pairing over two TLS requests. The first goes to a
 * server whose certificate is not yet known and records the fingerprint it shows; the second is
 * pinned to that fingerprint. Each side then proves that it derived the same key, with both
 * fingerprints bound into the proof. Nothing is stored here: the new identity and the server's
 * data go back to the caller only after the last check.
 */
#include "app/rede/pareamento_rede.hpp"

#include <nlohmann/json.hpp>

#include <map>

#include "backup/formato.hpp"
#include "dominio/texto.hpp"
#include "rede/protocolo.hpp"
#include "rede/spake2.hpp"

namespace balcora::app {

namespace {

using Json = nlohmann::json;
using Tipo = rede::ErroRede::Tipo;

std::unexpected<rede::ErroRede> falha(Tipo t) { return std::unexpected(rede::erro_rede(t)); }

// An object with exactly these keys, each once and each a text.
std::optional<std::map<std::string, std::string>> ler_registro(const std::string& texto,
                                                               std::initializer_list<const char*> chaves) {
    // Parsing folds repeated keys into one, so they are counted as they pass, and only at level 1,
    // the top object.
    int vistas = 0;
    auto contar = [&](int nivel, Json::parse_event_t ev, Json&) {
        if (nivel == 1 && ev == Json::parse_event_t::key) ++vistas;
        return true;
    };
    // With exceptions off, broken text yields a discarded value, which is not an object and is
    // refused below.
    auto j = Json::parse(texto, contar, false);
    // The count together with the lookups below rules out extras: for two expected keys, a third
    // or a repeated one makes 3.
    if (!j.is_object() || vistas != static_cast<int>(chaves.size())) return std::nullopt;
    std::map<std::string, std::string> r;
    for (const char* k : chaves) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        r[k] = it->get<std::string>();
    }
    return r;
}

// The limit of 63 covers the whole host, not each label. A colon is not an accepted character,
// which normalizar_endereco relies on.
bool host_valido(std::string_view h) {
    if (h.empty() || h.size() > 63) return false;
    for (char c : h)
        if (!(dominio::eh_digito_ascii(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.'))
            return false;
    auto borda = [](char c) { return c == '-' || c == '.'; };
    return !borda(h.front()) && !borda(h.back());
}

}  // namespace

// Goes by characters, not bytes, so a multi-byte space is skipped whole. "123-456" gives "123456";
// digits of other scripts are refused.
std::optional<std::string> ler_codigo_pareamento(std::string_view codigo) {
    std::string digitos;
    for (char32_t c : dominio::caracteres(codigo)) {
        if (dominio::eh_espaco(c) || c == U'-') continue;
        if (c < U'0' || c > U'9') return std::nullopt;
        digitos += static_cast<char>(c);
    }
    if (digitos.size() != 6) return std::nullopt;
    return digitos;
}

// " Caixa.Local:5000 " becomes "caixa.local:5000", so differently typed forms of one address
// compare equal.
std::optional<std::string> normalizar_endereco(std::string_view endereco) {
    auto t = dominio::aparar(endereco);
    if (t.empty() || t.size() > 100 || t.front() == '[') return std::nullopt;
    std::string_view host = t;
    std::uint16_t porta = rede::PORTA_PADRAO;
    // The last colon separates the port. In "fe80::1" that leaves "fe80:" as host, which
    // host_valido refuses for its colon.
    if (auto pos = t.rfind(':'); pos != std::string_view::npos) {
        auto p = rede::ler_porta(t.substr(pos + 1));
        if (!p) return std::nullopt;
        porta = *p;
        host = t.substr(0, pos);
    }
    if (!host_valido(host)) return std::nullopt;
    std::string r;
    for (char c : host) r += dominio::minuscula_ascii(c);
    return r + ":" + std::to_string(porta);
}

// Both requests are waited for in the calling thread. Any failure drops the new identity with the
// rest.
std::expected<Pareado, rede::ErroRede> parear_com_servidor(const std::string& endereco, const std::string& codigo,
                                                           const std::string& computador,
                                                           const rede::PrazosCliente& prazos) {
    auto identidade = rede::gerar_identidade_rede(computador);
    if (!identidade) return std::unexpected(identidade.error());
    const auto y = rede::impressao(identidade->cert_der);
    // No fingerprint is expected yet; the certificate met on this connection is only confirmed by
    // the proofs later.
    auto inicio = rede::config_tls_cliente(*identidade, std::nullopt);
    if (!inicio) return std::unexpected(inicio.error());
    auto spake = rede::iniciar_spake2_caixa(codigo);

    auto resposta_inicio = rede::requisicao_servidor_bloqueante(
        endereco, *inicio, std::string(rede::ROTA_PAREAR_INICIO),
        Json{{"nome_caixa", computador}, {"msg", backup::hex(spake.mensagem)}}.dump(), prazos);
    if (!resposta_inicio) return std::unexpected(resposta_inicio.error());
    auto ri = ler_registro(*resposta_inicio, {"sessao", "msg"});
    if (!ri) return falha(Tipo::RespostaInvalida);
    // Readable only after the request, since the handshake is what fills it.
    auto x = inicio->vista->ler();
    if (!x) return falha(Tipo::RespostaInvalida);
    auto msg_b = rede::ler_hex((*ri)["msg"]);
    if (!msg_b) return falha(Tipo::RespostaInvalida);
    // A mistyped code does not fail here: SPAKE2 still yields a key, just a different one, and the
    // mismatch shows at the confirmation.
    auto chave = rede::terminar_spake2(spake, *msg_b);
    if (!chave) return falha(Tipo::RespostaInvalida);

    // A second configuration pinned to `x` keeps the confirmation from going to a server with
    // another certificate.
    auto confirmacao = rede::config_tls_cliente(*identidade, *x);
    if (!confirmacao) return std::unexpected(confirmacao.error());
    auto prova = rede::calcular_prova(*chave, rede::PapelProva::caixa, *x, y);
    auto resposta_conf = rede::requisicao_servidor_bloqueante(
        endereco, *confirmacao, std::string(rede::ROTA_PAREAR_CONFIRMAR),
        Json{{"sessao", (*ri)["sessao"]}, {"prova", backup::hex(prova)}}.dump(), prazos);
    if (!resposta_conf) return std::unexpected(resposta_conf.error());
    auto rc = ler_registro(*resposta_conf, {"estacao", "nome_servidor", "prova"});
    if (!rc) return falha(Tipo::RespostaInvalida);
    auto prova_servidor = rede::ler_hex((*rc)["prova"]);
    if (!prova_servidor) return falha(Tipo::RespostaInvalida);
    // A server that relayed the exchange without knowing the code cannot produce this proof, so
    // its answer is discarded even though the request succeeded.
    if (!rede::conferir_prova(*chave, rede::PapelProva::servidor, *x, y, *prova_servidor))
        return falha(Tipo::ServidorTrocado);
    // The identity is moved out only now, after both TLS configurations and `y` were made from it.
    return Pareado{std::move(*identidade), *x, dominio::primeiros_caracteres((*rc)["nome_servidor"], 80),
                   (*rc)["estacao"]};
}

}  // namespace balcora::app
