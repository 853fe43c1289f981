// The screen shared for real: the sharing process captures a private X
// server, a real attendant (aiortc) takes the offer from the cloud stand-in,
// answers, decodes the picture and talks on the data channel; the pointer
// lands where the attendant put it and a key reaches a client; an attendant
// who vanishes holding a key, or whose answer cannot connect, ends the
// sharing with 'conexao' in its time and leaves nothing pressed. Everything
// runs inside a private network namespace holding loopback and a veth pair
// of its own (the peers leave loopback out of their candidates), never on the
// machine's networks. Exit code 77 (skipped) where namespaces may not be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "apoio/aguardar.hpp"
#include "apoio/namespace_privado.hpp"
#include "apoio/processo.hpp"
#include "apoio/xvfb.hpp"
#include "app/nuvem/conta.hpp"
#include "app/nuvem/nuvem_apoio.hpp"
#include "app/suporte/apoio_suporte.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "plataforma/suporte/x11_entrada.hpp"
#include "plataforma/suporte/x11_telas.hpp"

// The X headers last: their macros (None, Bool, …) would break the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace balcora;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

// Where pictures for people to look at go: the build folder.
std::filesystem::path pasta_da_build() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The sharing processes this test process has running.
int compartilhadores_vivos() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream f(e.path() / "stat");
        std::string pid, nome, estado;
        pid_t pai = 0;
        if (!(f >> pid >> nome >> estado >> pai)) continue;
        if (pai == ::getpid() && nome.starts_with("(balcora-compar") && estado != "Z") ++n;
    }
    return n;
}

// The attendant's console (tests/apoio/atendente/atendente.py): what it says
// is read on a thread of its own and waited for with a limit.
class Atendente {
public:
    explicit Atendente(const std::string& nuvem, std::vector<std::string> opcoes = {})
        : p_(PYTHON, argumentos(nuvem, std::move(opcoes)), {}) {
        leitor_ = std::thread([this] {
            while (auto linha = p_.ler_linha()) {
                std::scoped_lock lk(m_);
                linhas_.push_back(json::parse(*linha, nullptr, false));
                cv_.notify_all();
            }
        });
    }
    ~Atendente() {
        if (!morto_) p_.escrever_linha(R"({"c":"sair"})");
        p_.fechar_entrada();
        p_.esperar();
        leitor_.join();
    }
    void pedir(const json& pedido) { p_.escrever_linha(pedido.dump()); }
    // Gone at once, as a browser killed or a network cut for good: nothing more is sent.
    void matar() {
        morto_ = true;
        ::kill(p_.pid(), SIGKILL);
    }
    void enviar(const json& mensagem) { pedir({{"c", "enviar"}, {"texto", mensagem.dump()}}); }
    // The first line not yet taken whose "e" is `e` (and that `filtro` accepts); null after 30 s.
    json esperar(const std::string& e, std::function<bool(const json&)> filtro = nullptr) {
        std::unique_lock lk(m_);
        json achada;
        cv_.wait_for(lk, 30s, [&] {
            for (auto it = linhas_.begin(); it != linhas_.end(); ++it)
                if (it->is_object() && it->value("e", "") == e && (!filtro || filtro(*it))) {
                    achada = *it;
                    linhas_.erase(it);
                    return true;
                }
            return false;
        });
        return achada;
    }
    json mensagem(const std::string& t) {
        auto m = esperar("mensagem", [&](const json& j) {
            return json::parse(j.value("texto", ""), nullptr, false).value("t", "") == t;
        });
        return m.is_null() ? m : json::parse(m["texto"].get<std::string>());
    }

private:
    static std::vector<std::string> argumentos(const std::string& nuvem, std::vector<std::string> opcoes) {
        std::vector<std::string> r{std::string(BALCORA_TESTES) + "/apoio/atendente/atendente.py", "--nuvem", nuvem};
        r.insert(r.end(), opcoes.begin(), opcoes.end());
        return r;
    }

    bool morto_ = false;
    teste::Processo p_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<json> linhas_;
    std::thread leitor_;
};

// The live session gets twenty seconds for each step.
bool aguardar(auto&& condicao) { return teste::aguardar(condicao, 20s); }

