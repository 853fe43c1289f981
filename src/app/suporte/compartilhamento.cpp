/*
 * Runs the helper process that shares the screen and relays between it, the support session and
 * the windows. Starting copies the accepted session's data, launches the process, publishes it in
 * `s.tela` and waits until the reading thread stores an offer or a failure. After the offer, the
 * same thread turns the process's lines into input, session changes and window events. Each
 * sharing has its own mutex, which is released before the session lock is taken or a window is
 * told. Ends go through one function that sets `terminado`, after which late lines are ignored.
 */
#include "app/suporte/compartilhamento.hpp"

#include <algorithm>
#include <array>

#include "app/estado.hpp"
#include "app/janelas.hpp"
#include "app/rede/firewall.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/suporte/x11_telas.hpp"

namespace balcora::app {

namespace {

using nlohmann::json;

// In bytes, and checked before parsing, so a longer text from the data channel costs no JSON work.
constexpr std::size_t MAIOR_MENSAGEM = 512;
// A sharing process says how often it tells it is alive; silent for this
// many of those (five seconds for ours, which tells it every second), it is
// taken for frozen: killed, and the session ends as a lost connection does.
// Its first silence may come from a busy computer, never this long.
constexpr int VEZES_CALADO = 5;
// Caps the interval the process may announce, so the longest silence allowed is 10,000 × 5 ms, or
// 50 seconds.
constexpr std::int64_t MAIOR_VIVO_MS = 10'000;
// Used both as the reason told to the windows and as the reason given to encerrar_suporte.
constexpr std::string_view MOTIVO_CONEXAO = "conexao";

// Percent-encodes everything outside the URL's unreserved characters, so a user name or password
// can't be read as part of the address. "a:b" gives "a%3Ab" and "@" gives "%40".
std::string por_cento(std::string_view t) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string r;
    // Unsigned matters: std::isalnum must not get a negative value, and the shift below must give
    // an index from 0 to 15.
    for (unsigned char ch : t) {
        if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            r.push_back(static_cast<char>(ch));
        } else {
            r.push_back('%');
            r.push_back(HEX[ch >> 4]);
            r.push_back(HEX[ch & 15]);
        }
    }
    return r;
}

// "host", "host:port", "[v6]" or "[v6]:port", with the default port added;
// none when malformed.
std::optional<std::string> com_porta(std::string_view hp, std::string_view padrao) {
    // "host" with default "3478" gives "host:3478", and "[::1]:5000" comes back as it was.
    std::string_view host = hp, porta;
    if (hp.starts_with('[')) {
        const auto fim = hp.find(']');
        // A position of 1 means empty brackets, "[]".
        if (fim == std::string_view::npos || fim == 1) return std::nullopt;
        host = hp.substr(0, fim + 1);
        const auto resto = hp.substr(fim + 1);
        if (!resto.empty()) {
            if (!resto.starts_with(':')) return std::nullopt;
            porta = resto.substr(1);
            if (porta.empty()) return std::nullopt;
        }
    } else if (const auto dois = hp.find(':'); dois != std::string_view::npos) {
        // Cuts at the first colon, so an IPv6 address without brackets fails: "::1" leaves an
        // empty host, and "a:b:c" leaves "b:c", which isn't all digits.
        host = hp.substr(0, dois);
        porta = hp.substr(dois + 1);
        // "host:" is malformed and doesn't fall back to the default port.
        if (porta.empty()) return std::nullopt;
    }
    // An "@" or "/" inside the host would shift the parts of the address built from it later.
    if (host.empty() || host.find_first_of("@/") != std::string_view::npos) return std::nullopt;
    if (!porta.empty() && (porta.size() > 5 || !std::ranges::all_of(porta, [](char ch) { return ch >= '0' && ch <= '9'; })))
        return std::nullopt;
    return std::string(host) + ":" + std::string(porta.empty() ? padrao : porta);
}

// Call it with the sharing's lock released. Without windows the event is simply dropped.
void dizer_as_janelas(EstadoSuporte& s, json carga) {
    if (s.ambiente.janelas) s.ambiente.janelas->emitir(EVENTO_COMPARTILHAMENTO, carga.dump());
}

