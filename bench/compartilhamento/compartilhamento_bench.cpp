// The screen sharing as a shop PC runs it: a 1366 × 768 desktop whose
// picture keeps moving, shared by balcora-compartilhador to a real attendant
// (python3-aiortc) for ten seconds. Reported: the sharing process's CPU as a
// fraction of one core and its peak memory, the frames per second the
// attendant decoded, the time from the start to the offer (what the core
// waits for after the acceptance) and from the answer to the first decoded
// frame. Runs inside a private network namespace with a veth pair (the peers
// leave loopback out of their candidates).
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "apoio/namespace_privado.hpp"
#include "apoio/processo.hpp"
#include "apoio/xvfb.hpp"
#include "plataforma/suporte/processo_linhas.hpp"

namespace {

using nlohmann::json;
using Relogio = std::chrono::steady_clock;

constexpr const char* PYTHON = "/usr/bin/python3";

double ms_desde(Relogio::time_point t) {
    return std::chrono::duration<double, std::milli>(Relogio::now() - t).count();
}

// Lines of a process, waited for with a limit.
class Fila {
public:
    void por(std::string linha) {
        std::scoped_lock lk(m_);
        linhas_.push_back(json::parse(linha, nullptr, false));
        cv_.notify_all();
    }
    json tirar(const std::string& e) {
        std::unique_lock lk(m_);
        json achada;
        cv_.wait_for(lk, std::chrono::seconds(30), [&] {
            for (auto it = linhas_.begin(); it != linhas_.end(); ++it)
                if (it->is_object() && it->value("e", "") == e) {
                    achada = *it;
                    linhas_.erase(it);
                    return true;
                }
            return false;
        });
        return achada;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<json> linhas_;
};

// Clock ticks of user and system time of a process.
double tempo_de_cpu(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string campo;
    double total = 0;
    for (int i = 1; f >> campo && i <= 15; ++i)
        if (i == 14 || i == 15) total += std::stod(campo);
    return total / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double memoria_maxima_mb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string linha; std::getline(f, linha);)
        if (linha.starts_with("VmHWM:")) return std::stod(linha.substr(6)) / 1024.0;
    return 0;
}

// The sharing program's process id: the only child of ours with its name.
pid_t pid_do_compartilhador() {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream f(e.path() / "stat");
        std::string pid, nome, estado;
        pid_t pai = 0;
        if (f >> pid >> nome >> estado >> pai && pai == ::getpid() && nome.starts_with("(balcora-compar"))
            return std::stoi(pid);
    }
    return -1;
}

void BM_CompartilharTelaEmMovimento(benchmark::State& state) {
    const auto programa = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "balcora-compartilhador";
    for (auto _ : state) {
        // The desktop moves: a square crosses the screen at 30 steps a second.
        std::atomic<bool> parar = false;
        std::thread animacao([&] {
            Display* d = XOpenDisplay(nullptr);
            if (!d) return;
            GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
            for (int i = 0; !parar; ++i) {
                XSetForeground(d, gc, 0x203040);
                XFillRectangle(d, DefaultRootWindow(d), gc, 0, 0, 1366, 768);
                XSetForeground(d, gc, 0xF0C020 + (i % 64));
                XFillRectangle(d, DefaultRootWindow(d), gc, (i * 12) % 1166, (i * 7) % 568, 200, 200);
                XSync(d, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
            XFreeGC(d, gc);
            XCloseDisplay(d);
        });
        Fila compartilhador, atendente_linhas;
        const auto inicio = Relogio::now();
        auto processo = balcora::plataforma::ProcessoLinhas::iniciar(
            programa.string(), [&](std::optional<std::string> l) {
                if (l) compartilhador.por(*l);
            });
        processo->escrever(R"({"x":0,"y":0,"largura":1366,"altura":768,"stun":null,"turn":[]})");
        const json oferta = compartilhador.tirar("oferta");
        const double ms_oferta = ms_desde(inicio);
        balcora::teste::Processo atendente(
            PYTHON, {std::string(BALCORA_TESTES) + "/apoio/atendente/atendente.py", "--direto"}, {});
        std::thread leitor([&] {
            while (auto l = atendente.ler_linha()) atendente_linhas.por(*l);
        });
        atendente.escrever_linha(json{{"oferta", oferta.value("sdp", "")}}.dump());
        const json resposta = atendente_linhas.tirar("resposta");
        processo->escrever(json{{"c", "resposta"}, {"sdp", resposta.value("sdp", "")}}.dump());
        const json quadro = atendente_linhas.tirar("quadro");
        // Ten seconds of sharing, measured after the first frame.
        const pid_t pid = pid_do_compartilhador();
        atendente.escrever_linha(R"({"c":"contar"})");
        const json antes = atendente_linhas.tirar("contagem");
        const double cpu_antes = tempo_de_cpu(pid);
        const auto t0 = Relogio::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double segundos = ms_desde(t0) / 1000.0;
        const double cpu = (tempo_de_cpu(pid) - cpu_antes) / segundos;
        atendente.escrever_linha(R"({"c":"contar"})");
        const json depois = atendente_linhas.tirar("contagem");
        const double memoria = memoria_maxima_mb(pid);
        parar = true;
        animacao.join();
        processo.reset();
        atendente.escrever_linha(R"({"c":"sair"})");
        atendente.fechar_entrada();
        atendente.esperar();
        leitor.join();
        const double quadros = depois.value("quadros", 0) - antes.value("quadros", 0);
        const double fps = quadros / (depois.value("segundos", 0.0) - antes.value("segundos", 0.0));
        state.SetIterationTime(segundos);
        state.counters["cpu_nucleos"] = cpu;
        state.counters["memoria_MB"] = memoria;
        state.counters["quadros_por_s"] = fps;
        state.counters["inicio_ate_oferta_ms"] = ms_oferta;
        state.counters["resposta_ate_1o_quadro_ms"] = quadro.value("ms", 0.0);
    }
}
BENCHMARK(BM_CompartilharTelaEmMovimento)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

balcora::teste::Xvfb xvfb;

}  // namespace

int main(int argc, char** argv) {
    if (int r = balcora::teste::entrar_no_namespace(argc, argv, {"-n"}, {balcora::teste::UNSHARE, balcora::teste::IP, PYTHON},
                                                     "util-linux, iproute2, python3-aiortc");
        r >= 0)
        return r;
    if (!balcora::teste::montar_par_veth()) return 1;
    auto x = balcora::teste::iniciar_xvfb({"-noreset"}, "1366x768x24");
    if (!x) return 1;
    xvfb = *x;
    setenv("DISPLAY", xvfb.tela.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    balcora::teste::parar_xvfb(xvfb);
    return 0;
}
