// The remote-support commands against the cloud stand-in: a whole session
// with the exact bodies sent, every refusal and failure sentence, what a look
// for requests does with each status, and the acceptance in flight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <thread>

#include "app/contexto.hpp"
#include "app/estado.hpp"
#include "app/nuvem/nuvem_apoio.hpp"
#include "app/suporte/apoio_suporte.hpp"
#include "app/suporte/cliente_suporte.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "dados/acesso.hpp"

using namespace balcora::app;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using nlohmann::json;

namespace {

// Expected whenever the id given is not a request this computer was shown and can still answer:
// malformed, unseen, already answered, or no longer offered by the cloud.
const std::string GONE = "Este pedido de suporte não está mais disponível. Peça ao atendente para pedir de novo.";
const std::string ABERTO = "Já existe um atendimento de suporte aberto neste computador.";
const std::string SEM = "Não há atendimento de suporte em andamento.";
const std::string INTEIRA = "Para o atendente usar o mouse e o teclado, compartilhe a tela inteira (não uma janela).";
const std::string PREPARAR = "Não foi possível preparar o compartilhamento da tela. Tente de novo.";
const std::string INESPERADA = "Resposta inesperada da Pellmar. Tente de novo.";
// The commands checked here post to this one route and differ only by `acao` in the body, so a
// failure scripted for it hits whichever command the test runs next.
const std::string ROTA = "/functions/v1/suporte-cliente";

// `n` is the length of the whole text, prefix included: sdp(50) is the 4 characters of "v=0\n" and
// 46 times 'a'. It must not be smaller than the prefix, because the subtraction is unsigned and
// would wrap to a huge count.
std::string sdp(std::size_t n, std::string_view inicio = "v=0\n") {
    return std::string(inicio) + std::string(n - inicio.size(), 'a');
}

// Drives the commands by name through `l`, while the helpers below reach past them into the
// session to set up phases that would otherwise need a whole conversation with the cloud.
struct SuporteNaNuvem : ::testing::Test {
    balcora::teste::LojaNaNuvem l;
    balcora::teste::JanelasGravadoras janelas;
    // Refers into the state owned by `l`, so `l` has to stay declared above it: members are
    // initialised in declaration order.
    EstadoSuporte& s = *l.estado->estado_suporte;
    std::string dispositivo;

    SuporteNaNuvem() {
        s.ambiente.janelas = &janelas;
        l.entrar_na_conta();
        // Read only after the sign-in, since the device belongs to the account. Requests are
        // addressed to this id and the expected bodies repeat it.
        dispositivo = dispositivo_da_conta(l.conta()).value();
    }
    std::string pedir(json extra = json::object()) {
        extra["dispositivoId"] = dispositivo;
        return l.nuvem.controlar("suporte/pedir", extra)["id"].get<std::string>();
    }
    // The error is streamed only when the expectation fails, so r.error() is not touched on
    // success. A failure is recorded without stopping the test, and the caller goes on with a null
    // JSON.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = l.chamar(comando, std::move(args));
        EXPECT_TRUE(r.has_value()) << comando << ": " << r.error();
        return r.value_or(Json());
    }
    std::vector<std::string> corpos() {
        std::vector<std::string> r;
        for (auto& p : l.nuvem.pedidos_em(ROTA)) r.push_back(p["corpo"].get<std::string>());
        return r;
    }
    // Builds the body as text, so member order counts as well as values. `resto` has to bring its
    // own leading comma: `,"id":"x"` after "estado" gives
    // {"dispositivoId":"...","acao":"estado","id":"x"}. The doubled braces are fmt's escape for
    // single ones.
    std::string corpo(std::string_view acao, std::string_view resto = "") {
        return fmt::format(R"({{"dispositivoId":"{}","acao":"{}"{}}})", dispositivo, acao, resto);
    }
    std::vector<std::tuple<std::string, std::string>> auditoria() {
        // The filter leaves out audit rows from anything but support, such as those other setup
        // might write, and the order by id makes the list chronological. A failed query is not
        // handled here: the result is dereferenced directly.
        return *balcora::dados::com_conexao(l.pool(), [](const balcora::dados::Conexao& c) {
            return balcora::dados::todas<std::tuple<std::string, std::string>>(
                c, "SELECT acao, detalhe FROM auditoria WHERE acao LIKE 'suporte%' ORDER BY id");
        });
    }
    // The lock is a temporary that lasts until the end of the statement, so the next command can
    // take it. Keeping it in a variable across a command call would hold the session while that
    // command needs it.
    void fase(FaseSuporte f) { travar_sessao(s)->fase = std::move(f); }
    void pendente(const std::string& id) { travar_sessao(s)->pedido_pendente = PedidoPendente{id, "Bia"}; }
    std::string fase_agora() { return situacao_suporte(s, l.relogio->mono).fase; }
};