// Marks the sharing ended and lets its process go (with {"t":"fim"} to the
// attendant first when `avisar`); with the sharing's lock held.
std::unique_ptr<plataforma::ProcessoLinhas> encerrar_processo(Compartilhamento& c, bool avisar) {
    // Set before the notification, so iniciar_compartilhamento wakes up and sees that the session
    // ended under it.
    c.terminado = true;
    c.mudou.notify_all();
    if (c.processo) {
        c.processo->escrever(json{{"c", "encerrar"}, {"fim", avisar}}.dump());
        // Its own end may keep it quiet a while: it has until its deadline.
        c.processo->vigiar_silencio(std::nullopt);
    }
    // Leaves `c.processo` null, which is why the other functions test it before writing. The
    // caller now owns the process and either lets it go or waits for it.
    return std::move(c.processo);
}

// What the process says, on its reading thread.
void ao_ler(const std::weak_ptr<EstadoSuporte>& fraco, const std::weak_ptr<Compartilhamento>& fraca,
            const std::shared_ptr<Relogio>& relogio, std::optional<std::string> linha) {
    // The process holds this callback and the sharing holds the process, so a strong pointer in
    // the callback would keep both alive forever.
    auto c = fraca.lock();
    if (!c) return;
    // Parses without exceptions. A malformed line gives no object, every text read from it is
    // empty, and it matches no event below.
    const json j = linha ? json::parse(*linha, nullptr, false) : json();
    const auto texto = [&](const char* chave) {
        auto it = j.is_object() ? j.find(chave) : j.end();
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A missing line is how the end of the process is reported, and it is treated as an event of
    // its own.
    const std::string e = linha ? texto("e") : "saiu";
    std::unique_lock lk(c->m);
    if (c->terminado) return;
    // Until the offer arrives nothing is told to the windows. The thread waiting in
    // iniciar_compartilhamento reports the outcome, so only the offer or the failure is stored. An
    // offer without text is ignored and the wait goes on.
    if (!c->oferta) {
        if (e == "oferta" && !texto("sdp").empty()) {
            c->oferta = texto("sdp");
            const auto vivo = j.find("vivo_ms");
            // Silence is watched only when the process announced its interval as an integer.
            if (vivo != j.end() && vivo->is_number_integer() && c->processo) {
                // An announced 1000 gives a limit of 5000 ms, while 60000 is cut to 10000 and
                // gives 50 seconds. Zero or less becomes 1.
                const auto ms = std::clamp<std::int64_t>(vivo->get<std::int64_t>(), 1, MAIOR_VIVO_MS);
                c->processo->vigiar_silencio(std::chrono::milliseconds(ms * VEZES_CALADO));
            }
        }
        else if (e == "erro" || e == "fim" || e == "saiu") c->falha = e == "erro" ? texto("texto") : e;
        c->mudou.notify_all();
        return;
    }
    auto s = fraco.lock();
    if (!s) return;
    // Needs the lock held and releases it, so it must be the last step of a branch. The process is
    // let go under the lock, but the windows and the end hook run without it, as they may come
    // back to this sharing.
    auto terminar = [&](std::string_view motivo) {
        plataforma::ProcessoLinhas::largar(encerrar_processo(*c, false));
        lk.unlock();
        dizer_as_janelas(*s, {{"evento", "fim"}, {"motivo", motivo}});
        if (s->ambiente.ao_terminar_compartilhamento) s->ambiente.ao_terminar_compartilhamento(c->id, std::string(motivo));
    };
    if (e == "aberto") {
        // A repeated opening must not send the greeting or tell the windows twice.
        if (c->aberto) return;
        c->aberto = true;
        // Tells the attendant the picture's size, already rounded to even numbers.
        const json ola{{"t", "ola"}, {"largura", c->largura}, {"altura", c->altura}, {"controlavel", true}};
        if (c->processo) c->processo->escrever(json{{"c", "enviar"}, {"texto", ola.dump()}}.dump());
        lk.unlock();
        {
            auto sessao = travar_sessao(*s);
            auto* andamento = std::get_if<FaseEmAndamento>(&sessao->fase);
            // The session may have changed since the sharing started, so the id must match. The
            // time is set once and not moved afterwards.
            if (andamento && andamento->id == c->id && !andamento->conectado_em)
                andamento->conectado_em = relogio->monotonico();
        }
        // Runs with neither the sharing's lock nor the session's held.
        if (s->ambiente.reaplicar) s->ambiente.reaplicar();
        dizer_as_janelas(*s, {{"evento", "conectado"}});
    } else if (e == "mensagem") {
        const std::string t = texto("texto");
        const auto classe = classificar_mensagem(t);
        // Unknown, oversized or malformed messages are dropped without ending the session.
        if (!classe) return;
        switch (*classe) {
            case ClasseMensagem::entrada:
                lk.unlock();
                // The full text goes on, since classifying looked only at its "t" field.
                tratar_entrada(*s, relogio->monotonico(), t);
                break;
            case ClasseMensagem::pedir_controle:
                lk.unlock();
                dizer_as_janelas(*s, {{"evento", "pedir_controle"}});
                break;
            case ClasseMensagem::soltar_controle:
                lk.unlock();
                dizer_as_janelas(*s, {{"evento", "soltar_controle"}});
                break;
            case ClasseMensagem::fim: terminar("atendente"); break;
        }
    } else if (e == "fim") {
        // Any reason other than the attendant's is reported as a lost connection.
        terminar(texto("motivo") == "atendente" ? "atendente" : MOTIVO_CONEXAO);
    } else if (e == "erro" || e == "saiu") {
        terminar(MOTIVO_CONEXAO);
    }
}

}  // namespace

