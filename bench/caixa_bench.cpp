#include <benchmark/benchmark.h>

#include <string>

#include <future>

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