bool perto(const json& cor, std::array<int, 3> esperada) {
    if (!cor.is_array() || cor.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(cor[i].get<int>() - esperada[i]) > 48) return false;
    return true;
}

struct CompartilhamentoVivo : ::testing::Test {
    teste::LojaNaNuvem l;
    teste::JanelasGravadoras janelas;
    app::EstadoSuporte& s = *l.estado->estado_suporte;
    Display* d = nullptr;
    std::string dispositivo;

    void SetUp() override {
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        s.ambiente.janelas = &janelas;
        s.ambiente.injetor = std::make_shared<plataforma::InjetorX11>();
        s.ambiente.telas = std::make_shared<plataforma::TelasX11>();
        s.ambiente.compartilhador = app::compartilhador_ao_lado();
        ASSERT_TRUE(s.ambiente.compartilhador) << "balcora-compartilhador não está ao lado do teste";
        l.entrar_na_conta();
        dispositivo = app::dispositivo_da_conta(l.conta()).value();
    }
    void TearDown() override {
        if (d) XCloseDisplay(d);
    }
    json ok(const std::string& comando, json args = json::object()) {
        auto r = l.chamar(comando, std::move(args));
        EXPECT_TRUE(r.has_value()) << comando << ": " << (r ? "" : r.error());
        return r ? json::parse(r->dump()) : json();
    }
    // Four coloured quarters drawn on the root window: what the attendant must see.
    void desenhar_quadrantes() {
        const int w = DisplayWidth(d, 0), h = DisplayHeight(d, 0);
        GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
        const unsigned long cores[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int i = 0; i < 4; ++i) {
            XSetForeground(d, gc, cores[i]);
            XFillRectangle(d, DefaultRootWindow(d), gc, (i % 2) * w / 2, (i / 2) * h / 2, w / 2, h / 2);
        }
        XFreeGC(d, gc);
        XSync(d, False);
    }
    // Accepted, the whole screen chosen, the sharing started: the offer is in the cloud.
    std::string aceitar_e_compartilhar() {
        const auto id = l.nuvem.controlar("suporte/pedir", {{"dispositivoId", dispositivo}, {"atendente", "Marta"}})["id"]
                            .get<std::string>();
        ok("suporte_pendente");
        ok("suporte_aceitar", {{"id", id}});
        const auto monitores = ok("suporte_monitores");
        EXPECT_EQ(monitores.size(), 1u);
        EXPECT_EQ(ok("suporte_captura", {{"captura",
                                          {{"superficie", "monitor"},
                                           {"rotulo", "screen:0:0"},
                                           {"largura", monitores[0]["largura"]},
                                           {"altura", monitores[0]["altura"]}}}}),
                  json({{"controlavel", true}}));
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_EQ(ok("suporte_compartilhar"), json({{"largura", 1600}, {"altura", 900}}));
        std::printf("aceite -> oferta entregue: %.0f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
        return id;
    }
    // Polls as the interface does until the cloud reports the answer.
    void esperar_andamento() {
        EXPECT_TRUE(aguardar([&] { return ok("suporte_estado")["status"] == "em_andamento"; }));
    }
    bool emitido(const json& carga, std::chrono::seconds prazo = 20s) {
        return teste::aguardar([&] {
            for (const auto& h : janelas.historico_copia())
                if (h == "emitir suporte-compartilhamento " + carga.dump()) return true;
            return false;
        }, prazo);
    }
    bool apertada(KeySym tecla) {
        char mapa[32];
        XQueryKeymap(d, mapa);
        const KeyCode k = XKeysymToKeycode(d, tecla);
        return (mapa[k / 8] & (1 << (k % 8))) != 0;
    }
};

TEST_F(CompartilhamentoVivo, AtendenteVeATelaUsaOMouseEOTecladoEEncerra) {
    desenhar_quadrantes();
    // A client that logs the keys it receives, holding the focus.
    Window janela = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 400, 200, 100, 0, 0, 0x808080);
    XSelectInput(d, janela, KeyPressMask | KeyReleaseMask);
    XMapWindow(d, janela);
    XSync(d, False);
    XSetInputFocus(d, janela, RevertToParent, CurrentTime);
    XSync(d, False);