TEST_F(SuporteNaNuvem, AtendimentoInteiroComOsCorposExatos) {
    // The name carries outer spaces and a control character on purpose: the result below must show
    // it trimmed and without the \a, and the audit rows must carry that same cleaned form.
    const auto id = pedir({{"atendente", "  Bia\a Souza "}, {"expiraEm", "2025-03-14T12:04:00Z"}});
    const auto pedido = ok("suporte_pendente");
    EXPECT_EQ(pedido.dump(),
              fmt::format(R"({{"disponivel":true,"motivo":null,"pedido":{{"id":"{}","atendente":"Bia Souza",)"
                          R"("expiraEm":"2025-03-14T12:04:00Z"}},"aviso":{{"url":"ws://{}/realtime/v1/websocket?)"
                          R"(apikey=chave-de-teste&vsn=1.0.0","canal":"suporte:{}"}}}})",
                          id, l.nuvem.base().substr(7), dispositivo));
    // Empties the recorder, so the next check sees only what the acceptance emits.
    janelas.tirar();

    std::string maiusculas = id;
    // An id typed in capitals must still match the remembered request, and the bodies checked
    // further down carry it as the cloud issued it. The cast matters because toupper is undefined
    // for negative char values.
    for (auto& c : maiusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ok("suporte_aceitar", {{"id", maiusculas}}).dump(),
              R"({"iceServers":[{"urls":["stun:stun.exemplo.net:3478"]}]})");
    EXPECT_EQ(fase_agora(), "aceito");
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));

    // 50 is the shortest offer accepted; the table of refusals further down has 49 turned away.
    // The answer uses \r\n line ends to check that they come back unchanged.
    const auto oferta = sdp(50), resposta = sdp(60, "v=0\r\n");
    EXPECT_TRUE(ok("suporte_oferta", {{"sdp", oferta}}).is_null());
    // The first look finds no answer yet and keeps the phase. The second, after the attendant
    // responds, moves it to em_andamento, and the single event expected afterwards covers the
    // offer and both looks together.
    EXPECT_EQ(ok("suporte_estado").dump(), R"({"status":"aceito","resposta":null})");
    l.nuvem.controlar("suporte/responder", {{"id", id}, {"sdp", resposta}});
    EXPECT_EQ(ok("suporte_estado"), (Json{{"status", "em_andamento"}, {"resposta", resposta}}));
    // No banner yet: the attendant has answered but is not connected.
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));

    (void)guardar_monitor(*travar_sessao(s), MonitorCompartilhado{0, 0, 1920, 1080});
    // Granting control needs the shared monitor stored just above; with none, the command refuses
    // with INTEIRA and sends nothing.
    EXPECT_EQ(ok("suporte_controle", {{"concedido", true}})["controle"], true);
    EXPECT_EQ(ok("suporte_retirar_controle")["controle"], false);
    EXPECT_EQ(ok("suporte_encerrar")["fase"], "livre");
    EXPECT_FALSE(janelas.existe("suporte-faixa"));

    // Dumping the id as JSON adds its quotes, so the same text can be spliced into both the bodies
    // and the audit details.
    const auto i = json(id).dump();
    // Eight calls in the order made. "estado" appears twice because it was asked twice, storing
    // the monitor sends nothing, and giving and withdrawing control share one action told apart by
    // `concedido`. Taken before the history command so that its call is not in the list.
    EXPECT_THAT(corpos(), ElementsAre(corpo("pendente", fmt::format(R"(,"versao":"{}")", contexto::VERSAO)),
                                      corpo("aceitar", ",\"id\":" + i),
                                      corpo("oferta", ",\"id\":" + i + ",\"sdp\":" + json(oferta).dump()),
                                      corpo("estado", ",\"id\":" + i), corpo("estado", ",\"id\":" + i),
                                      corpo("controle", ",\"id\":" + i + ",\"concedido\":true"),
                                      corpo("controle", ",\"id\":" + i + ",\"concedido\":false"),
                                      corpo("encerrar", ",\"id\":" + i)));
    // Offer and state looks leave no audit row; accepting, granting, withdrawing and ending do.
    // `por` tells that this side ended it, which is what the history reports below as
    // encerradoPor.
    EXPECT_THAT(auditoria(),
                ElementsAre(std::tuple{"suporte_aceito", fmt::format(R"({{"atendimento":{},"atendente":"Bia Souza"}})", i)},
                            std::tuple{"suporte_controle_liberado", fmt::format(R"({{"atendimento":{}}})", i)},
                            std::tuple{"suporte_controle_retirado", fmt::format(R"({{"atendimento":{}}})", i)},
                            std::tuple{"suporte_encerrado", fmt::format(R"({{"atendimento":{},"por":"cliente"}})", i)}));

    // The history is asked for under a manager's session; the steps above ran before this test
    // opened one.
    l.entrar(Perfil::gerente, {Permissao::acessar_gerencia});
    const auto historico = ok("suporte_historico");
    ASSERT_EQ(historico.size(), 1u);
    EXPECT_EQ(historico[0]["status"], "encerrado");
    EXPECT_EQ(historico[0]["encerradoPor"], "cliente");
    EXPECT_EQ(historico[0]["atendente"], "Bia Souza");
}

