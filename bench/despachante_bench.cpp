#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <future>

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
