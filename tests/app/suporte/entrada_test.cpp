// Remote input: the strict reading of a message, the key table, the mapping
// onto the shared monitor, and the exact inputs sent (flags, order, held keys
// and buttons, release when control is gone).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/entrada_remota.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "app/suporte/apoio_suporte.hpp"
#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using balcora::plataforma::EntradaSintetica;
using namespace std::chrono_literals;
using Tipo = EntradaSintetica::Tipo;

namespace {

TEST(EntradaRemota, LeituraDaMensagem) {
    struct Caso {
        std::string mensagem;
        bool aceita;
    };
    const std::string preenchida = [] {  // exactly 512 bytes
        std::string m = R"({"t":"mouse","a":"mover","x":0.5,"y":0.5,"z":")";
        m += std::string(512 - m.size() - 2, 'a') + "\"}";
        return m;
    }();
    const Caso casos[] = {
        {preenchida, true},
        {preenchida.substr(0, preenchida.size() - 2) + "a\"}", false},  // 513 bytes
        {R"({"x":0.5,"y":0.5,"a":"mover","t":"mouse"})", true},        // tag anywhere
        {R"({"t":"mouse","a":"mover","x":0,"y":1,"botao":null})", true},
        {R"({"t":"mouse","a":"mover","x":0.5,"y":0.5,"botao":3})", false},
        {R"({"t":"mouse","a":"apertar","x":0.5,"y":0.5})", false},
        {R"({"t":"mouse","a":"apertar","x":0.5,"y":0.5,"botao":3})", false},
        {R"({"t":"mouse","a":"apertar","x":0.5,"y":0.5,"botao":1.0})", false},
        {R"({"t":"mouse","a":"soltar","x":0.5,"y":0.5,"botao":2})", true},
        {R"({"t":"mouse","a":"mover","x":1.0001,"y":0.5})", false},
        {R"({"t":"mouse","a":"mover","x":-0.5,"y":0.5})", false},
        {R"({"t":"mouse","a":"mover","x":-0.0,"y":0.5})", true},
        {R"({"t":"mouse","a":"mover","x":"0.5","y":0.5})", false},
        {R"({"t":"mouse","a":"mover","x":0.5})", false},
        {R"({"t":"mouse","a":"mover","x":0.5,"x":0.5,"y":0.5})", false},
        {R"({"t":"mouse","a":"pular","x":0.5,"y":0.5})", false},
        {R"({"t":"toque","x":0.5,"y":0.5})", false},
        {R"({"t":"mouse","a":"mover","x":0.5,"y":0.5} x)", false},
        {R"({"t":"mouse","a":"mover","x":0.5,"y":0.5}  )", true},
        {R"(["mouse"])", false},
        {R"({"t":"roda","x":0.5,"y":0.5,"dy":0.4})", false},
        {R"({"t":"roda","x":0.5,"y":0.5,"dy":200000})", false},
        {R"({"t":"roda","x":0.5,"y":0.5,"dy":null})", false},
        {R"({"t":"roda","x":0.5,"y":0.5,"dx":-0.5})", true},
        {R"({"t":"tecla","a":"apertar","code":"Pause"})", false},
        {R"({"t":"tecla","a":"apertar","code":"keya"})", false},
        {R"({"t":"tecla","a":"mover","code":"KeyA"})", false},
        {R"({"t":"tecla","a":"soltar","code":"KeyA","extra":[1,2]})", true},
    };
    for (const auto& c : casos) EXPECT_EQ(ler_evento_remoto(c.mensagem).has_value(), c.aceita) << c.mensagem;

    auto roda = [](const char* m) { return std::get<RodaMouse>(*ler_evento_remoto(m)); };
    EXPECT_EQ(roda(R"({"t":"roda","x":0,"y":0,"dy":5000})").dy, 1200);
    EXPECT_EQ(roda(R"({"t":"roda","x":0,"y":0,"dy":-120000,"dx":2.5})").dy, -1200);
    EXPECT_EQ(roda(R"({"t":"roda","x":0,"y":0,"dx":2.5})").dx, 3);
    EXPECT_EQ(roda(R"({"t":"roda","x":0,"y":0,"dx":-0.5})").dx, -1);
}