    Atendente atendente(l.nuvem.base());
    aceitar_e_compartilhar();
    ASSERT_FALSE(atendente.esperar("respondido").is_null());
    esperar_andamento();

    // The picture: the four quarters where they are.
    const auto quadro = atendente.esperar("quadro");
    ASSERT_FALSE(quadro.is_null());
    EXPECT_EQ(quadro["largura"], 1600);
    EXPECT_EQ(quadro["altura"], 900);
    std::printf("resposta -> primeiro quadro no atendente: %.1f ms\n", quadro["ms"].get<double>());
    atendente.pedir({{"c", "amostras"}, {"pontos", {{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}}});
    const auto cores = atendente.esperar("amostras")["cores"];
    ASSERT_EQ(cores.size(), 4u);
    EXPECT_TRUE(perto(cores[0], {255, 0, 0})) << cores.dump();
    EXPECT_TRUE(perto(cores[1], {0, 255, 0})) << cores.dump();
    EXPECT_TRUE(perto(cores[2], {0, 0, 255})) << cores.dump();
    const auto png = (pasta_da_build() / "suporte-nucleo-atendente.png").string();
    atendente.pedir({{"c", "salvar"}, {"arquivo", png}});
    EXPECT_FALSE(atendente.esperar("salvo").is_null());

    // The channel: "ola" first, the interface told the attendant connected.
    EXPECT_EQ(atendente.mensagem("ola"), json({{"t", "ola"}, {"largura", 1600}, {"altura", 900}, {"controlavel", true}}));
    EXPECT_TRUE(emitido({{"evento", "conectado"}}));

    // Control asked for, granted by the user, told to the attendant.
    atendente.enviar({{"t", "pedir_controle"}});
    EXPECT_TRUE(emitido({{"evento", "pedir_controle"}}));
    ok("suporte_controle", {{"concedido", true}});
    ok("suporte_avisar_controle", {{"concedido", true}});
    EXPECT_EQ(atendente.mensagem("controle"), json({{"t", "controle"}, {"concedido", true}}));

    // Input straight from the channel: the pointer lands on the mapped point, a key reaches the client.
    atendente.enviar({{"t", "mouse"}, {"a", "mover"}, {"x", 0.25}, {"y", 0.75}});
    EXPECT_TRUE(aguardar([&] {
        Window r, f;
        int x = 0, y = 0, wx, wy;
        unsigned m = 0;
        XQueryPointer(d, DefaultRootWindow(d), &r, &f, &x, &y, &wx, &wy, &m);
        return x == 400 && y == 675;
    }));
    atendente.enviar({{"t", "tecla"}, {"a", "apertar"}, {"code", "KeyA"}});
    atendente.enviar({{"t", "tecla"}, {"a", "soltar"}, {"code", "KeyA"}});
    std::vector<std::string> teclas;
    EXPECT_TRUE(aguardar([&] {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != KeyPress && e.type != KeyRelease) continue;
            const KeySym k = XkbKeycodeToKeysym(d, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
            teclas.push_back(std::string(e.type == KeyPress ? "+" : "-") + XKeysymToString(k));
        }
        return teclas.size() >= 2;
    }));
    EXPECT_THAT(teclas, ::testing::ElementsAre("+a", "-a"));

    // The attendant ends: the interface is told, and nothing is left running.
    atendente.enviar({{"t", "fim"}});
    EXPECT_TRUE(emitido({{"evento", "fim"}, {"motivo", "atendente"}}));
    EXPECT_TRUE(aguardar([] { return compartilhadores_vivos() == 0; }));
}

TEST_F(CompartilhamentoVivo, OFimPeloUsuarioParaAImagemEAvisaOAtendente) {
    Atendente atendente(l.nuvem.base());
    aceitar_e_compartilhar();
    esperar_andamento();
    ASSERT_FALSE(atendente.esperar("quadro").is_null());
    EXPECT_TRUE(emitido({{"evento", "conectado"}}));
    ok("suporte_encerrar");
    EXPECT_EQ(atendente.mensagem("fim"), json({{"t", "fim"}}));
    // The channel closes 250 ms after "fim", on the attendant's side too.
    const auto fim = std::chrono::steady_clock::now();
    EXPECT_FALSE(atendente.esperar("fechado").is_null());
    const auto fechado = std::chrono::steady_clock::now() - fim;
    std::printf("fim -> canal fechado no atendente: %.0f ms\n", std::chrono::duration<double, std::milli>(fechado).count());
    EXPECT_LT(fechado, 2s);
    EXPECT_TRUE(aguardar([] { return compartilhadores_vivos() == 0; }));
    // The user's own end is not reported back as an end from outside.
    for (const auto& h : janelas.historico_copia()) EXPECT_EQ(h.find("\"fim\""), std::string::npos) << h;
}

