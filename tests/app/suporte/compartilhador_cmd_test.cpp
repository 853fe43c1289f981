// The headless host with a stand-in sharing process that misbehaves: it
// exits at once, dies after its offer, stops reading, writes a line
// without end, or freezes while the attendant holds a key. The host survives each (it keeps SIGPIPE's default, so one
// raised would end it), ends the session with the cloud told, and sells
// right after; when it ends (its input closed, SIGTERM, SIGINT) the attendant
// and the cloud hear the end of a session still running, and when it was
// killed in a session the cloud hears it at its next start.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "apoio/aguardar.hpp"
#include "apoio/nuvem_ficticia.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "apoio/xvfb.hpp"

// Last: its macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace balcora;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// An offer the core accepts, as the sharing process says it.
const std::string OFERTA = json{{"e", "oferta"}, {"sdp", "v=0\n" + std::string(60, 'o')}}.dump();

struct Loja : ::testing::Test {
    teste::NuvemFicticia nuvem;
    teste::PastaTemporaria dados, config, programa;
    std::optional<teste::Xvfb> xvfb;
    std::unique_ptr<teste::Processo> host;

    void SetUp() override {
        ASSERT_TRUE(nuvem.pronta());
        // -noreset: a test starts the host again, the server's last client
        // briefly gone, and a connection made while a server resets may never
        // be answered (the likeliest cause of a host waiting for ever, under load,
        // on its emergency key's connection).
        xvfb = teste::iniciar_xvfb({"-noreset"});
        if (!xvfb) GTEST_SKIP() << "Xvfb não está instalado (pacote Debian xvfb).";
        // The host finds the sharing process beside itself: a link to the
        // build's host in a folder of the test's, with the stand-in beside it.
        std::error_code ec;
        fs::create_hard_link(fs::path(BALCORA_BIN) / "balcora-cmd", programa / "balcora-cmd", ec);
        if (ec) fs::copy_file(fs::path(BALCORA_BIN) / "balcora-cmd", programa / "balcora-cmd");
        substituto("exit 0");
        iniciar_host();
        ok("configurar_nome_loja", {{"nome", "Loja da Ana"}});
        ok("instalacao_criar_dono", {{"nome", "Ana"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}});
        ok("backup_nuvem_pedir_codigo", {{"celular", "11987654321"}});
        ok("backup_nuvem_confirmar", {{"celular", "(11) 98765-4321"}, {"codigo", "123456"}});
        ok("gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}});
        ok("caixa_abrir", {{"fundo", 0}});
    }
    void iniciar_host() {
        host = std::make_unique<teste::Processo>((programa / "balcora-cmd").string(), std::vector<std::string>{},
                                                 std::map<std::string, std::string>{
                                                     {"BALCORA_PASTA_DADOS", dados.caminho().string()},
                                                     {"XDG_CONFIG_HOME", config.caminho().string()},
                                                     {"COMPUTERNAME", "CAIXA-1"},
                                                     {"BALCORA_NUVEM_BASE", nuvem.base()},
                                                     {"BALCORA_NUVEM_CHAVE", nuvem.apikey()},
                                                     {"DISPLAY", xvfb->tela}});
    }
    void TearDown() override {
        host.reset();
        if (xvfb) teste::parar_xvfb(*xvfb);
    }

    // The stand-in sharing process: a shell script that leaves its process
    // id beside itself (`exec` keeps it).
    void substituto(const std::string& corpo) {
        const auto caminho = programa / "balcora-compartilhador";
        fs::remove(caminho);
        std::ofstream(caminho) << "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n" << corpo << "\n";
        fs::permissions(caminho, fs::perms::owner_all);
    }
    pid_t pid_do_substituto() {
        std::ifstream in(programa / "pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    json pedir(const std::string& comando, const json& args = json::object()) {
        return json::parse(host->pedir(json{{"comando", comando}, {"args", args}}.dump()), nullptr, false);
    }
    json ok(const std::string& comando, const json& args = json::object()) {
        auto r = pedir(comando, args);
        EXPECT_TRUE(r.contains("ok")) << comando << ": " << r.dump();
        return r.value("ok", json());
    }
    std::string dispositivo() {
        std::ifstream in(config / "balcora/dispositivo");
        std::string id;
        std::getline(in, id);
        return id;
    }
    // A request of the attendant, accepted, the whole screen chosen.
    std::string aceitar() {
        const auto id =
            nuvem.controlar("suporte/pedir", {{"dispositivoId", dispositivo()}, {"atendente", "Marta"}})["id"]
                .get<std::string>();
        ok("suporte_pendente");
        ok("suporte_aceitar", {{"id", id}});
        const json captura{{"superficie", "monitor"}, {"rotulo", "screen:0:0"}, {"largura", 1600}, {"altura", 900}};
        // The monitors are read from the X server at each call, and a busy
        // machine's server may refuse one connection: asked again until found.
        EXPECT_TRUE(teste::aguardar([&] { return ok("suporte_captura", {{"captura", captura}})["controlavel"] == true; }));
        return id;
    }
    std::string status_na_nuvem(const std::string& id) {
        for (const auto& a : nuvem.controlar("suporte/atendimentos", nullptr))
            if (a["id"] == id) return a["status"];
        return "";
    }
    // The session ended here and in the cloud, and the stand-in is gone.
    void encerrada(const std::string& id, const char* caso) {
        EXPECT_TRUE(teste::aguardar([&] { return ok("suporte_situacao")["fase"] == "livre"; })) << caso;
        EXPECT_TRUE(teste::aguardar([&] { return status_na_nuvem(id) == "encerrado"; })) << caso;
        const pid_t pid = pid_do_substituto();
        EXPECT_TRUE(teste::aguardar([&] { return ::kill(pid, 0) != 0; }, std::chrono::seconds(20))) << caso;
        ::kill(pid, SIGKILL);
    }
    // A session in progress whose stand-in records what it is told until its
    // input closes (its output stays open meanwhile).
    std::string em_andamento() {
        substituto("read -r config\nprintf '%s\\n' '" + OFERTA +
                   "'\necho '{\"e\":\"aberto\"}'\ncat > \"$(dirname \"$0\")/entrada\"");
        fs::remove(programa / "entrada");
        const auto id = aceitar();
        ok("suporte_compartilhar");
        nuvem.controlar("suporte/responder", {{"id", id}, {"sdp", "v=0\r\n" + std::string(60, 'r')}});
        EXPECT_EQ(ok("suporte_estado")["status"], "em_andamento");
        EXPECT_EQ(ok("suporte_situacao")["fase"], "em_andamento");
        return id;
    }
    // The sessions the cloud may take for open, as the data folder keeps them.
    bool sessoes_guardadas() { return fs::exists(dados / "suporte-sessoes-abertas"); }
    void vender(const std::string& chave) {
        auto venda = pedir("caixa_vender", {{"pedido",
                                             {{"chave", chave},
                                              {"itens", json::array()},
                                              {"avulsos", json::array({json::array({"Ajuste de barra", 4200})})},
                                              {"pagamentos", json::array({json::array({"dinheiro", 5000})})}}}});
        ASSERT_TRUE(venda.contains("ok")) << venda.dump();
        EXPECT_EQ(venda["ok"]["venda"]["resumo"]["troco"], 800);
    }
};

TEST_F(Loja, CompartilhadorQueFalhaNaoDerrubaOCaixa) {
    struct Caso {
        const char* nome;
        std::string corpo;
        // What the test does once the sharing was asked for, with the session's id.
        std::function<void(Loja&, const std::string&)> depois;
    };
    const auto oferta = "read -r config\nprintf '%s\\n' '" + OFERTA + "'\necho '{\"e\":\"aberto\"}'";
    const Caso casos[] = {
        {"sai ao começar", "exit 0",
         [](Loja& l, const std::string&) {
             EXPECT_EQ(l.pedir("suporte_compartilhar").value("erro", ""),
                       "Não foi possível preparar o compartilhamento da tela. Tente de novo.");
         }},
        // It reads the greeting, the answer and the first control notice, and
        // dies: the notices after it go to a process that is gone. Dying
        // sooner would race the sharing's own start, which then ends with the
        // session ("Não há atendimento de suporte em andamento.").
        {"morre depois da oferta", oferta + "\nread -r ola\nread -r resposta\nread -r aviso",
         [](Loja& l, const std::string& id) {
             l.ok("suporte_compartilhar");
             l.nuvem.controlar("suporte/responder", {{"id", id}, {"sdp", "v=0\r\n" + std::string(60, 'r')}});
             l.ok("suporte_estado");
             for (int i = 0; i < 20; ++i) l.pedir("suporte_avisar_controle", {{"concedido", i % 2 == 0}});
         }},
        // Never reads again: the control notices pile up in front of it.
        {"para de ler", oferta + "\nexec tail -f /dev/null",
         [](Loja& l, const std::string&) {
             l.ok("suporte_compartilhar");
             const std::string aviso = json{{"comando", "suporte_avisar_controle"}, {"args", {{"concedido", true}}}}.dump();
             // In batches, so that the host's answers never fill its output.
             for (int lote = 0; lote < 20; ++lote) {
                 for (int i = 0; i < 1000; ++i) l.host->escrever_linha(aviso);
                 for (int i = 0; i < 1000; ++i) ASSERT_EQ(l.host->ler_linha(), R"({"ok":null})") << lote;
             }
         }},
        {"linha sem fim", oferta + "\nexec cat /dev/zero",
         [](Loja& l, const std::string&) { l.pedir("suporte_compartilhar"); }},
    };
    int vendas = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        substituto(c.corpo);
        const auto id = aceitar();
        c.depois(*this, id);
        encerrada(id, c.nome);
        vender("venda-depois-" + std::to_string(++vendas));
    }
    host->fechar_entrada();
    EXPECT_EQ(host->esperar(), 0);
}

// A stand-in that tells it is alive every 200 ms, presses Shift for the
// attendant once control is granted, and stops itself: past five of its
// silences the host kills it, ends the session as a lost connection does and
// lets go of Shift.
TEST_F(Loja, CompartilhadorCongeladoEncerraOAtendimentoESoltaAsTeclas) {
    std::ofstream(programa / "congela.py") << R"(import json, os, select, signal
os.read(0, 65536)
def dizer(j):
    os.write(1, (json.dumps(j) + "\n").encode())
dizer({"e": "oferta", "sdp": "v=0\n" + "o" * 60, "vivo_ms": 200})
dizer({"e": "aberto"})
lido = b""
while True:
    pronto, _, _ = select.select([0], [], [], 0.1)
    dizer({"e": "vivo"})
    if pronto:
        bloco = os.read(0, 65536)
        if not bloco:
            break
        lido += bloco
        if b'concedido\\":true' in lido:
            dizer({"e": "mensagem", "texto": json.dumps({"t": "tecla", "a": "apertar", "code": "ShiftLeft"})})
            os.kill(os.getpid(), signal.SIGSTOP)
)";
    substituto("exec python3 \"$(dirname \"$0\")/congela.py\"");
    Display* d = XOpenDisplay(xvfb->tela.c_str());
    ASSERT_NE(d, nullptr);
    const auto shift = [&] {
        char mapa[32];
        XQueryKeymap(d, mapa);
        const KeyCode k = XKeysymToKeycode(d, XK_Shift_L);
        return (mapa[k / 8] & (1 << (k % 8))) != 0;
    };
    const auto id = aceitar();
    ok("suporte_compartilhar");
    nuvem.controlar("suporte/responder", {{"id", id}, {"sdp", "v=0\r\n" + std::string(60, 'r')}});
    EXPECT_EQ(ok("suporte_estado")["status"], "em_andamento");
    EXPECT_EQ(ok("suporte_controle", {{"concedido", true}})["controle"], true);
    ok("suporte_avisar_controle", {{"concedido", true}});
    EXPECT_TRUE(teste::aguardar(shift));
    encerrada(id, "congelado");
    EXPECT_TRUE(teste::aguardar([&] { return !shift(); }));
    XCloseDisplay(d);
    vender("venda-depois-do-congelado");
}

