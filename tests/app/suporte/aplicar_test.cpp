// The visible consequences of the support state: the banner window exists
// while a session is in progress and connected, the emergency key from the
// acceptance to the end, the change is announced once, and the emergency key
// ends the session with the windows told why and its record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/apoio_suporte.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "app/ambiente_teste.hpp"
#include "dados/acesso.hpp"

using namespace balcora::app;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

struct Aplicacao_ : ::testing::Test {
    balcora::teste::AppTeste app;
    balcora::teste::JanelasGravadoras janelas;
    std::shared_ptr<balcora::teste::TeclaManual> tecla = std::make_shared<balcora::teste::TeclaManual>();
    EstadoSuporte& s = *app.estado->estado_suporte;

    std::vector<std::function<void()>> tarefas;  // started by the key, run by the test

    Aplicacao_() {
        iniciar_suporte(app.estado, app.runtime, &janelas,
                        AmbienteSuporte{.tecla = tecla, .tarefa = [this](std::function<void()> f) {
                                            tarefas.push_back(std::move(f));
                                        }});
    }
    void fase(FaseSuporte f) { travar_sessao(s)->fase = std::move(f); }
    FaseSuporte andamento(bool conectado = true) {
        const auto agora = app.relogio->mono;
        return FaseEmAndamento{"Bia", "id-1", agora, agora, {}, false, conectado ? std::optional(agora) : std::nullopt};
    }
    std::vector<std::tuple<std::string, std::string>> auditoria() {
        return *balcora::dados::com_conexao(*app.estado->banco.pool, [](const balcora::dados::Conexao& c) {
            return balcora::dados::todas<std::tuple<std::string, std::string>>(
                c, "SELECT acao, detalhe FROM auditoria WHERE acao LIKE 'suporte%' ORDER BY id");
        });
    }
};

TEST_F(Aplicacao_, FaixaDepoisDaConexaoETeclaDesdeOAceite) {
    fase(FaseAceito{"Bia", "id-1", app.relogio->mono, {}});
    aplicar_estado_suporte(*app.estado);
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));
    EXPECT_TRUE(tecla->registrada());

    // The answer taken, the attendant not connected yet: nobody sees the screen.
    fase(andamento(false));
    aplicar_estado_suporte(*app.estado);
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));
    EXPECT_EQ(tecla->tentativas, 1);

    fase(andamento());
    aplicar_estado_suporte(*app.estado);
    EXPECT_THAT(janelas.tirar(), ElementsAre("abrir suporte-faixa"));
    EXPECT_TRUE(situacao_suporte(s, app.relogio->mono).tecla_emergencia);

    app.relogio->mono += 1800s;  // the seconds alone announce nothing
    aplicar_estado_suporte(*app.estado);
    aplicar_estado_suporte(*app.estado);
    EXPECT_TRUE(janelas.tirar().empty());

    app.relogio->mono += 1801s;  // the hour is over
    aplicar_estado_suporte(*app.estado);
    EXPECT_THAT(janelas.tirar(), ElementsAre("fechar suporte-faixa", "emitir suporte-mudou null"));
    EXPECT_FALSE(tecla->registrada());
    EXPECT_EQ(tecla->soltas, 1);
}

TEST_F(Aplicacao_, TeclaOcupadaETentadaDeNovo) {
    tecla->ocupada = true;
    fase(andamento());
    aplicar_estado_suporte(*app.estado);
    EXPECT_FALSE(situacao_suporte(s, app.relogio->mono).tecla_emergencia);
    tecla->ocupada = false;
    aplicar_estado_suporte(*app.estado);
    EXPECT_EQ(tecla->tentativas, 2);
    EXPECT_TRUE(situacao_suporte(s, app.relogio->mono).tecla_emergencia);
}

TEST_F(Aplicacao_, TeclaDeEmergenciaEncerraERegistra) {
    fase(andamento());
    aplicar_estado_suporte(*app.estado);
    janelas.tirar();
    tecla->apertar();  // the key's thread only starts the ending, as a task of its own
    EXPECT_EQ(situacao_suporte(s, app.relogio->mono).fase, "em_andamento");
    ASSERT_EQ(tarefas.size(), 1u);
    tarefas.front()();
    EXPECT_FALSE(tecla->registrada());
    EXPECT_EQ(situacao_suporte(s, app.relogio->mono).fase, "livre");
    EXPECT_THAT(janelas.tirar(),
                ElementsAre("emitir suporte-emergencia null", "fechar suporte-faixa", "emitir suporte-mudou null"));
    EXPECT_THAT(auditoria(), ElementsAre(std::tuple{"suporte_encerrado",
                                                    R"({"atendimento":"id-1","por":"tecla de emergência"})"}));
    encerrar_suporte(*app.estado, POR_CLIENTE);  // a second ending finds no session
    EXPECT_EQ(auditoria().size(), 1u);
}

