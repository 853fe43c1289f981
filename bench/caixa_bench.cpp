#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "../tests/apoio/pasta_temporaria.hpp"
#include "../tests/apoio/processo.hpp"

#include "app/despachante.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "dados/banco.hpp"
#include "plataforma/abrir_externo.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/turnos.hpp"
#include "dominio/venda.hpp"

using namespace balcora;

namespace {

constexpr int PRODUTOS = 30'000;
constexpr int VARIACOES_POR_PRODUTO = 10;  // 300,000 variations

// A catalogue of 300,000 variations with codes "C0000000"… and stock rows kept by the triggers.
dados::Banco povoar() {
        auto b = dados::abrir_memoria_sem_dados().value();
        auto c = b.pool->emprestar().value();
        auto r = c->executar_script(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(PRODUTOS) + ") "
            "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) "
            "SELECT i, 'Produto ' || i, 1 + i % 12, 1000 + i, 500 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(PRODUTOS * VARIACOES_POR_PRODUTO - 1) + ") "
            "INSERT INTO variacoes (produto_id, tamanho, cor, codigo) "
            "SELECT 1 + i / 10, 'T' || (i % 10), '', printf('C%07d', i) FROM n;"
            "COMMIT;");
        if (!r) std::abort();
        return b;
}

dados::Banco& catalogo_grande() {
    static dados::Banco banco = povoar();
    return banco;
}

std::string codigo_do_meio() { return " C0150000 "; }

}  // namespace

// What caixa_ler does below its guard: the code checked, the by-code item
// query, today's date, and the pieces out, promotions and wholesale price.
static void BM_CaixaLerPorCodigo(benchmark::State& state) {
    auto& pool = *catalogo_grande().pool;
    const std::string digitado = codigo_do_meio();
    for (auto _ : state) {
        auto codigo = dominio::codigo_de_leitura(digitado);
        auto c = pool.emprestar();
        auto linha = dados::caixa::variacao_por_codigo(**c, *codigo);
        auto hoje = dados::caixa::ler_data_de_hoje(**c);
        auto item = dados::caixa::montar_item_da_variacao(**linha);
        auto extras = dados::caixa::dados_extras_do_item(item, **c, *hoje);
        if (!extras) state.SkipWithError("leitura falhou");
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_CaixaLerPorCodigo);

// The bare indexed SELECT of the same code, prepared and run on each call.
static void BM_SelectPuroPorCodigo(benchmark::State& state) {
    auto& pool = *catalogo_grande().pool;
    for (auto _ : state) {
        auto c = pool.emprestar();
        auto st = (*c)->preparar("SELECT id FROM variacoes WHERE codigo = ?1");
        st->com(std::string_view("C0150000"));
        benchmark::DoNotOptimize(st->passo());
        benchmark::DoNotOptimize(st->inteiro(0));
    }
}
BENCHMARK(BM_SelectPuroPorCodigo);

// The whole command through the dispatcher: argument reading, the read
// guard with a staff session, the lookup on a task of the runtime, and the
// answer written as JSON.
static void BM_CaixaLerComando(benchmark::State& state) {
    app::Runtime runtime{2, 1};
    app::JanelasSemTela janelas;
    plataforma::AbridorXdg abridor;
    auto estado = std::make_shared<app::Estado>(runtime.executor());
    estado->banco = povoar();
    estado->computador = "CAIXA 1";
    app::SessaoEquipe s;
    s.login = "ana";
    s.permissoes = {app::Permissao::vender};
    (void)estado->sessao_equipe.trocar(s);
    app::Despachante d(estado, app::Aplicacao{janelas, abridor, runtime}, app::comandos_do_programa());
    const app::Json args{{"codigo", codigo_do_meio()}};
    for (auto _ : state) {
        std::promise<std::string> pronto;
        d.chamar(app::Pedido{.comando = "caixa_ler", .args = args},
                 [&](app::Resposta r) { pronto.set_value(app::Despachante::serializar(r)); });
        auto saida = pronto.get_future().get();
        if (saida == "null" || saida.front() == '"') state.SkipWithError(saida.c_str());
        benchmark::DoNotOptimize(saida);
    }
}
BENCHMARK(BM_CaixaLerComando);

namespace {

std::string pasta_do_programa() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// A barcode read at the till as the interface makes it, one request and its
// answer through balcora-cmd on the demonstration store with a cashier's
// session, beside the floor: a one-thread program answering the same request
// line with the same five reads on the same store (bench/piso/caixa_ler.cpp).
// Each iteration times one of each; razao is the lookup over its floor.
static void BM_CaixaLerIdaEVoltaLadoALado(benchmark::State& state) {
    using Relogio = std::chrono::steady_clock;
    teste::PastaTemporaria pasta;
    teste::Processo cmd(pasta_do_programa() + "/balcora-cmd", {"--demo"},
                        {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()}, {"COMPUTERNAME", "CAIXA1"}});
    teste::Processo piso(pasta_do_programa() + "/balcora_piso_caixa_ler", {}, {});
    const std::string pedido = R"({"id":7,"comando":"caixa_ler","args":{"codigo":"7891000100110"}})";
    if (!cmd.iniciou() || !piso.iniciou() ||
        cmd.pedir(R"({"comando":"gestao_entrar","args":{"login":"bruno","senha":"1111"}})").find("\"ok\"") ==
            std::string::npos ||
        cmd.pedir(pedido).find("\"ok\":{") == std::string::npos || piso.pedir(pedido).find("\"ok\":{") == std::string::npos) {
        state.SkipWithError("o programa ou o piso não respondeu");
        return;
    }
    // Medians: the machine is shared, and a round trip now and then waits
    // for a core; the middle of each series is what a scan costs.
    std::vector<double> no_cmd, no_piso;
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        benchmark::DoNotOptimize(cmd.pedir(pedido));
        const auto t1 = Relogio::now();
        benchmark::DoNotOptimize(piso.pedir(pedido));
        const auto t2 = Relogio::now();
        no_cmd.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        no_piso.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(no_cmd.back() / 1e6);
    }
    const double us_cmd = mediana(no_cmd), us_piso = mediana(no_piso);
    state.counters["caixa_ler_us"] = us_cmd;
    state.counters["piso_us"] = us_piso;
    state.counters["razao"] = us_cmd / us_piso;
}
BENCHMARK(BM_CaixaLerIdaEVoltaLadoALado)->UseManualTime()->MinTime(2.0);
