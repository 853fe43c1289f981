/*
 * Answers the two pairing requests and the greeting of a paired station. The start takes one
 * attempt from the current code, computes the server's half of SPAKE2 and parks the key under a
 * new session id. The confirmation removes that entry, checks the station's proof, retires the
 * code, stores the station and replies with the server's own proof. From then on the station is
 * recognised by its certificate's fingerprint. The code and the pending table are shared between
 * requests and are reached here only through `com`.
 */
#include "app/rede/pareamento_servidor.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <mutex>
#include <set>

#include "backup/formato.hpp"
#include "dados/acesso.hpp"
#include "dados/auditoria.hpp"
#include "dados/rede/rede.hpp"
#include "dominio/texto.hpp"
#include "rede/spake2.hpp"

namespace balcora::app {

namespace {

using rede::RespostaHttp;
using Json = nlohmann::json;

// Given when the pending table or the station lookup fails, as opposed to a request that is wrong.
const rede::Recusa ERRO_SERVIDOR{500, "erro no servidor da loja"};
const rede::Recusa MUITOS{429, "muitos pareamentos ao mesmo tempo; tente de novo em um minuto"};

RespostaHttp recusa(const rede::Recusa& r) { return rede::resposta_de_recusa(r); }

// The two string fields of a pairing request: an object with exactly these
// keys, or an array of the two values in order. A body of another shape is
// refused like the JSON frame refuses it.
std::expected<std::pair<std::string, std::string>, RespostaHttp> ler_par(const std::string& corpo, const char* k1,
                                                                         const char* k2) {
    auto forma = [](std::string porque) {
        return std::unexpected(RespostaHttp{422, "text/plain; charset=utf-8",
                                            "Failed to deserialize the JSON body into the target type: " + porque, {}});
    };
    // Repeated keys are refused: a parse callback sees every key of the top object.
    std::set<std::string> vistas;
    bool repetida = false;
    auto cb = [&](int nivel, Json::parse_event_t ev, Json& j) {
        // Level 1 limits the check to the top object; a key whose insertion fails has been seen
        // before.
        if (nivel == 1 && ev == Json::parse_event_t::key && !vistas.insert(j.get<std::string>()).second)
            repetida = true;
        return true;
    };
    // With exceptions off, unreadable text yields a discarded value, neither array nor object, and
    // ends in the "expected an object" refusal.
    Json j = Json::parse(corpo, cb, false);
    if (repetida) return forma("duplicate field");
    if (j.is_array()) {
        if (j.size() != 2 || !j[0].is_string() || !j[1].is_string()) return forma("invalid array");
        return std::pair{j[0].get<std::string>(), j[1].get<std::string>()};
    }
    if (!j.is_object()) return forma("expected an object");
    // Unknown keys are looked for before missing ones, so an object with one right key and one
    // wrong key is answered as unknown field.
    for (auto& [k, v] : j.items())
        if (k != k1 && k != k2) return forma("unknown field `" + k + "`");
    if (!j.contains(k1) || !j.contains(k2)) return forma("missing field");
    if (!j[k1].is_string() || !j[k2].is_string()) return forma("invalid type");
    return std::pair{j[k1].get<std::string>(), j[k2].get<std::string>()};
}

// The limit of 40 counts characters, not bytes: "Balcão" counts as 6 although it takes 7 bytes.
// The trimmed name is what is returned.
std::optional<std::string> nome_valido(std::string_view bruto) {
    auto nome = dominio::aparar(bruto);
    auto cs = dominio::caracteres(nome);
    if (cs.empty() || cs.size() > 40) return std::nullopt;
    for (char32_t c : cs)
        if (!(dominio::eh_letra_ou_numero(c) || c == U' ' || c == U'-' || c == U'_')) return std::nullopt;
    return std::string(nome);
}

// A refused confirmation: while the code still has attempts left the user
// only typed it wrong and may type it again; a new code is needed only when
// it expired, was spent or is gone.
RespostaHttp recusa_da_confirmacao(EstadoServidor& s) {
    // Shared state that cannot be reached counts as no usable code, so the answer is then the
    // plain refusal.
    const auto agora = s.agora();
    auto usavel = s.codigo.com([&](std::optional<CodigoPareamento>& c) { return c && c->usavel(agora); });
    return recusa(usavel && *usavel ? rede::resposta_codigo_errado() : rede::resposta_proibida());
}

}  // namespace

// Builds a version 7 UUID from 48 bits of milliseconds, a 42-bit counter and 32 random bits. The
// time and counter are shared by the whole process under the mutex, so ids made here sort in the
// order they were made, even within one millisecond.
std::string uuid_v7() {
    static std::mutex m;
    static std::uint64_t ultimo_ms = 0, contador = 0;
    std::uint64_t ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
    std::array<std::uint8_t, 16> b;
    {
        std::lock_guard lk(m);
        auto sortear = [] {
            std::uint64_t r;
            randombytes_buf(&r, sizeof r);
            // The seed has 41 bits although the counter has 42, so at least 2^41 increments fit
            // before it overflows.
            return r & ((1ull << 41) - 1);
        };
        if (ms > ultimo_ms) {
            ultimo_ms = ms;
            // Reached when the millisecond repeats or the clock went back. With ultimo_ms at 1000
            // and the clock at 998, the id still carries 1000 and the next counter value, so the
            // order holds.
            contador = sortear();
        } else if (++contador >= (1ull << 42)) {
            // A full counter borrows the next millisecond, ahead of the clock, and starts from a
            // new seed.
            ++ultimo_ms;
            contador = sortear();
        }
        ms = ultimo_ms;
        // Most significant byte first, so that comparing the text compares the time.
        for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
        // The high half of this byte is the version, 7, and the low half the counter's top 4 bits.
        // The next byte takes 8, the one after 6 beside the variant bits, and the last three 24:
        // 42 in all.
        b[6] = static_cast<std::uint8_t>(0x70 | ((contador >> 38) & 0x0F));
        b[7] = static_cast<std::uint8_t>(contador >> 30);
        b[8] = static_cast<std::uint8_t>(0x80 | ((contador >> 24) & 0x3F));
        b[9] = static_cast<std::uint8_t>(contador >> 16);
        b[10] = static_cast<std::uint8_t>(contador >> 8);
        b[11] = static_cast<std::uint8_t>(contador);
    }
    // Fresh random bytes need no shared state, so they are drawn outside the lock.
    randombytes_buf(b.data() + 12, 4);
    auto h = backup::hex(b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Body, name and message encoding are checked before the code is touched, so a malformed request
// costs no attempt.
RespostaHttp atender_inicio_pareamento(EstadoServidor& s, const rede::Pedido& pedido) {
    auto campos = ler_par(pedido.corpo, "nome_caixa", "msg");
    if (!campos) return campos.error();
    auto nome = nome_valido(campos->first);
    if (!nome) return recusa(rede::resposta_pedido_invalido());
    auto msg = rede::ler_hex(campos->second);
    if (!msg) return recusa(msg.error());

    // One attempt spent here, whatever follows.
    const auto agora = s.agora();
    // Testing and decrementing happen in one call, so two simultaneous requests cannot both take
    // the last attempt. A code no longer usable is removed on the way.
    auto codigo = s.codigo.com([&](std::optional<CodigoPareamento>& c) -> std::optional<std::string> {
        if (!c) return std::nullopt;
        if (!c->usavel(agora)) {
            c.reset();
            return std::nullopt;
        }
        --c->tentativas;
        return c->codigo;
    });
    // Unreachable state, no code and a spent code all get the same refusal.
    if (!codigo || !*codigo) return recusa(rede::resposta_proibida());

    auto spake = rede::iniciar_spake2(rede::Lado::B, **codigo);
    auto chave = rede::terminar_spake2(spake, *msg);
    if (!chave) return recusa(rede::resposta_pedido_invalido());
    auto sessao = uuid_v7();
    // Expired entries are dropped before counting, so abandoned pairings do not fill the table.
    // The limit is tested in the same call that inserts, so parallel requests cannot exceed it.
    auto posto = s.pendentes.com([&](std::map<std::string, PareamentoPendente>& t) {
        std::erase_if(t, [&](const auto& p) { return agora - p.second.inicio >= VIDA_PENDENTE; });
        if (t.size() >= MAXIMO_PENDENTES) return false;
        // The caller's certificate fingerprint is kept so that the confirmation can be required to
        // come with the same certificate.
        t[sessao] = PareamentoPendente{*chave, *nome, pedido.par.impressao, agora};
        return true;
    });
    // The table has its own copy by now; this one is wiped before any of the returns below,
    // refused or not.
    sodium_memzero(chave->data(), chave->size());
    if (!posto) return recusa(ERRO_SERVIDOR);
    if (!*posto) return recusa(MUITOS);
    return rede::resposta_json(nlohmann::ordered_json{{"sessao", sessao}, {"msg", backup::hex(spake.mensagem)}}.dump());
}

RespostaHttp atender_confirmacao_pareamento(EstadoServidor& s, const rede::Pedido& pedido) {
    auto campos = ler_par(pedido.corpo, "sessao", "prova");
    if (!campos) return campos.error();
    auto prova = rede::ler_hex(campos->second);
    if (!prova) return recusa(prova.error());
    auto tirado = s.pendentes.com([&](std::map<std::string, PareamentoPendente>& t) {
        std::optional<PareamentoPendente> p;
        // Taken out before the proof is looked at, so a session allows a single confirmation:
        // after a wrong proof the station must start again. An unknown session leaves the result
        // empty.
        if (auto n = t.extract(campos->first)) p = std::move(n.mapped());
        return p;
    });
    if (!tirado) return recusa(ERRO_SERVIDOR);
    if (!*tirado) return recusa_da_confirmacao(s);
    auto& p = **tirado;
    const auto& y = pedido.par.impressao;
    // The entry must belong to this certificate, be younger than VIDA_PENDENTE and match the
    // proof. Age is checked again because expired entries are only purged when another pairing
    // starts.
    if (p.impressao != y || s.agora() - p.inicio >= VIDA_PENDENTE ||
        !rede::conferir_prova(p.chave_compartilhada, rede::PapelProva::caixa, s.impressao, y, *prova))
        return recusa_da_confirmacao(s);

    (void)s.codigo.com([](std::optional<CodigoPareamento>& c) { c.reset(); });
    // The code is already retired at this point, so a failed insert also requires a new one.
    auto id = uuid_v7();
    auto inserido = dados::com_conexao(*s.pool, [&](const dados::Conexao& c) {
        return c.executar("INSERT INTO estacoes (id, nome, impressao, ultimo_ip, ultimo_contato) VALUES "
                          "(?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                          id, p.nome_caixa, y, pedido.par.ip);
    });
    // The database's refusal reaches the station as a translated sentence, and no audit record is
    // written.
    if (!inserido) return recusa({409, dados::traduzir_erro_rede(inserido.error()).mensagem()});
    // Keys in the order written; the append's outcome does not change the answer.
    nlohmann::ordered_json detalhe{
        {"estacao", id}, {"impressao", rede::impressao_curta(y)}, {"ip", pedido.par.ip}, {"nome", p.nome_caixa}};
    auto texto = detalhe.dump();
    (void)dados::registrar_auditoria(*s.pool, {"rede", s.computador, "caixa_pareado", texto});
    // Made from the same key and fingerprints under the server's role; the station checks it
    // before accepting the pairing.
    auto minha = rede::calcular_prova(p.chave_compartilhada, rede::PapelProva::servidor, s.impressao, y);
    return rede::resposta_json(
        nlohmann::ordered_json{{"estacao", id}, {"nome_servidor", s.nome_servidor}, {"prova", backup::hex(minha)}}.dump());
}

// The fingerprint of the connection's certificate is the only credential. A failed lookup gives
// 500, an unknown certificate 401, and a known one its id and name.
RespostaHttp atender_ola(EstadoServidor& s, const rede::Pedido& pedido) {
    auto estacao = dados::identificar_estacao(*s.pool, pedido.par.impressao, pedido.par.ip);
    if (!estacao) return recusa(ERRO_SERVIDOR);
    if (!*estacao) return recusa({401, rede::mensagem(rede::erro_rede(rede::ErroRede::Tipo::NaoPareada))});
    return rede::resposta_json(nlohmann::ordered_json{
        {"nome_servidor", s.nome_servidor}, {"estacao", (*estacao)->first}, {"nome_caixa", (*estacao)->second}}.dump());
}

}  // namespace balcora::app