TEST_F(SuporteNaNuvem, RecusarAvisaANuvemERegistra) {
    const auto id = pedir();
    ok("suporte_pendente");
    EXPECT_TRUE(ok("suporte_recusar", {{"id", id}}).is_null());
    EXPECT_EQ(corpos().back(), corpo("recusar", ",\"id\":" + json(id).dump()));
    EXPECT_THAT(auditoria(), ElementsAre(std::tuple{"suporte_recusado", fmt::format(
                                                        R"({{"atendimento":"{}","atendente":"Bia da Pellmar"}})", id)}));
    EXPECT_EQ(l.erro("suporte_aceitar", {{"id", id}}), GONE);  // answered already
}

// Each refusal or failure: what the session was, the cloud's scripted reply,
// the sentence, and how many calls reached the cloud.
TEST_F(SuporteNaNuvem, FrasesDeRecusaEFalha) {
    const std::string id = "6f1c2a9e-3b7d-4c21-9a55-0e4d7b8c1f23";
    const FaseSuporte aceito = FaseAceito{"Bia", id, l.relogio->mono, {}};
    // The two running phases differ only in the monitor: empty means that a window, not a full
    // screen, is shared. That alone decides between INTEIRA and a call to the cloud when control
    // is asked for.
    const FaseSuporte sem_tela = FaseEmAndamento{"Bia", id, l.relogio->mono, l.relogio->mono, {}, false};
    const FaseSuporte com_tela =
        FaseEmAndamento{"Bia", id, l.relogio->mono, l.relogio->mono, MonitorCompartilhado{0, 0, 800, 600}, false};
    // For a failed status the user sees `mensagem` word for word; the `erro` code does not appear
    // in the sentence.
    const json fora = {{"status", 503}, {"corpo", {{"mensagem", "Serviço em manutenção."}, {"erro", "manutencao"}}}};
    // A reply with status 200 whose content is the problem, to separate a cloud that fails from
    // one that answers with something the client cannot accept.
    auto resposta = [](json corpo) { return json{{"status", 200}, {"corpo", std::move(corpo)}}; };
    struct Caso {
        std::string nome;
        FaseSuporte fase;
        bool pendente;
        std::string comando;
        Json args;
        json falha;  // null: the stand-in works normally
        std::string frase;
        std::size_t chamadas;
    };
    // Refusals decided from the session or the arguments expect 0 calls; those that depend on a
    // reply expect 1. Two pairs are easily confused: `controle` false is a valid answer meaning no
    // session (SEM), while a missing `controle` is unreadable (INESPERADA); and a cancelled
    // request on acceptance is GONE, while a reply without a status is INESPERADA.
    const std::vector<Caso> casos{
        {"id que não é UUID", FaseLivre{}, true, "suporte_aceitar", {{"id", "nao-e-uuid"}}, nullptr, GONE, 0},
        {"id não visto", FaseLivre{}, false, "suporte_aceitar", {{"id", id}}, nullptr, GONE, 0},
        {"recusar não visto", FaseLivre{}, false, "suporte_recusar", {{"id", id}}, nullptr, GONE, 0},
        {"aceitar com sessão aberta", aceito, true, "suporte_aceitar", {{"id", id}}, nullptr, ABERTO, 0},
        {"recusar com sessão aberta", aceito, true, "suporte_recusar", {{"id", id}}, nullptr, ABERTO, 0},
        {"nuvem já não oferece", FaseLivre{}, true, "suporte_aceitar", {{"id", id}},
         resposta({{"status", "cancelado"}}), GONE, 1},
        {"aceite ilegível", FaseLivre{}, true, "suporte_aceitar", {{"id", id}}, resposta({{"iceServers", json::array()}}),
         INESPERADA, 1},
        {"recusar fora do ar", FaseLivre{}, true, "suporte_recusar", {{"id", id}}, fora, "Serviço em manutenção.", 1},
        {"oferta de 49", aceito, false, "suporte_oferta", {{"sdp", sdp(49)}}, nullptr, PREPARAR, 0},
        {"oferta de 14001", aceito, false, "suporte_oferta", {{"sdp", sdp(14001)}}, nullptr, PREPARAR, 0},
        {"oferta sem v=0", aceito, false, "suporte_oferta", {{"sdp", sdp(60, "v=1\n")}}, nullptr, PREPARAR, 0},
        {"oferta em andamento", sem_tela, false, "suporte_oferta", {{"sdp", sdp(50)}}, nullptr, SEM, 0},
        {"oferta recusada", aceito, false, "suporte_oferta", {{"sdp", sdp(50)}}, fora, "Serviço em manutenção.", 1},
        {"pendente fora do ar", FaseLivre{}, false, "suporte_pendente", {}, fora, "Serviço em manutenção.", 1},
        {"pendente com id ruim", FaseLivre{}, false, "suporte_pendente", {},
         resposta({{"pedido", {{"id", "x"}, {"status", "pedido"}}}}), INESPERADA, 1},
        {"estado com status estranho", aceito, false, "suporte_estado", {}, resposta({{"status", "pausado"}}),
         INESPERADA, 1},
        {"estado fora do ar", aceito, false, "suporte_estado", {}, fora, "Serviço em manutenção.", 1},
        {"controle sem sessão", FaseLivre{}, false, "suporte_controle", {{"concedido", true}}, nullptr, SEM, 0},
        {"controle em janela", sem_tela, false, "suporte_controle", {{"concedido", true}}, nullptr, INTEIRA, 0},
        {"controle negado", com_tela, false, "suporte_controle", {{"concedido", true}},
         resposta({{"status", "em_andamento"}, {"controle", false}}), SEM, 1},
        {"controle ilegível", com_tela, false, "suporte_controle", {{"concedido", true}},
         resposta({{"status", "em_andamento"}}), INESPERADA, 1},
        {"histórico com status estranho", FaseLivre{}, false, "suporte_historico", {},
         resposta(json{{"itens", json::array({json{{"id", "a"}, {"status", "pausado"}}})}}), INESPERADA, 1},
    };
    // Needed by the history case at the end of the table.
    l.entrar(Perfil::gerente, {Permissao::acessar_gerencia});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Phase and remembered request are both set again for every case, because a case may
        // change them and the next must not inherit the result.
        fase(c.fase);
        travar_sessao(s)->pedido_pendente.reset();
        if (c.pendente) pendente(id);
        // Clears earlier calls before the command runs, so the count below belongs to this case
        // alone.
        l.nuvem.limpar();
        if (!c.falha.is_null()) l.nuvem.falha(ROTA, c.falha);
        EXPECT_EQ(l.erro(c.comando, c.args), c.frase);
        EXPECT_EQ(corpos().size(), c.chamadas);
        EXPECT_FALSE(travar_sessao(s)->aceitando.has_value());  // a failed acceptance leaves no mark
    }
}

