// The shared screen: which monitor a capture shows, the cleaning of what the
// web view reports, and the command storing it in the session.
#include <gtest/gtest.h>

#include "app/estado.hpp"
#include "app/suporte/apoio_suporte.hpp"
#include "app/suporte/captura.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using balcora::plataforma::MonitorDaTela;
using namespace std::chrono_literals;

namespace {

TEST(CapturaTela, LimparNome) {
    struct Caso {
        std::string texto;
        std::size_t limite;
        std::string limpo;
    };
    // The limit is applied before the ends are trimmed: with 3, "  Bia" is cut to two spaces and a
    // B, which leaves "B". The literal before "Caio" is split because C and a are hex digits and
    // would join the \x85 escape.
    const Caso casos[] = {
        {" Ana\x07 Souza ", 60, "Ana Souza"},
        {"  Bia", 3, "B"},
        {"\xC2\x85" "Caio\xC2\x9F\x7F", 60, "Caio"},  // C1 controls and DEL dropped
        {"\xC2\xA0 ção \xE3\x80\x80", 60, "ção"},
        {" monitor ", 20, "monitor"},
        {"\t\n", 60, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(limpar_nome(c.texto, c.limite), c.limpo) << c.texto;
}

TEST(CapturaTela, EscolhaDoMonitor) {
    const std::vector<MonitorDaTela> um{{"HDMI-1", 0, 0, 1920, 1080}};
    const std::vector<MonitorDaTela> dois{{"HDMI-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1366, 768}};
    // Both monitors have the same size here, so only the label can tell them apart.
    const std::vector<MonitorDaTela> iguais{{"HDMI-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1920, 1080}};
    // The names come back in lower case while the lists hold them in upper case, so a label
    // matches only if the comparison ignores case.
    const DispositivoDaTela dispositivos = [](std::uint32_t n) -> std::optional<std::string> {
        if (n == 0) return "hdmi-1";
        if (n == 1) return "dp-2";
        return std::nullopt;
    };
    const MonitorCompartilhado primeiro{0, 0, 1920, 1080}, segundo_pequeno{1920, 0, 1366, 768},
        segundo{1920, 0, 1920, 1080};
    struct Caso {
        const char* nome;
        CapturaTela captura;
        std::vector<MonitorDaTela> monitores;
        std::optional<MonitorCompartilhado> escolhido;
    };
    // The kind of surface is checked first: a window is refused even with one monitor. A lone
    // monitor then needs neither size nor label. With two, size narrows the candidates: 1366 by
    // 768 fits only DP-2, so a junk label does no harm. The label settles a tie: screen:1:0 gives
    // index 1, dp-2, the monitor at x 1920. An index of 4294967296 is one past what 32 bits hold
    // and picks nothing. A label cannot rescue a size that no monitor has.
    const Caso casos[] = {
        {"um monitor sem tamanhos", {"monitor", "", 0, 0}, um, primeiro},
        {"uma janela", {"window", "screen:0:0", 1920, 1080}, um, std::nullopt},
        {"Monitor maiusculo", {"Monitor", "screen:0:0", 1920, 1080}, um, std::nullopt},
        {"espacos em volta", {" monitor ", "", 0, 0}, um, primeiro},
        {"tamanho unico", {"monitor", "lixo", 1366, 768}, dois, segundo_pequeno},
        {"rotulo decide", {"monitor", "screen:1:0", 1920, 1080}, iguais, segundo},
        {"rotulo com +", {"monitor", "screen:+0:", 1920, 1080}, iguais, primeiro},
        {"rotulo de dois campos", {"monitor", "screen:1", 1920, 1080}, iguais, std::nullopt},
        {"indice negativo", {"monitor", "screen:-1:0", 1920, 1080}, iguais, std::nullopt},
        {"indice vazio", {"monitor", "screen::0", 1920, 1080}, iguais, std::nullopt},
        {"indice grande", {"monitor", "screen:4294967296:0", 1920, 1080}, iguais, std::nullopt},
        {"indice sem dispositivo", {"monitor", "screen:7:0", 1920, 1080}, iguais, std::nullopt},
        {"outro tipo", {"monitor", "window:1:0", 1920, 1080}, iguais, std::nullopt},
        {"sem candidato", {"monitor", "screen:0:0", 2560, 1440}, dois, std::nullopt},
        {"tamanho de 2^31 vale 0", {"monitor", "screen:1:0", 0x80000000u, 768}, dois, std::nullopt},
        {"nenhum monitor", {"monitor", "screen:0:0", 1920, 1080}, {}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(escolher_monitor(c.captura, c.monitores, dispositivos), c.escolhido) << c.nome;
}

// Two monitors of different sizes, so the command can pick one by size alone; an index past the
// end of the list has no device.
class TelasFixas : public balcora::plataforma::TelasDoComputador {
public:
    std::vector<MonitorDaTela> lista{{"HDMI-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1366, 768}};
    std::vector<MonitorDaTela> monitores() override { return lista; }
    std::optional<std::string> dispositivo(std::uint32_t n) override {
        if (n < lista.size()) return lista[n].dispositivo;
        return std::nullopt;
    }
};

TEST(CapturaTela, ComandoGuardaNaSessao) {
    balcora::teste::AppTeste app;
    auto& s = *app.estado->estado_suporte;
    s.ambiente.telas = std::make_shared<TelasFixas>();
    auto janelas = balcora::teste::JanelasGravadoras();
    s.ambiente.janelas = &janelas;
    // The height stays at 768, so a width of 1366 fits the second monitor, at x 1920.
    auto captura = [&](const char* superficie, int largura) {
        return app.texto("suporte_captura", {{"captura", {{"superficie", superficie}, {"rotulo", "screen:1:0"},
                                                           {"largura", largura}, {"altura", 768}}}});
    };
    // Without a session the command answers with the error text and the windows hear nothing.
    EXPECT_EQ(captura("monitor", 1366), R"("Não há atendimento de suporte em andamento.")");
    EXPECT_TRUE(janelas.tirar().empty());

    const auto t = app.relogio->mono;
    // The session starts with control granted over the very rectangle that the next capture will
    // find.
    travar_sessao(s)->fase = FaseEmAndamento{"Bia", "id", t, t, MonitorCompartilhado{1920, 0, 1366, 768}, true};
    EXPECT_EQ(captura("monitor", 1366), R"({"controlavel":true})");
    EXPECT_TRUE(controle_ativo(s, t));  // the same rectangle keeps control
    // The size is unchanged, but a window has no monitor rectangle to map the attendant's input
    // onto, so control ends with it.
    EXPECT_EQ(captura("window", 1366), R"({"controlavel":false})");
    EXPECT_FALSE(controle_ativo(s, t));
    EXPECT_EQ(situacao_suporte(s, t).controlavel, false);
    // Only the last call is compared, since the captures before it may have left lines too.
    EXPECT_EQ(janelas.tirar().back(), "emitir suporte-mudou null");

    // A width of 1.5 is no whole number, so the argument is refused by name instead of being
    // rounded. The text is searched, not compared, which leaves the rest of the message free to
    // change.
    EXPECT_NE(app.texto("suporte_captura", {{"captura", {{"superficie", "monitor"}, {"rotulo", ""}, {"largura", 1.5},
                                                         {"altura", 0}}}})
                  .find("invalid args `captura`"),
              std::string::npos);
}

}  // namespace
