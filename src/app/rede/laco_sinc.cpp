/*
 * Keeps a station in step with its server through a coroutine that runs a cycle, records the
 * outcome and waits for a stop, a wake-up or the interval. A cycle uploads the queued records
 * first, then sends the local catalogue version and applies the answer; a failed upload ends it
 * early. iniciar_sincronizacao ties the loop to the application state, where the stop handle is
 * kept. The network means must be installed before it, or no loop starts.
 */
#include "app/rede/laco_sinc.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/estado.hpp"
#include "dados/acesso.hpp"
#include "dados/rede/sinc.hpp"
#include "plataforma/ambiente.hpp"
#include "rede/protocolo.hpp"

namespace balcora::app {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using Json = nlohmann::json;

namespace {

std::string frase(rede::ErroRede::Tipo t) { return rede::mensagem(rede::erro_rede(t)); }
std::string frase_banco() { return dados::ErroDados::consulta("").mensagem(); }

// A wait that loses the race in the loop is cancelled; as_tuple hands that back as a value, so it
// does not become an exception.
class TemporizadorReal final : public Temporizador {
public:
    asio::awaitable<void> esperar(std::chrono::steady_clock::duration d) override {
        asio::steady_timer t(co_await asio::this_coro::executor, d);
        (void)co_await t.async_wait(asio::as_tuple(asio::use_awaitable));
    }
};

// The stop's sending side, kept in the network state: telling it to stop, or
// dropping it, ends the loop at its next wait.
class EmissorParada final : public rede::TarefaRede {
public:
    explicit EmissorParada(std::shared_ptr<Parada> p) : p_(std::move(p)) {}
    // A handle that is replaced or released without a call still ends its loop. Both paths may run
    // for one handle, which is harmless as the flag only ever goes to true.
    ~EmissorParada() override { p_->parar(); }
    void parar() override { p_->parar(); }

private:
    std::shared_ptr<Parada> p_;
};

}  // namespace

std::shared_ptr<Temporizador> temporizador_real() { return std::make_shared<TemporizadorReal>(); }

void instalar_meios_rede(Protegido<EstadoRede>& rede, MeiosRede meios) {
    auto m = std::make_shared<const MeiosRede>(std::move(meios));
    (void)rede.com([&](EstadoRede& r) { r.meios = m; });
}

// Two kinds of absence give the same sentence: the lock returned nothing, or no means were
// installed yet.
std::expected<std::shared_ptr<const MeiosRede>, std::string> meios_rede(Protegido<EstadoRede>& rede) {
    auto m = rede.com([](EstadoRede& r) { return r.meios; });
    if (!m || !*m) return std::unexpected(std::string(FRASE_REDE_INDISPONIVEL));
    return *m;
}

void Parada::parar() {
    // The flag is set before the channel closes, so whoever the closing wakes already sees the
    // stop.
    parada_.store(true);
    canal_.close();
}

asio::awaitable<void> Parada::esperar() {
    // A stop that came before this wait is caught here, without touching the channel.
    if (parada()) co_return;
    (void)co_await canal_.async_receive(asio::as_tuple(asio::use_awaitable));
}

// The parts are taken by value so that they live in the coroutine as long as it runs. The first
// cycle starts at once, with no wait before it.
asio::awaitable<void> laco_sincronizacao(Laco l) {
    for (;;) {
        auto desfecho = co_await l.ciclo();
        l.registrar(desfecho);
        // The timer is made anew at every wait: the interval counts from the
        // end of the recording.
        auto r = co_await (l.parada->esperar() || l.acordar->esperar() || l.temporizador->esperar(l.intervalo));
        // Index 0 is the stop's wait. The flag is read as well, because a wake-up or the timer may
        // win the race at the moment a stop arrives, and another cycle would then run.
        if (r.index() == 0 || l.parada->parada()) co_return;
    }
}

// A batch source with nothing to send: the upload ends at its first step and the cycle goes on to
// the catalogue.
dados::Resultado<std::optional<std::string>> sem_lotes(dados::Pool&) { return std::optional<std::string>{}; }

namespace {

// The upload queue, a batch at a time.
asio::awaitable<Desfecho> enviar_fila(const Ciclo& c) {
    // At most 25 batches go in one cycle. Whatever is left stays queued for the next one, so a
    // long queue does not keep the catalogue request from its turn.
    for (int passo = 0; passo < 25; ++passo) {
        auto lote = c.lotes(*c.pool);
        if (!lote) co_return frase_banco();
        // No batch means the queue is empty, which is a success; an empty outcome stands for
        // success throughout this code.
        if (!*lote) co_return std::nullopt;
        auto config = rede::config_tls_cliente(c.identidade, c.impressao);
        if (!config) co_return rede::mensagem(config.error());
        auto r = co_await rede::requisicao_servidor(c.endereco, *config, std::string(rede::ROTA_SINC_ENVIAR),
                                                    std::move(**lote), c.prazos);
        if (!r) co_return rede::mensagem(r.error());
        // Records leave the queue only after the server answers with the sequence number it
        // reached: an answer of 120 is what apagar_fila_ate receives. A failure before the
        // deletion leaves them queued for another sending.
        auto ate = rede::membro_inteiro(Json::parse(*r, nullptr, false), "ate_seq");
        if (!ate) co_return frase(rede::ErroRede::Tipo::RespostaInvalida);
        if (!dados::com_conexao(*c.pool, [&](const dados::Conexao& cx) { return dados::apagar_fila_ate(cx, *ate); }))
            co_return frase_banco();
    }
    co_return std::nullopt;
}

// The server's answer to the catalogue request, applied in one transaction.
Desfecho aplicar_resposta(dados::Pool& pool, const std::string& resposta) {
    if (!plataforma::utf8_valido(resposta)) return frase(rede::ErroRede::Tipo::RespostaInvalida);
    // Parsing is told not to throw, so broken text comes back as a discarded value and is reported
    // in the next line.
    auto j = Json::parse(resposta, nullptr, false);
    if (j.is_discarded()) return dados::ErroDados::invalido("pacote do servidor ilegível").mensagem();
    // A missing catalogue and a null one both count as none, while an empty object counts as one.
    // The object test comes first because looking up a key in an array would throw.
    const bool com_catalogo = j.is_object() && j.contains("catalogo") && !j["catalogo"].is_null();
    if (auto a = dados::aplicar_catalogo(pool, resposta, com_catalogo); !a) return a.error().mensagem();
    return std::nullopt;
}

}  // namespace

// The cycle is held by reference across every suspension, so its owner must outlive the coroutine;
// the loop's callback does this with a shared pointer.
asio::awaitable<Desfecho> ciclo_sincronizacao(const Ciclo& c) {
    Desfecho envio = co_await enviar_fila(c);
    // The upload must succeed first, so no catalogue is applied after a failed sending.
    if (envio) co_return envio;
    auto versao = dados::com_conexao(*c.pool, [](const dados::Conexao& cx) { return dados::ler_catalogo_versao(cx); });
    if (!versao) co_return frase_banco();
    const std::string pedido = Json{{"versao", *versao}}.dump();
    auto config = rede::config_tls_cliente(c.identidade, c.impressao);
    if (!config) co_return rede::mensagem(config.error());
    auto resposta = co_await rede::requisicao_servidor(c.endereco, *config, std::string(rede::ROTA_SINC_RECEBER),
                                                       pedido, c.prazos);
    if (!resposta) co_return rede::mensagem(resposta.error());
    co_return aplicar_resposta(*c.pool, *resposta);
}

void registrar_desfecho(Protegido<EstadoRede>& rede, const Relogio& relogio, const Desfecho& d) {
    const auto agora = relogio.monotonico();
    (void)rede.com([&](EstadoRede& r) {
        // A failure sets the notice but leaves the time of contact alone, so the state still tells
        // when the server was last reached.
        r.conectado = !d;
        if (d) {
            r.aviso = *d;
        } else {
            r.aviso.reset();
            r.contato = agora;
        }
    });
}

void iniciar_sincronizacao(Estado& estado, std::string endereco, rede::IdentidadeRede identidade,
                           std::string impressao) {
    auto& rede_ = *estado.estado_rede;
    // The previous task goes first, whether a server or an older loop, and its contact data with
    // it. If the means are missing, the function then returns with nothing running and the role
    // unchanged.
    parar_servidor(rede_);
    auto meios = meios_rede(rede_);
    if (!meios) return;
    auto parada = std::make_shared<Parada>((*meios)->executor);
    auto emissor = std::make_shared<EmissorParada>(parada);

    auto ciclo = std::make_shared<Ciclo>(Ciclo{estado.banco.pool, std::move(identidade), std::move(endereco),
                                               std::move(impressao), (*meios)->prazos_cliente});
    // The state holds the handle that stops the loop, so a strong pointer here would let the loop
    // keep alive the very state whose release should end it. After that release an outcome is
    // simply not recorded.
    std::weak_ptr<Protegido<EstadoRede>> fraco = estado.estado_rede;
    auto relogio = estado.relogio;
    Laco laco{[ciclo]() { return ciclo_sincronizacao(*ciclo); },
              [fraco, relogio](const Desfecho& d) {
                  if (auto r = fraco.lock()) registrar_desfecho(*r, *relogio, d);
              },
              estado.sinal_sincronizacao,
              parada,
              (*meios)->temporizador,
              (*meios)->intervalo};
    // The executor owns the loop from here on; only the stop handle still reaches it.
    asio::co_spawn((*meios)->executor, laco_sincronizacao(std::move(laco)), asio::detached);

    std::shared_ptr<rede::TarefaRede> antigo;
    auto gravado = rede_.com([&](EstadoRede& r) {
        // A handle stored by another call in the meantime is taken out here and stopped after the
        // lock is released. The role changes in the same locked step, so readers never see the new
        // handle with the old role.
        antigo = std::exchange(r.parar, emissor);
        r.papel = static_cast<std::uint8_t>(Papel::caixa);
    });
    if (antigo) antigo->parar();
    // With the lock unusable the new loop ends at once: its only sender goes here.
    if (!gravado) emissor.reset();
}

}  // namespace balcora::app