// What a look for requests does with the status the cloud reports, in each situation.
TEST_F(SuporteNaNuvem, PendentePorStatus) {
    const std::string id = "0b7e2c44-91a3-4f0e-8d2b-6c5a1e9f3d70";
    struct Caso {
        std::string status;
        FaseSuporte fase;
        bool aceitando;  // an acceptance of this request waits for the cloud
        bool pedido;     // the result's `pedido` and the remembered request
        bool encerrar;   // "encerrar" sent for the id
    };
    // The status means different things by local state. em_andamento for an id this side holds is
    // normal, but in `livre` nobody here is in that session, so the cloud is told to end it. An
    // acceptance still in flight is the exception: "aceito" then ends nothing. A new request is
    // still shown while another session, "outro", is open.
    const std::vector<Caso> casos{
        {"pedido", FaseLivre{}, false, true, false},
        {"pedido", FaseAceito{"Bia", "outro", l.relogio->mono, {}}, false, true, false},
        {"cancelado", FaseLivre{}, false, false, false},
        {"expirado", FaseLivre{}, false, false, false},
        {"em_andamento", FaseLivre{}, false, false, true},
        {"aceito", FaseAceito{"Bia", id, l.relogio->mono, {}}, false, false, false},
        {"em_andamento", FaseEmAndamento{"Bia", id, l.relogio->mono, l.relogio->mono, {}, false}, false, false, false},
        {"aceito", FaseLivre{}, true, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status + (c.aceitando ? " aceitando" : ""));
        fase(c.fase);
        {
            auto sessao = travar_sessao(s);
            // Remembered before each look, so that an empty value afterwards proves the look
            // dropped it.
            sessao->pedido_pendente = PedidoPendente{id, "Bia"};
            sessao->aceitando = c.aceitando ? std::optional<std::string>(id) : std::nullopt;
        }
        l.nuvem.limpar();
        l.nuvem.falha(ROTA, {{"membros", {{"pedido", {{"id", id}, {"status", c.status}, {"atendente", nullptr}}}}}});
        const auto r = ok("suporte_pendente");
        EXPECT_EQ(r["pedido"].is_null(), !c.pedido);
        // A null attendant falls back to "Atendente", and a missing expiry becomes null instead of
        // failing the look.
        if (c.pedido) EXPECT_EQ(r["pedido"].dump(), fmt::format(R"({{"id":"{}","atendente":"Atendente","expiraEm":null}})", id));
        const auto enviados = corpos();
        EXPECT_EQ(enviados.size(), c.encerrar ? 2u : 1u);
        if (c.encerrar) EXPECT_EQ(enviados.back(), corpo("encerrar", ",\"id\":\"" + id + "\""));
        // An acceptance in flight keeps its request: it may still be confirmed.
        EXPECT_EQ(travar_sessao(s)->pedido_pendente.has_value(), c.pedido || c.aceitando);
    }
}