// Keeps the first usable STUN server and every usable TURN server. A malformed entry is skipped
// without losing the others.
ServidoresIce converter_servidores_ice(const json& servidores) {
    ServidoresIce r;
    if (!servidores.is_array()) return r;
    for (const auto& s : servidores) {
        if (!s.is_object() || !s.contains("urls")) continue;
        // A single address is wrapped in a list, so the loop below handles both forms.
        const json urls = s["urls"].is_string() ? json::array({s["urls"]}) : s["urls"];
        if (!urls.is_array()) continue;
        const auto usuario = s.value("username", json()), senha = s.value("credential", json());
        // Asked of TURN addresses only; a STUN address is accepted without them.
        const bool credenciais = usuario.is_string() && senha.is_string();
        for (const auto& u : urls) {
            if (!u.is_string()) continue;
            std::string_view url = u.get_ref<const std::string&>();
            std::string_view consulta;
            if (const auto q = url.find('?'); q != std::string_view::npos) {
                // Taken off first, so the host and port are parsed without the query.
                consulta = url.substr(q);
                url = url.substr(0, q);
            }
            if (url.starts_with("stun:")) {
                // Set only by a well-formed address, so a malformed first one leaves room for the
                // next.
                if (r.stun) continue;
                if (auto hp = com_porta(url.substr(5), "3478")) r.stun = "stun://" + *hp;
            } else if (url.starts_with("turn:") || url.starts_with("turns:")) {
                const bool seguro = url.starts_with("turns:");
                if (!credenciais) continue;
                // The prefix lengths differ by the "s", and so does the default port.
                auto hp = com_porta(url.substr(seguro ? 6 : 5), seguro ? "5349" : "3478");
                if (!hp) continue;
                std::string resto;
                // Only these two queries are kept. Any other is dropped, but its server still
                // counts.
                if (consulta == "?transport=udp" || consulta == "?transport=tcp") resto = consulta;
                r.turn.push_back(std::string(seguro ? "turns://" : "turn://") + por_cento(usuario.get<std::string>()) +
                                 ":" + por_cento(senha.get<std::string>()) + "@" + *hp + resto);
            }
        }
    }
    return r;
}