// What the attendant's own input did here (Ctrl+Alt+F12, a click on
// "Retirar mouse e teclado") is recorded in the attendant's name; the same
// a second after the attendant's last is the person's.
TEST_F(Aplicacao_, OQueOAtendenteFazAquiFicaEmSeuNome) {
    auto injetor = std::make_shared<balcora::teste::InjetorGravador>();
    s.ambiente.injetor = injetor;
    const auto usuarios = [&] {
        return *balcora::dados::com_conexao(*app.estado->banco.pool, [](const balcora::dados::Conexao& c) {
            return balcora::dados::todas<std::tuple<std::string, std::string>>(
                c, "SELECT acao, usuario FROM auditoria WHERE acao LIKE 'suporte%' ORDER BY id");
        });
    };
    struct Caso {
        const char* nome;
        const char* mensagem;  // the attendant's last input, sent at the session's start
        std::chrono::milliseconds depois;
        bool tecla;  // the emergency key, else a click on "Retirar mouse e teclado"
        std::tuple<std::string, std::string> registro;
    };
    const char* f12 = R"({"t":"tecla","a":"apertar","code":"F12"})";
    const char* clique = R"({"t":"mouse","a":"soltar","x":0.5,"y":0.5,"botao":0})";
    const Caso casos[] = {
        {"tecla do atendente", f12, 300ms, true, {"suporte_encerrado", "atendente do suporte"}},
        {"tecla da pessoa", f12, 1001ms, true, {"suporte_encerrado", "sem-login"}},
        {"tecla depois de um clique", clique, 0ms, true, {"suporte_encerrado", "sem-login"}},
        {"clique do atendente", clique, 300ms, false, {"suporte_controle_retirado", "atendente do suporte"}},
        {"clique da pessoa", clique, 1001ms, false, {"suporte_controle_retirado", "sem-login"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto agora = app.relogio->mono;
        fase(FaseEmAndamento{"Bia", "id-1", agora, agora, MonitorCompartilhado{0, 0, 1920, 1080}, true, agora});
        aplicar_estado_suporte(*app.estado);
        tratar_entrada(s, agora, c.mensagem);
        app.relogio->mono += c.depois;
        if (c.tecla) {
            tecla->apertar();
            ASSERT_EQ(tarefas.size(), 1u);
            std::exchange(tarefas, {}).front()();
        } else {
            (void)app.texto("suporte_retirar_controle");
        }
        EXPECT_EQ(usuarios().back(), c.registro);
        encerrar_suporte(*app.estado, POR_CLIENTE, std::nullopt);
        app.relogio->mono += 1h;
    }
}

TEST_F(Aplicacao_, RegistroQuebradoPulaSoSeuPasso) {
    s.tecla.inutilizar();
    s.ultima_situacao.inutilizar();
    fase(andamento());
    aplicar_estado_suporte(*app.estado);
    EXPECT_THAT(janelas.tirar(), ElementsAre("abrir suporte-faixa"));
    EXPECT_FALSE(tecla->registrada());
}

// The 5-second poll, stepped by hand on a controlled clock: the time limits
// show (banner, event) without any command.
TEST(SondagemSuporte, CincoSegundosAplicamOsPrazos) {
    balcora::teste::AppTeste app;
    balcora::teste::JanelasGravadoras janelas;
    std::vector<std::pair<std::chrono::steady_clock::duration, std::function<bool()>>> agendados;
    iniciar_suporte(app.estado, app.runtime, &janelas,
                    AmbienteSuporte{.repetir = [&](std::chrono::steady_clock::duration d, std::function<bool()> f) {
                        agendados.emplace_back(d, std::move(f));
                    }});
    ASSERT_EQ(agendados.size(), 1u);
    EXPECT_EQ(agendados[0].first, 5s);
    auto passo = agendados[0].second;
    EstadoSuporte& s = *app.estado->estado_suporte;
    auto& mono = app.relogio->mono;
    travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id-1", mono, mono, {}, false, mono};
    EXPECT_TRUE(passo());
    EXPECT_THAT(janelas.tirar(), ElementsAre("abrir suporte-faixa", "emitir suporte-mudou null"));
    mono += 3600s;
    EXPECT_TRUE(passo());
    EXPECT_TRUE(janelas.tirar().empty());
    mono += 5s;  // the hour is over at the next turn
    EXPECT_TRUE(passo());
    EXPECT_THAT(janelas.tirar(), ElementsAre("fechar suporte-faixa", "emitir suporte-mudou null"));
    travar_sessao(s)->fase = FaseAceito{"Bia", "id-2", mono, {}};
    EXPECT_TRUE(passo());
    mono += 240s;
    EXPECT_TRUE(passo());
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));
    mono += 5s;  // 245 s after the acceptance nobody started it
    EXPECT_TRUE(passo());
    EXPECT_THAT(janelas.tirar(), ElementsAre("emitir suporte-mudou null"));
    EXPECT_EQ(situacao_suporte(s, mono).fase, "livre");
}

}  // namespace