// The cloud may confirm an acceptance before its reply has reached this side. A look made in
// between sees a session unknown to the local phase and must not end it as an orphan.
TEST_F(SuporteNaNuvem, AceiteEmCursoNaoEEncerradoPelaProcura) {
    const auto id = pedir();
    ok("suporte_pendente");
    travar_sessao(s)->aceitando = id;  // the acceptance is waiting for the cloud's answer
    l.nuvem.controlar("suporte/status", {{"id", id}, {"status", "aceito"}});
    EXPECT_TRUE(ok("suporte_pendente")["pedido"].is_null());
    // The mark set by hand is removed so that the real acceptance starts clean and places its own.
    travar_sessao(s)->aceitando.reset();
    // The acceptance goes on: its request is still the one remembered.
    EXPECT_EQ(ok("suporte_aceitar", {{"id", id}})["iceServers"].size(), 1u);
    EXPECT_EQ(fase_agora(), "aceito");
    EXPECT_FALSE(travar_sessao(s)->aceitando.has_value());
    for (const auto& c : corpos()) EXPECT_EQ(c.find("\"encerrar\""), std::string::npos) << c;
}

// Runs the acceptance on a second thread with the reply held back, so that the mark can be seen
// while the command is still waiting.
TEST_F(SuporteNaNuvem, AceiteMarcadoEnquantoANuvemResponde) {
    const auto id = pedir();
    ok("suporte_pendente");
    l.nuvem.limpar();
    l.nuvem.falha(ROTA, {{"segurar", true}});
    // The async policy is required: a deferred task would start only at get(), and the loop below
    // would wait forever for a request that nobody sends.
    auto aceite = std::async(std::launch::async, [&] { return l.chamar("suporte_aceitar", {{"id", id}}); });
    while (l.nuvem.pedidos_em(ROTA).empty()) std::this_thread::yield();  // the reply is held
    // Taking the lock here works only if the waiting command does not hold it during the call;
    // otherwise this line would block, because the reply is released just after it.
    EXPECT_EQ(travar_sessao(s)->aceitando, std::optional<std::string>(id));
    l.nuvem.controlar("soltar", json::object());
    // get() waits for the command to finish, so the phase and the cleared mark are read after it
    // is done.
    EXPECT_TRUE(aceite.get().has_value());
    EXPECT_FALSE(travar_sessao(s)->aceitando.has_value());
    EXPECT_EQ(fase_agora(), "aceito");
}