TEST_F(Loja, AoTerminarOProgramaOAtendimentoEncerraNaNuvemEParaOAtendente) {
    const std::pair<const char*, std::function<void(teste::Processo&)>> fins[] = {
        {"entrada fechada", [](teste::Processo& p) { p.fechar_entrada(); }},
        {"SIGTERM", [](teste::Processo& p) { ::kill(p.pid(), SIGTERM); }},
        {"SIGINT", [](teste::Processo& p) { ::kill(p.pid(), SIGINT); }},
    };
    for (const auto& [nome, terminar] : fins) {
        if (!host) iniciar_host();
        const auto id = em_andamento();
        EXPECT_TRUE(sessoes_guardadas()) << nome;
        terminar(*host);
        EXPECT_EQ(host->esperar(), 0) << nome;
        host.reset();
        // Before the host ended: the cloud was told, and so was the sharing, which then finished.
        EXPECT_EQ(status_na_nuvem(id), "encerrado") << nome;
        std::ifstream in(programa / "entrada");
        std::string linha, ultima;
        while (std::getline(in, linha)) ultima = linha;
        EXPECT_EQ(ultima, R"({"c":"encerrar","fim":true})") << nome;
        EXPECT_NE(::kill(pid_do_substituto(), 0), 0) << nome;
        EXPECT_FALSE(sessoes_guardadas()) << nome;
    }
}

