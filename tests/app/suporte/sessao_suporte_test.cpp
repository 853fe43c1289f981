// The support session: its time limits on a controlled monotonic clock, the
// phase machine, the admission of remote input, the refusals and the lock
// that a failed holder leaves reset.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/suporte/sessao_suporte.hpp"
#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using namespace std::chrono_literals;

namespace {

const Instante T0{std::chrono::hours(500)};
const MonitorCompartilhado TELA{0, 0, 1920, 1080};
constexpr auto ID = "6f1c2a4e-0000-4000-8000-000000000001";

SessaoSuporte aceito(std::optional<MonitorCompartilhado> monitor = std::nullopt) {
    SessaoSuporte s;
    s.fase = FaseAceito{"Bia", ID, T0, monitor};
    return s;
}
SessaoSuporte em_andamento(bool controle, std::optional<MonitorCompartilhado> monitor = TELA,
                           std::optional<Instante> conectado_em = T0) {
    SessaoSuporte s;
    s.fase = FaseEmAndamento{"Bia", ID, T0, T0, monitor, controle, conectado_em};
    return s;
}

TEST(SessaoSuporte, LimitesNoRelogioMonotonico) {
    struct Caso {
        const char* nome;
        SessaoSuporte inicio;
        std::chrono::nanoseconds depois;
        const char* fase;
        bool controle;
        std::uint64_t segundos;
    };
    const Caso casos[] = {
        {"aceito no limite", aceito(), 240s, "aceito", false, 0},
        {"aceito passado", aceito(), 240500ms, "livre", false, 0},
        {"contato no limite", em_andamento(true), 45s, "em_andamento", true, 45},
        {"contato passado", em_andamento(true), 45100ms, "em_andamento", false, 45},
        {"sessao no limite", em_andamento(false), 3600s, "em_andamento", false, 3600},
        {"sessao passada", em_andamento(true), 3600100ms, "livre", false, 0},
        {"relogio atras", em_andamento(true), -5s, "em_andamento", true, 0},
        {"sem conexao, sem tempo", em_andamento(true, TELA, std::nullopt), 30s, "em_andamento", true, 0},
        {"tempo desde a conexao", em_andamento(true, TELA, T0 + 20s), 30s, "em_andamento", true, 10},
    };
    for (const auto& c : casos) {
        SessaoSuporte s = c.inicio;
        const auto r = situacao_da_sessao(s, T0 + c.depois);
        EXPECT_EQ(r.fase, c.fase) << c.nome;
        EXPECT_EQ(r.controle, c.controle) << c.nome;
        EXPECT_EQ(r.segundos, c.segundos) << c.nome;
    }
}

TEST(SessaoSuporte, MaquinaDeFases) {
    using Evento = std::function<void(SessaoSuporte&)>;
    auto fase = [](const SessaoSuporte& s) {
        return std::visit([](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, FaseLivre>) return "livre";
            else if constexpr (std::is_same_v<F, FaseAceito>) return "aceito";
            else return f.controle ? "em_andamento+controle" : "em_andamento";
        }, s.fase);
    };
    const Evento aceitar = [](SessaoSuporte& s) { aceitar_atendimento(s, ID, "Bia", T0); };
    auto nuvem = [](const char* status, const char* id = ID) {
        return Evento([=](SessaoSuporte& s) { aplicar_status_da_nuvem(s, id, status, T0 + 10s); });
    };
    const Evento conceder = [](SessaoSuporte& s) { (void)ligar_controle(s, ID, T0); };
    const Evento retirar = [](SessaoSuporte& s) { desligar_controle(s); };
    const Evento outra_tela = [](SessaoSuporte& s) { (void)guardar_monitor(s, MonitorCompartilhado{1920, 0, 1366, 768}); };
    const Evento mesma_tela = [](SessaoSuporte& s) { (void)guardar_monitor(s, TELA); };
    const Evento encerrar = [](SessaoSuporte& s) { tomar_atendimento(s); };
    struct Caso {
        SessaoSuporte inicio;
        const char* evento;
        Evento e;
        const char* fase;
    };
    const Caso casos[] = {
        {SessaoSuporte{}, "aceitar", aceitar, "aceito"},
        {aceito(), "nuvem aceito", nuvem("aceito"), "aceito"},
        {aceito(TELA), "nuvem em_andamento", nuvem("em_andamento"), "em_andamento"},
        {em_andamento(true), "nuvem em_andamento", nuvem("em_andamento"), "em_andamento+controle"},
        {em_andamento(true), "nuvem cancelado", nuvem("cancelado"), "livre"},
        {aceito(), "nuvem expirado", nuvem("expirado"), "livre"},
        {em_andamento(true), "nuvem de outra sessao", nuvem("encerrado", "outro"), "em_andamento+controle"},
        {SessaoSuporte{}, "nuvem em_andamento", nuvem("em_andamento"), "livre"},
        {em_andamento(false), "conceder", conceder, "em_andamento+controle"},
        {em_andamento(false, std::nullopt), "conceder sem tela", conceder, "em_andamento"},
        {aceito(TELA), "conceder", conceder, "aceito"},
        {em_andamento(true), "retirar", retirar, "em_andamento"},
        {em_andamento(true), "outra tela", outra_tela, "em_andamento"},
        {em_andamento(true), "mesma tela", mesma_tela, "em_andamento+controle"},
        {aceito(), "outra tela", outra_tela, "aceito"},
        {aceito(), "encerrar", encerrar, "livre"},
        {em_andamento(true), "encerrar", encerrar, "livre"},
        {SessaoSuporte{}, "encerrar", encerrar, "livre"},
    };
    for (const auto& c : casos) {
        SessaoSuporte s = c.inicio;
        const std::string antes = fase(s);
        c.e(s);
        EXPECT_EQ(fase(s), c.fase) << antes << " + " << c.evento;
    }
}