// The attendant vanishes with control on and Shift held: nothing arrives from
// it any more, the connection counts as "disconnected", and the real grace of
// 12 s later the sharing ends with 'conexao'; the sharing process lets go of
// the key as it leaves.
TEST_F(CompartilhamentoVivo, OAtendenteQueSomeEncerraDepoisDaGracaESoltaOQueApertou) {
    Atendente atendente(l.nuvem.base());
    aceitar_e_compartilhar();
    esperar_andamento();
    ASSERT_FALSE(atendente.esperar("quadro").is_null());
    ASSERT_TRUE(emitido({{"evento", "conectado"}}));
    ok("suporte_controle", {{"concedido", true}});
    atendente.enviar({{"t", "tecla"}, {"a", "apertar"}, {"code", "ShiftLeft"}});
    ASSERT_TRUE(aguardar([&] { return apertada(XK_Shift_L); }));
    const auto sumiu = std::chrono::steady_clock::now();
    atendente.matar();
    EXPECT_TRUE(emitido({{"evento", "fim"}, {"motivo", "conexao"}}, 40s));
    const auto depois = std::chrono::steady_clock::now() - sumiu;
    std::printf("atendente sumido -> fim pela conexão: %.1f s\n", std::chrono::duration<double>(depois).count());
    EXPECT_GE(depois, 12s);
    EXPECT_LT(depois, 19s);
    EXPECT_TRUE(aguardar([] { return compartilhadores_vivos() == 0; }));
    EXPECT_FALSE(apertada(XK_Shift_L));
}

// An answer with another ICE password never connects: the sharing ends with
// 'conexao' when the time from the answer to the connection is up (shortened
// here to 3 s), and the user never sees the attendant connected.
TEST_F(CompartilhamentoVivo, UmaRespostaQueNaoConectaEncerraPelaConexao) {
    Atendente atendente(l.nuvem.base(), {"--senha-ice-errada"});
    ::setenv("BALCORA_COMPARTILHADOR_PRAZOS", "5000,12000,3000", 1);
    aceitar_e_compartilhar();
    ::unsetenv("BALCORA_COMPARTILHADOR_PRAZOS");
    ASSERT_FALSE(atendente.esperar("respondido").is_null());
    esperar_andamento();
    const auto aplicada = std::chrono::steady_clock::now();
    EXPECT_TRUE(emitido({{"evento", "fim"}, {"motivo", "conexao"}}));
    EXPECT_LT(std::chrono::steady_clock::now() - aplicada, 10s);
    EXPECT_TRUE(aguardar([] { return compartilhadores_vivos() == 0; }));
    for (const auto& h : janelas.historico_copia()) EXPECT_EQ(h.find("conectado"), std::string::npos) << h;
}

teste::Xvfb xvfb;

}  // namespace

int main(int argc, char** argv) {
    if (int r = teste::entrar_no_namespace(argc, argv, {"-n"}, {teste::UNSHARE, teste::IP, PYTHON, "/usr/bin/Xvfb"},
                                            "util-linux, iproute2, python3-aiortc, xvfb");
        r >= 0)
        return r;
    ::testing::InitGoogleTest(&argc, argv);
    if (!teste::montar_par_veth()) return 1;
    auto x = teste::iniciar_xvfb({"-noreset"});
    if (!x) {
        std::fprintf(stderr, "Xvfb não começou\n");
        return 1;
    }
    xvfb = *x;
    setenv("DISPLAY", xvfb.tela.c_str(), 1);
    const int r = RUN_ALL_TESTS();
    teste::parar_xvfb(xvfb);
    return r;
}