TEST(EntradaRemota, TabelaDeTeclas) {
    struct Caso {
        const char* code;
        std::optional<TeclaPresa> tecla;
    };
    const Caso casos[] = {
        {"Escape", TeclaPresa{0x01, false}},     {"Digit0", TeclaPresa{0x0B, false}},
        {"KeyA", TeclaPresa{0x1E, false}},       {"Enter", TeclaPresa{0x1C, false}},
        {"NumpadEnter", TeclaPresa{0x1C, true}}, {"NumLock", TeclaPresa{0x45, true}},
        {"F12", TeclaPresa{0x58, false}},        {"IntlRo", TeclaPresa{0x73, false}},
        {"NumpadComma", TeclaPresa{0x7E, false}}, {"ContextMenu", TeclaPresa{0x5D, true}},
        {"ArrowUp", TeclaPresa{0x48, true}},     {"Numpad8", TeclaPresa{0x48, false}},
        {"Pause", std::nullopt},                 {"NumpadEqual", std::nullopt},
        {"IntlYen", std::nullopt},               {"F13", std::nullopt},
        {"enter", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(scan_da_tecla(c.code), c.tecla) << c.code;
}

TEST(EntradaRemota, MapeamentoNoMonitor) {
    const balcora::plataforma::AreaVirtual area{0, 0, 3840, 1080};
    const MonitorCompartilhado direita{1920, 0, 1920, 1080};
    using Par = std::optional<std::pair<std::int32_t, std::int32_t>>;
    struct Caso {
        double x, y;
        MonitorCompartilhado monitor;
        balcora::plataforma::AreaVirtual area;
        Par par;
    };
    const Caso casos[] = {
        {0, 0, direita, area, std::pair{32776, 0}},
        {0.5, 0, direita, area, std::pair{49164, 0}},
        {1, 1, direita, area, std::pair{65535, 65535}},
        {1.0001, 0, direita, area, std::nullopt},
        {0, 0, {1920, 0, 0, 1080}, area, std::nullopt},
        {0, 0, direita, {0, 0, 1920, 1080}, std::nullopt},  // the monitor left the desktop
        {0, 0, direita, {0, 0, 1, 1080}, std::nullopt},
        {0, 0, {2147483000, 0, 1000, 10}, area, std::nullopt},  // beyond 32 bits
    };
    for (const auto& c : casos) EXPECT_EQ(mapear_coordenadas(c.x, c.y, c.monitor, c.area), c.par) << c.x;
}

// A session in progress on the right-hand monitor of a 3840 × 1080 desktop.
struct SessaoComControle : ::testing::Test {
    EstadoSuporte s;
    std::shared_ptr<balcora::teste::InjetorGravador> injetor = std::make_shared<balcora::teste::InjetorGravador>();
    Instante agora{std::chrono::hours(10)};

    SessaoComControle() {
        s.ambiente.injetor = injetor;
        travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id", agora, agora, MonitorCompartilhado{1920, 0, 1920, 1080}, true};
    }
    void receber(const std::string& m) { tratar_entrada(s, agora, m); }
    EntradaPresa presa() { return *s.entrada.ler(); }
};

EntradaSintetica mouse(std::int32_t dx, std::int32_t dy, std::uint32_t flags, std::int32_t dados = 0) {
    return {.tipo = Tipo::mouse, .dx = dx, .dy = dy, .dados = dados, .flags = flags};
}
EntradaSintetica tecla(std::uint16_t scan, std::uint32_t flags) {
    return {.tipo = Tipo::teclado, .flags = flags, .scan = scan};
}

TEST_F(SessaoComControle, CadaMensagemViraAsEntradasExatas) {
    struct Caso {
        std::string mensagem;
        std::vector<std::vector<EntradaSintetica>> lotes;
    };
    const Caso casos[] = {
        {R"({"t":"mouse","a":"mover","x":0.5,"y":0,"botao":null})", {{mouse(49164, 0, 0xC001)}}},
        {R"({"t":"mouse","a":"apertar","x":0,"y":1,"botao":0})", {{mouse(32776, 65535, 0xC003)}}},
        {R"({"t":"mouse","a":"soltar","x":0,"y":1,"botao":0})", {{mouse(32776, 65535, 0xC005)}}},
        {R"({"t":"mouse","a":"apertar","x":0,"y":0,"botao":1})", {{mouse(32776, 0, 0xC021)}}},
        {R"({"t":"mouse","a":"soltar","x":0,"y":0,"botao":2})", {{mouse(32776, 0, 0xC011)}}},
        {R"({"t":"roda","x":0,"y":0,"dy":5000})", {{mouse(32776, 0, 0xC001), mouse(0, 0, 0x0800, 1200)}}},
        {R"({"t":"roda","x":0,"y":0,"dy":-120,"dx":60})",
         {{mouse(32776, 0, 0xC001), mouse(0, 0, 0x0800, -120), mouse(0, 0, 0x1000, 60)}}},
        {R"({"t":"tecla","a":"apertar","code":"NumLock"})", {{tecla(0x45, 0x0009)}}},
        {R"({"t":"tecla","a":"soltar","code":"NumpadEnter"})", {{tecla(0x1C, 0x000B)}}},
        {R"({"t":"tecla","a":"soltar","code":"Enter"})", {{tecla(0x1C, 0x000A)}}},
        {R"({"t":"tecla","a":"apertar","code":"Pause"})", {}},
    };
    for (const auto& c : casos) {
        injetor->lotes.clear();
        receber(c.mensagem);
        EXPECT_EQ(injetor->lotes, c.lotes) << c.mensagem;
    }
}

TEST_F(SessaoComControle, TeclasEBotoesPresosNaOrdemEUmaVezSo) {
    for (const char* m : {R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})",
                          R"({"t":"tecla","a":"apertar","code":"KeyA"})",
                          R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})",
                          R"({"t":"mouse","a":"apertar","x":0,"y":0,"botao":2})",
                          R"({"t":"mouse","a":"apertar","x":0,"y":0,"botao":0})",
                          R"({"t":"tecla","a":"soltar","code":"Digit1"})"})
        receber(m);
    EXPECT_EQ(injetor->lotes.size(), 6u);  // both presses of Shift went out
    EXPECT_THAT(presa().teclas, ::testing::ElementsAre(TeclaPresa{0x1E, false}, TeclaPresa{0x2A, false}));
    EXPECT_THAT(presa().botoes, ::testing::ElementsAre(2, 0));
    receber(R"({"t":"tecla","a":"soltar","code":"KeyA"})");
    receber(R"({"t":"tecla","a":"soltar","code":"ShiftLeft"})");
    EXPECT_TRUE(presa().teclas.empty());
}

