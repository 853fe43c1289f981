// The native sharing's rules that need no media stack: the servers of the
// acceptance as the sharing process takes them, what a data-channel text asks
// for, and the refusal of a desktop without X11.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "plataforma/suporte/sessao_grafica.hpp"

using namespace balcora;
using namespace balcora::app;
using nlohmann::json;

TEST(Compartilhamento, ServidoresIceComoOProcessoOsRecebe) {
    struct Caso {
        json servidores;
        ServidoresIce esperado;
    };
    const Caso casos[] = {
        {json::array(), {}},
        {json::parse(R"([{"urls":["stun:stun.exemplo.net:3478","stun:outro.net"]}])"), {"stun://stun.exemplo.net:3478", {}}},
        {json::parse(R"([{"urls":"stun:[2001:db8::1]"}])"), {"stun://[2001:db8::1]:3478", {}}},
        {json::parse(R"([{"urls":["turn:t.net:3479?transport=tcp","turns:t.net"],"username":"u s","credential":"p@ss:1"}])"),
         {std::nullopt, {"turn://u%20s:p%40ss%3A1@t.net:3479?transport=tcp", "turns://u%20s:p%40ss%3A1@t.net:5349"}}},
        // TURN without credentials, STUN over TLS, malformed addresses: nothing usable.
        {json::parse(R"([{"urls":["turn:t.net","stuns:s.net","stun:","stun:h:","stun:h:porta","stun:u@h"]}])"), {}},
        {json::parse(R"([{"urls":"turn:t.net?transport=sctp","username":"u","credential":"c"}])"), {std::nullopt, {"turn://u:c@t.net:3478"}}},
    };
    for (const auto& c : casos) EXPECT_EQ(converter_servidores_ice(c.servidores), c.esperado) << c.servidores.dump();
}

TEST(Compartilhamento, ClasseDaMensagemDoCanal) {
    using C = ClasseMensagem;
    struct Caso {
        std::string texto;
        std::optional<C> classe;
    };
    const Caso casos[] = {
        {R"({"t":"mouse"})", C::entrada},  // the core's reader drops it later
        {R"({"a":"mover","t":"roda","x":1})", C::entrada},
        {R"({"t":"tecla","code":"KeyA","a":"apertar"})", C::entrada},
        {R"({"t":"pedir_controle"})", C::pedir_controle},
        {R"({"t":"soltar_controle"})", C::soltar_controle},
        {R"({"t":"fim"})", C::fim},
        {R"({"t":"fim","x":1})", std::nullopt},
        {R"({"t":"ola"})", std::nullopt},
        {R"([{"t":"fim"}])", std::nullopt},
        {R"("fim")", std::nullopt},
        {"não é json", std::nullopt},
        {R"({"t":"mouse","p":")" + std::string(600, 'x') + R"("})", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(classificar_mensagem(c.texto), c.classe) << c.texto;
}

TEST(Compartilhamento, SessaoWaylandPeloAmbiente) {
    struct Caso {
        const char* tipo;
        const char* wayland;
        bool esperado;
    };
    for (auto c : {Caso{"x11", nullptr, false}, Caso{nullptr, nullptr, false}, Caso{"wayland", nullptr, true},
                   Caso{"x11", "wayland-0", true}, Caso{"tty", "", false}}) {
        auto ler = [&](const char* nome) { return std::string_view(nome) == "XDG_SESSION_TYPE" ? c.tipo : c.wayland; };
        EXPECT_EQ(plataforma::sessao_wayland(ler), c.esperado) << (c.tipo ? c.tipo : "-");
    }
}

TEST(Compartilhamento, SemX11NadaSeCompartilhaEODizComClareza) {
    teste::AppTeste app;
    EstadoSuporte& s = *app.estado->estado_suporte;
    s.ambiente.sem_x11 = true;
    travar_sessao(s)->fase = FaseAceito{"Bia", "id-1", app.relogio->mono, MonitorCompartilhado{0, 0, 800, 600}, {}};
    const std::string frase(FRASE_SEM_XORG);
    auto erro = [&](const std::string& comando) {
        auto r = app.chamar(comando);
        return r ? std::string("ok") : r.error();
    };
    EXPECT_EQ(erro("suporte_monitores"), frase);
    EXPECT_EQ(erro("suporte_compartilhar"), frase);
    EXPECT_NE(frase.find("\"Xorg\""), std::string::npos);
}

TEST(Compartilhamento, MonitoresComOPrincipalPrimeiro) {
    struct Telas : plataforma::TelasDoComputador {
        std::vector<plataforma::MonitorDaTela> lista;
        std::vector<plataforma::MonitorDaTela> monitores() override { return lista; }
        std::optional<std::string> dispositivo(std::uint32_t) override { return std::nullopt; }
    };
    // Marked primary by the desktop or not, the monitor holding (0, 0) comes first as the primary one.
    const std::string esperado =
        R"([{"indice":1,"nome":"HDMI-1","x":0,"y":0,"largura":1920,"altura":1080,"principal":true},)"
        R"({"indice":0,"nome":"DVI-1","x":-1280,"y":0,"largura":1280,"altura":1024,"principal":false}])";
    for (bool marcado : {true, false}) {
        teste::AppTeste app;
        auto telas = std::make_shared<Telas>();
        telas->lista = {{"DVI-1", -1280, 0, 1280, 1024, false}, {"HDMI-1", 0, 0, 1920, 1080, marcado}};
        app.estado->estado_suporte->ambiente.telas = telas;
        EXPECT_EQ(app.texto("suporte_monitores"), esperado) << marcado;
    }
}