std::optional<ClasseMensagem> classificar_mensagem(std::string_view texto) {
    if (texto.size() > MAIOR_MENSAGEM) return std::nullopt;
    const json j = json::parse(texto, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("t");
    if (it == j.end() || !it->is_string()) return std::nullopt;
    const auto& t = it->get_ref<const std::string&>();
    if (t == "mouse" || t == "roda" || t == "tecla") return ClasseMensagem::entrada;
    // Commands carry nothing but "t": {"t":"fim"} is accepted, and the same with one more field is
    // ignored.
    if (j.size() != 1) return std::nullopt;
    if (t == "pedir_controle") return ClasseMensagem::pedir_controle;
    if (t == "soltar_controle") return ClasseMensagem::soltar_controle;
    if (t == "fim") return ClasseMensagem::fim;
    return std::nullopt;
}

std::function<std::unique_ptr<plataforma::ProcessoLinhas>(plataforma::ProcessoLinhas::AoLer)> compartilhador_ao_lado() {
    auto eu = plataforma::programa_em_execucao();
    if (!eu) return nullptr;
    auto programa = eu->parent_path() / "balcora-compartilhador";
    std::error_code ec;
    // An error while looking counts as not there. The empty function returned is what
    // iniciar_compartilhamento tests before starting.
    if (!std::filesystem::exists(programa, ec)) return nullptr;
    // Holds the path by value, because the function outlives this call.
    return [programa](plataforma::ProcessoLinhas::AoLer ao_ler) {
        return plataforma::ProcessoLinhas::iniciar(programa.string(), std::move(ao_ler));
    };
}

std::expected<std::vector<MonitorParaEscolha>, std::string> monitores_para_compartilhar(EstadoSuporte& s) {
    if (s.ambiente.sem_x11) return std::unexpected(std::string(FRASE_SEM_XORG));
    std::vector<MonitorParaEscolha> lista;
    // Without a screen source the list is empty, which is not an error.
    const auto monitores = s.ambiente.telas ? s.ambiente.telas->monitores() : std::vector<plataforma::MonitorDaTela>{};
    const auto principal = plataforma::indice_principal(monitores);
    for (std::size_t i = 0; i < monitores.size(); ++i) {
        const auto& m = monitores[i];
        // The index is taken before the reordering below, so it still names the monitor's place in
        // the desktop's order.
        lista.push_back({static_cast<std::uint32_t>(i), m.dispositivo, m.x, m.y, m.largura, m.altura, principal == i});
    }
    // Stable, so the others keep their order: with monitor 1 primary, 0, 1, 2 becomes 1, 0, 2.
    std::ranges::stable_partition(lista, [](const MonitorParaEscolha& m) { return m.principal; });
    return lista;
}

std::expected<std::string, Falha> iniciar_compartilhamento(Estado& estado, std::chrono::milliseconds prazo) {
    EstadoSuporte& s = *estado.estado_suporte;
    if (s.ambiente.sem_x11) return std::unexpected(Falha(FRASE_SEM_XORG));
    std::string id;
    MonitorCompartilhado monitor;
    ServidoresIce ice;
    {
        // Copies all it needs under the lock, because starting the process and waiting for its
        // offer must not hold the session.
        auto sessao = travar_sessao(s);
        expirar_suporte(*sessao, estado.relogio->monotonico());
        auto* a = std::get_if<FaseAceito>(&sessao->fase);
        if (!a) return std::unexpected(Falha(frase_suporte(ErroSuporte::sem_sessao)));
        if (!a->monitor) return std::unexpected(Falha(std::string(FRASE_PREPARAR), "nenhum monitor escolhido"));
        id = a->id;
        monitor = *a->monitor;
        ice = a->ice;
    }
    if (!s.ambiente.compartilhador) return std::unexpected(Falha(std::string(FRASE_PREPARAR), "sem compartilhador"));
    auto c = std::make_shared<Compartilhamento>();
    c->id = id;
    // Clears the lowest bit to round down to an even size, so 1367 becomes 1366. The configuration
    // below still carries the monitor's own size.
    c->largura = monitor.largura & ~1;
    c->altura = monitor.altura & ~1;
    std::weak_ptr<EstadoSuporte> fraco = estado.estado_suporte;
    std::weak_ptr<Compartilhamento> fraca = c;
    auto relogio = estado.relogio;
    {
        // Held while the process starts, so a first line that comes early waits in ao_ler until
        // `processo` and its deadline are set.
        std::scoped_lock lk(c->m);
        c->processo = s.ambiente.compartilhador([fraco, fraca, relogio](std::optional<std::string> linha) {
            ao_ler(fraco, fraca, relogio, std::move(linha));
        });
        if (!c->processo) return std::unexpected(Falha(std::string(FRASE_PREPARAR), "o compartilhador não começou"));
        // Its end takes 1.5 s before "fim" and up to 1.75 s more to close
        // the channel, then it lets go of the desktop's input: time to
        // finish all that before it is killed, on a busy computer too.
        c->processo->prazo = std::chrono::milliseconds(5000);
        json config{{"x", monitor.x},     {"y", monitor.y},   {"largura", monitor.largura},
                    {"altura", monitor.altura}, {"stun", nullptr}, {"turn", ice.turn}};
        if (ice.stun) config["stun"] = *ice.stun;
        c->processo->escrever(config.dump());
    }
    // One sharing at a time: an earlier one of this computer ends here.
    std::shared_ptr<Compartilhamento> anterior;
    (void)s.tela.com([&](std::shared_ptr<Compartilhamento>& atual) { anterior = std::exchange(atual, c); });
    // The slot already holds the new sharing, so the old one is ended outside it and under its own
    // lock.
    if (anterior) {
        std::scoped_lock lk(anterior->m);
        plataforma::ProcessoLinhas::largar(encerrar_processo(*anterior, true));
    }
    std::unique_lock lk(c->m);
    // The condition is tested before sleeping, so an offer that came in before this line isn't
    // missed.
    c->mudou.wait_for(lk, prazo, [&] { return c->oferta || c->falha || c->terminado; });
    if (c->oferta) return *c->oferta;
    // Must be read before encerrar_processo, which sets the same flag itself.
    const bool encerrada = c->terminado;  // the session ended meanwhile
    const std::string causa = c->falha.value_or("sem oferta a tempo");
    plataforma::ProcessoLinhas::largar(encerrar_processo(*c, false));
    lk.unlock();
    (void)s.tela.com([&](std::shared_ptr<Compartilhamento>& atual) {
        // Cleared only if still ours, as a newer sharing may have taken the slot.
        if (atual == c) atual.reset();
    });
    // Whoever ended the session has done the closing, so encerrar_suporte isn't called again.
    if (encerrada) return std::unexpected(Falha(frase_suporte(ErroSuporte::sem_sessao)));
    // A sharing process that could not hand its offer ends the session as a
    // lost connection does: nothing of it is left waiting in the cloud.
    encerrar_suporte(estado, MOTIVO_CONEXAO, id);
    return std::unexpected(Falha(std::string(FRASE_PREPARAR), "compartilhamento: " + causa));
}

std::pair<std::int32_t, std::int32_t> tamanho_compartilhado(EstadoSuporte& s) {
    auto c = s.tela.com([](std::shared_ptr<Compartilhamento>& atual) { return atual; }).value_or(nullptr);
    // No sharing gives 0 by 0. The size is read without the lock because it is set before the
    // sharing is published and doesn't change afterwards.
    if (!c) return {0, 0};
    return {c->largura, c->altura};
}

void aplicar_resposta(EstadoSuporte& s, std::string_view id, const std::string& sdp) {
    auto c = s.tela.com([](std::shared_ptr<Compartilhamento>& atual) { return atual; }).value_or(nullptr);
    if (!c) return;
    std::scoped_lock lk(c->m);
    // An answer for another session is dropped, and so is a second one, since suporte_estado
    // brings the same answer at every poll.
    if (c->terminado || c->resposta || c->id != id || !c->processo) return;
    c->resposta = true;
    c->processo->escrever(json{{"c", "resposta"}, {"sdp", sdp}}.dump());
}

void avisar_controle(EstadoSuporte& s, bool concedido) {
    auto c = s.tela.com([](std::shared_ptr<Compartilhamento>& atual) { return atual; }).value_or(nullptr);
    if (!c) return;
    std::scoped_lock lk(c->m);
    // Before the channel opens there is nobody to tell, so the notice is dropped, not queued.
    if (c->terminado || !c->aberto || !c->processo) return;
    const json m{{"t", "controle"}, {"concedido", concedido}};
    // The message travels as text inside the command, which is why it is serialized twice.
    c->processo->escrever(json{{"c", "enviar"}, {"texto", m.dump()}}.dump());
}

std::unique_ptr<plataforma::ProcessoLinhas> tirar_compartilhamento(EstadoSuporte& s) {
    // Taking it out and emptying the slot is one step, so only one caller can receive the sharing.
    auto c = s.tela.com([](std::shared_ptr<Compartilhamento>& atual) { return std::exchange(atual, nullptr); })
                 .value_or(nullptr);
    if (!c) return nullptr;
    std::scoped_lock lk(c->m);
    // Already ended elsewhere, so its process has been handed over and there is nothing to wait
    // for.
    if (c->terminado) return nullptr;
    return encerrar_processo(*c, true);
}

void parar_compartilhamento_alheio(EstadoSuporte& s, const std::optional<std::string>& id) {
    auto c = s.tela.com([&](std::shared_ptr<Compartilhamento>& atual) -> std::shared_ptr<Compartilhamento> {
                      // Without an id any sharing is ended. With one, the sharing of that session
                      // stays in its slot and the others are taken out.
                      if (!atual || (id && atual->id == *id)) return nullptr;
                      return std::exchange(atual, nullptr);
                  }).value_or(nullptr);
    if (!c) return;
    std::unique_lock lk(c->m);
    if (c->terminado) return;
    plataforma::ProcessoLinhas::largar(encerrar_processo(*c, true));
}

}  // namespace balcora::app