TEST(SessaoSuporte, InicioGuardaATelaEMarcaOContato) {
    SessaoSuporte s = aceito(TELA);
    s.pedido_pendente = PedidoPendente{"x", "Caio"};
    aplicar_status_da_nuvem(s, ID, "em_andamento", T0 + 30s);
    const auto& e = std::get<FaseEmAndamento>(s.fase);
    EXPECT_EQ(e.iniciado_em, T0 + 30s);
    EXPECT_EQ(e.contato, T0 + 30s);
    EXPECT_EQ(e.monitor, TELA);
    aplicar_status_da_nuvem(s, ID, "em_andamento", T0 + 70s);
    EXPECT_EQ(std::get<FaseEmAndamento>(s.fase).contato, T0 + 70s);
    aceitar_atendimento(s, "y", "Caio", T0);
    EXPECT_FALSE(s.pedido_pendente);
}

TEST(SessaoSuporte, AdmissaoDeEntradas) {
    SessaoSuporte s = em_andamento(true);
    for (int i = 0; i < 240; ++i) ASSERT_TRUE(admitir(s, T0 + i * 2ms)) << i;
    EXPECT_FALSE(admitir(s, T0 + 500ms));
    EXPECT_EQ(s.entradas_recentes.size(), 240u);
    EXPECT_EQ(admitir(s, T0 + 1s), TELA);  // one second after the oldest one recorded

    for (SessaoSuporte recusa : {em_andamento(false), em_andamento(true, std::nullopt), aceito(TELA)}) {
        for (int i = 0; i < 300; ++i) EXPECT_FALSE(admitir(recusa, T0));
        EXPECT_TRUE(recusa.entradas_recentes.empty());
    }
}

TEST(SessaoSuporte, RecusasComSuasFrases) {
    EstadoSuporte s;
    EXPECT_EQ(frase_suporte(conceder_controle(s, ID, T0).error()), "Não há atendimento de suporte em andamento.");
    travar_sessao(s)->fase = em_andamento(false).fase;
    EXPECT_EQ(frase_suporte(conceder_controle(s, "outro", T0).error()), "Não há atendimento de suporte em andamento.");
    travar_sessao(s)->fase = em_andamento(false, std::nullopt).fase;
    EXPECT_EQ(frase_suporte(conceder_controle(s, ID, T0).error()),
              "Para o atendente usar o mouse e o teclado, compartilhe a tela inteira (não uma janela).");

    SessaoSuporte p = aceito();
    p.pedido_pendente = PedidoPendente{ID, "Bia"};
    EXPECT_EQ(frase_suporte(conferir_pedido(p, ID).error()), "Já existe um atendimento de suporte aberto neste computador.");
    p.fase = FaseLivre{};
    EXPECT_EQ(conferir_pedido(p, ID), "Bia");
    EXPECT_EQ(frase_suporte(conferir_pedido(p, "outro").error()),
              "Este pedido de suporte não está mais disponível. Peça ao atendente para pedir de novo.");
    EXPECT_EQ(frase_suporte(guardar_monitor(p, TELA).error()), "Não há atendimento de suporte em andamento.");
}

TEST(SessaoSuporte, TravaQuebradaVoltaALivre) {
    EstadoSuporte s;
    {
        auto sessao = travar_sessao(s);
        sessao->fase = em_andamento(true).fase;
        sessao->pedido_pendente = PedidoPendente{"p", "Bia"};
        sessao->entradas_recentes.push_back(T0);
    }
    try {
        auto sessao = travar_sessao(s);
        throw std::runtime_error("falha no meio");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(s.sessao.indisponivel());
    EXPECT_EQ(situacao_suporte(s, T0).fase, "livre");
    EXPECT_FALSE(s.sessao.indisponivel());
    auto sessao = travar_sessao(s);
    EXPECT_TRUE(sessao->pedido_pendente);
    EXPECT_EQ(sessao->entradas_recentes.size(), 1u);
}

TEST(SessaoSuporte, SituacaoPeloComando) {
    balcora::teste::AppTeste app;
    EXPECT_EQ(app.texto("suporte_situacao"),
              R"({"fase":"livre","id":null,"atendente":null,"controle":false,"controlavel":false,"segundos":0,"teclaEmergencia":false})");
    auto& s = *app.estado->estado_suporte;
    travar_sessao(s)->fase =
        FaseEmAndamento{"Bia", ID, app.relogio->mono - 80s, app.relogio->mono, TELA, true, app.relogio->mono - 75s};
    EXPECT_EQ(app.texto("suporte_situacao"),
              std::string(R"({"fase":"em_andamento","id":")") + ID +
                  R"(","atendente":"Bia","controle":true,"controlavel":true,"segundos":75,"teclaEmergencia":false})");
    // A broken record of the key reads as not registered.
    s.tecla.inutilizar();
    EXPECT_EQ(app.chamar("suporte_situacao")->at("teclaEmergencia"), false);
}

}  // namespace