TEST_F(SessaoComControle, RecusaSemControleSoltaTudoNaOrdem) {
    receber(R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})");
    receber(R"({"t":"mouse","a":"apertar","x":0,"y":0,"botao":0})");
    receber(R"({"t":"tecla","a":"apertar","code":"ControlRight"})");
    injetor->lotes.clear();
    desligar_controle(*travar_sessao(s));
    receber(R"({"t":"mouse","a":"mover","x":0.5,"y":0.5})");
    const std::vector<std::vector<EntradaSintetica>> soltura{
        {tecla(0x2A, 0x000A)}, {tecla(0x1D, 0x000B)}, {mouse(0, 0, 0x0004)}};
    EXPECT_EQ(injetor->lotes, soltura);
    EXPECT_TRUE(presa().teclas.empty() && presa().botoes.empty());
}

// CapsLock and NumLock left toggled by the attendant are toggled back when
// control ends (a held one let go first); toggled twice, or a repeat while
// held, they are left alone.
TEST_F(SessaoComControle, TravasAlternadasVoltamComoEstavam) {
    const auto caps = [](const char* a) { return std::string(R"({"t":"tecla","a":")") + a + R"(","code":"CapsLock"})"; };
    const auto num = [](const char* a) { return std::string(R"({"t":"tecla","a":")") + a + R"(","code":"NumLock"})"; };
    struct Caso {
        const char* nome;
        std::vector<std::string> mensagens;
        std::vector<std::vector<EntradaSintetica>> ao_soltar;
    };
    const std::vector<EntradaSintetica> caps_de_volta{tecla(0x3A, 0x0008), tecla(0x3A, 0x000A)};
    const Caso casos[] = {
        {"caps uma vez", {caps("apertar"), caps("soltar")}, {caps_de_volta}},
        {"caps duas vezes", {caps("apertar"), caps("soltar"), caps("apertar"), caps("soltar")}, {}},
        {"caps repetida enquanto presa", {caps("apertar"), caps("apertar"), caps("apertar"), caps("soltar")}, {caps_de_volta}},
        {"num presa e caps",
         {num("apertar"), caps("apertar"), caps("soltar")},
         {{tecla(0x45, 0x000B)}, {tecla(0x45, 0x0009), tecla(0x45, 0x000B)}, caps_de_volta}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id", agora, agora, MonitorCompartilhado{1920, 0, 1920, 1080}, true};
        for (const auto& m : c.mensagens) receber(m);
        injetor->lotes.clear();
        desligar_controle(*travar_sessao(s));
        receber(R"({"t":"mouse","a":"mover","x":0.5,"y":0.5})");
        EXPECT_EQ(injetor->lotes, c.ao_soltar);
        EXPECT_TRUE(presa().vazia());
    }
}

TEST_F(SessaoComControle, RecusaPorTaxaNaoSoltaNada) {
    receber(R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})");
    for (int i = 0; i < 239; ++i) receber(R"({"t":"mouse","a":"mover","x":0.5,"y":0.5})");
    injetor->lotes.clear();
    receber(R"({"t":"mouse","a":"mover","x":0.1,"y":0.5})");
    EXPECT_TRUE(injetor->lotes.empty());
    EXPECT_EQ(presa().teclas.size(), 1u);
}

TEST_F(SessaoComControle, SemMonitorCompartilhadoNadaEAdmitido) {
    guardar_monitor(*travar_sessao(s), std::nullopt);
    travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id", agora, agora, std::nullopt, true};
    for (const char* m : {R"({"t":"mouse","a":"mover","x":0.5,"y":0.5})", R"({"t":"tecla","a":"apertar","code":"KeyA"})"})
        receber(m);
    EXPECT_TRUE(injetor->lotes.empty());
}

TEST(EntradaRemotaComando, RetirarControleSoltaNaProximaAplicacao) {
    balcora::teste::AppTeste app;
    auto injetor = std::make_shared<balcora::teste::InjetorGravador>();
    auto& s = *app.estado->estado_suporte;
    s.ambiente.injetor = injetor;
    const auto t = app.relogio->mono;
    travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id", t, t, MonitorCompartilhado{0, 0, 3840, 1080}, true};
    for (const char* m : {R"({"t":"tecla","a":"apertar","code":"ShiftLeft"})",
                          R"({"t":"mouse","a":"apertar","x":0.5,"y":0.5,"botao":0})"})
        EXPECT_EQ(app.texto("suporte_entrada", {{"mensagem", m}}), "null");
    EXPECT_EQ(app.texto("suporte_entrada", {{"mensagem", "{"}}), "null");
    injetor->lotes.clear();
    app.relogio->mono += 46s;  // no contact: control drops
    aplicar_estado_suporte(*app.estado);
    const std::vector<std::vector<EntradaSintetica>> soltura{{tecla(0x2A, 0x000A)}, {mouse(0, 0, 0x0004)}};
    EXPECT_EQ(injetor->lotes, soltura);
}

}  // namespace