// Killed in a session, the host tells the cloud nothing; its next start
// does, or the one after when the cloud could not be reached.
TEST_F(Loja, OProgramaMortoNoAtendimentoOEncerraNaNuvemAoIniciarDeNovo) {
    const auto id = em_andamento();
    ::kill(host->pid(), SIGKILL);
    host->esperar();
    host.reset();
    EXPECT_EQ(status_na_nuvem(id), "em_andamento");

    const auto encerrar = [&] {
        int n = 0;
        for (const auto& p : nuvem.pedidos()) {
            if (p.value("caminho", "") != "/functions/v1/suporte-cliente" || !p["corpo"].is_string()) continue;
            n += json::parse(p["corpo"].get<std::string>(), nullptr, false).value("acao", "") == "encerrar";
        }
        return n;
    };
    nuvem.falha("/functions/v1/suporte-cliente", {{"status", 503}});
    iniciar_host();
    EXPECT_TRUE(teste::aguardar([&] { return encerrar() == 1; }));
    host->fechar_entrada();
    EXPECT_EQ(host->esperar(), 0);
    EXPECT_EQ(status_na_nuvem(id), "em_andamento");
    EXPECT_TRUE(sessoes_guardadas());

    iniciar_host();
    EXPECT_TRUE(teste::aguardar([&] { return status_na_nuvem(id) == "encerrado"; }));
    EXPECT_TRUE(teste::aguardar([&] { return !sessoes_guardadas(); }));
    EXPECT_EQ(ok("suporte_situacao")["fase"], "livre");
    host->fechar_entrada();
    EXPECT_EQ(host->esperar(), 0);
}

}  // namespace
