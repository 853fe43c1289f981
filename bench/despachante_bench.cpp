#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "../tests/apoio/processo.hpp"
#include "app/despachante.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "dados/banco.hpp"
#include "plataforma/abrir_externo.hpp"

using namespace balcora;

namespace {

std::string pasta_do_programa() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace

// info_app round trips through balcora-cmd: one request line written, one
// answer line read, the whole road of a call through the headless host.
static void BM_InfoAppPeloBalcoraCmd(benchmark::State& state) {
    teste::Processo p(pasta_do_programa() + "/balcora-cmd", {"--demo"}, {});
    if (!p.iniciou() || p.pedir(R"({"comando":"info_app"})").empty()) {
        state.SkipWithError("balcora-cmd não iniciou");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(p.pedir(R"({"id":1,"comando":"info_app"})"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoAppPeloBalcoraCmd);

namespace {

struct Montagem {
    app::Runtime runtime{2, 1};
    app::JanelasSemTela janelas;
    plataforma::AbridorXdg abridor;
    std::shared_ptr<app::Estado> estado = std::make_shared<app::Estado>(runtime.executor());
    std::unique_ptr<app::Despachante> d;
    Montagem() {
        estado->banco = std::move(*dados::abrir_memoria_sem_dados());
        d = std::make_unique<app::Despachante>(estado, app::Aplicacao{janelas, abridor, runtime},
                                               app::comandos_do_programa());
    }
};

}  // namespace

// The dispatcher alone: window check, name match, argument reading and the
// answer's serialisation, for a quick command and for one run as a task.
static void BM_DespachanteInfoApp(benchmark::State& state) {
    Montagem m;
    for (auto _ : state) {
        std::string saida;
        m.d->chamar(app::Pedido{.comando = "info_app"}, [&](app::Resposta r) { saida = app::Despachante::serializar(r); });
        benchmark::DoNotOptimize(saida);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DespachanteInfoApp);

static void BM_DespachanteTarefaObterLoja(benchmark::State& state) {
    Montagem m;
    for (auto _ : state) {
        std::promise<std::string> pronto;
        m.d->chamar(app::Pedido{.comando = "obter_loja"},
                    [&](app::Resposta r) { pronto.set_value(app::Despachante::serializar(r)); });
        benchmark::DoNotOptimize(pronto.get_future().get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DespachanteTarefaObterLoja);

namespace {

// Ten thousand requests written as fast as the program takes them while the
// answers are read: the headless host's throughput, against the same road
// through a C line echo (the floor; aim: within 2× of it).
void dez_mil_em_fila(benchmark::State& state, const std::string& programa, std::vector<std::string> argumentos) {
    teste::Processo p(programa, argumentos, {});
    if (!p.iniciou() || p.pedir(R"({"comando":"info_app"})").empty()) {
        state.SkipWithError("o programa não iniciou");
        return;
    }
    constexpr int N = 10000;
    for (auto _ : state) {
        std::thread escritor([&] {
            std::string bloco;
            for (int i = 0; i < N; ++i) bloco += R"({"id":)" + std::to_string(i) + R"(,"comando":"info_app"})" "\n";
            p.escrever_linha(bloco.substr(0, bloco.size() - 1));
        });
        int lidas = 0;
        while (lidas < N && p.ler_linha()) ++lidas;
        escritor.join();
        if (lidas != N) state.SkipWithError("faltaram respostas");
    }
    state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

static void BM_DezMilPedidosEmFilaBalcoraCmd(benchmark::State& state) {
    dez_mil_em_fila(state, pasta_do_programa() + "/balcora-cmd", {"--demo"});
}
BENCHMARK(BM_DezMilPedidosEmFilaBalcoraCmd)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DezMilPedidosEmFilaPisoEcoC(benchmark::State& state) {
    dez_mil_em_fila(state, pasta_do_programa() + "/balcora_eco", {});
}
BENCHMARK(BM_DezMilPedidosEmFilaPisoEcoC)->Unit(benchmark::kMillisecond)->UseRealTime();