TEST_F(SuporteNaNuvem, FimPelaNuvemSemRegistroEControleRetiradoDesligado) {
    const auto id = pedir();
    ok("suporte_pendente");
    ok("suporte_aceitar", {{"id", id}});
    ok("suporte_oferta", {{"sdp", sdp(50)}});
    // An answer of 30 characters is too short to hand on: the phase still advances, but `resposta`
    // stays null.
    l.nuvem.controlar("suporte/responder", {{"id", id}, {"sdp", sdp(30)}});
    EXPECT_EQ(ok("suporte_estado").dump(), R"({"status":"em_andamento","resposta":null})");  // 30 characters
    l.nuvem.limpar();
    EXPECT_EQ(ok("suporte_retirar_controle")["controle"], false);  // off already: told, not recorded
    EXPECT_EQ(corpos(), std::vector{corpo("controle", ",\"id\":\"" + id + "\",\"concedido\":false")});
    // The session ends from the cloud's side; the next state look learns of it, reports the status
    // once and returns the phase to `livre`.
    l.nuvem.controlar("suporte/status", {{"id", id}, {"status", "cancelado"}});
    EXPECT_EQ(ok("suporte_estado")["status"], "cancelado");
    EXPECT_EQ(fase_agora(), "livre");
    EXPECT_FALSE(janelas.existe("suporte-faixa"));
    l.nuvem.limpar();
    for (const char* cmd : {"suporte_estado", "suporte_encerrar", "suporte_retirar_controle"}) ok(cmd);
    EXPECT_TRUE(corpos().empty());  // nothing to tell in `livre`
    const auto registros = auditoria();
    // Asserted because the next line indexes the list. Only the acceptance is recorded: control
    // was already off when withdrawn, and an end decided by the cloud writes no row here.
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(std::get<0>(registros[0]), "suporte_aceito");
}

// The window comes forward for a remembered request or for an accepted session, and for neither
// there is silence without an error.
TEST_F(SuporteNaNuvem, AtencaoSoComAlgoParaResponder) {
    janelas.abertas.insert("main");
    EXPECT_TRUE(ok("suporte_atencao").is_null());
    EXPECT_TRUE(janelas.tirar().empty());
    pendente("6f1c2a9e-3b7d-4c21-9a55-0e4d7b8c1f23");
    ok("suporte_atencao");
    // Dropped so that the second "mostrar main" can come only from the accepted phase.
    travar_sessao(s)->pedido_pendente.reset();
    fase(FaseAceito{"Bia", "6f1c2a9e-3b7d-4c21-9a55-0e4d7b8c1f23", l.relogio->mono, {}});
    ok("suporte_atencao");
    EXPECT_THAT(janelas.tirar(), ElementsAre("mostrar main", "mostrar main"));
    EXPECT_TRUE(l.nuvem.pedidos_em(ROTA).empty());
}

// The same checks for two reasons why support is unavailable: demonstration data, and a computer
// whose network role is a till instead of the server.
TEST(SuporteIndisponivel, DemonstracaoEEstacaoSemRede) {
    const std::string demo = "Na demonstração não há suporte remoto: os dados são fictícios.";
    const std::string estacao = "Este computador é uma estação da rede. Nesta versão o suporte remoto é feito pelo "
                                "computador principal da loja (o servidor).";
    for (bool demonstracao : {true, false}) {
        balcora::teste::AppTeste app(demonstracao);
        if (!demonstracao)
            (void)app.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
        const auto& frase = demonstracao ? demo : estacao;
        const Json esperado = {{"disponivel", false}, {"motivo", frase}, {"pedido", nullptr}, {"aviso", nullptr}};
        // Looking for requests is not an error here: it answers normally with `disponivel` false
        // and the reason, whereas the history below fails with that reason as its error.
        EXPECT_EQ(app.texto("suporte_pendente"), esperado.dump());
        app.entrar({Permissao::acessar_gerencia}, Perfil::gerente);
        EXPECT_EQ(app.chamar("suporte_historico").error(), frase);
        // Accepting gives GONE and not the reason, since no request was ever shown on this
        // computer.
        EXPECT_EQ(app.chamar("suporte_aceitar", {{"id", "6f1c2a9e-3b7d-4c21-9a55-0e4d7b8c1f23"}}).error(), GONE);
    }
}

}  // namespace
