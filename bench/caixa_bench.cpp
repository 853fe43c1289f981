#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <array>
#include <fstream>
#include <optional>
#include <thread>

#include <sched.h>
#include <unistd.h>

#include "../tests/apoio/pasta_temporaria.hpp"
#include "../tests/apoio/processo.hpp"

#include "app/despachante.hpp"
#include "app/fiscal/registros_fiscais.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "dados/banco.hpp"
#include "plataforma/abrir_externo.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/turnos.hpp"
#include "dominio/fiscal.hpp"
#include "dominio/venda.hpp"
#include "lado_a_lado.hpp"

using namespace balcora;

namespace {

constexpr int PRODUTOS = 30'000;
constexpr int VARIACOES_POR_PRODUTO = 10;  // 300,000 variations

// A catalogue of 300,000 variations with codes "C0000000"… and stock rows kept by the triggers.
std::string carga_do_catalogo() {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(PRODUTOS) +
           ") "
           "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) "
           "SELECT i, 'Produto ' || i, 1 + i % 12, 1000 + i, 500 FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(PRODUTOS * VARIACOES_POR_PRODUTO - 1) +
           ") "
           "INSERT INTO variacoes (produto_id, tamanho, cor, codigo) "
           "SELECT 1 + i / 10, 'T' || (i % 10), '', printf('C%07d', i) FROM n;";
}

dados::Banco povoar() { return bench::em_memoria("BEGIN;" + carga_do_catalogo() + "COMMIT;"); }

dados::Banco& catalogo_grande() {
    static dados::Banco banco = povoar();
    return banco;
}

// The NFC-e switched on, for a shop in São Paulo on the Simples Nacional,
// every product with its NCM and one tax profile: each scan then makes the
// piece's fiscal check all the way through, and finds nothing missing.
std::string carga_da_nfce() {
    const dominio::Emitente emitente{
        .cnpj = "11.222.333/0001-81",
        .inscricao_estadual = "110042490114",
        .razao_social = "Arvoredo Variedades Ltda",
        .nome_fantasia = "Arvoredo",
        .endereco = {"Rua das Flores", "100", "Centro", "3550308", "São Paulo", "SP", "01001000"},
        .crt = dominio::Crt::simples_nacional,
        .csc_id = 1,
        .ambiente = dominio::Ambiente::homologacao};
    const dominio::PerfilTributario perfil{
        .nome = "Simples", .cfop = "5102", .icms = dominio::IcmsCsosn{102}, .pis_cofins = dominio::PisCofinsOutras{}};
    // Neither record holds a quote.
    return "INSERT INTO perfis_tributarios (id, nome, dados) VALUES (1, 'Simples', '" +
           app::escrever_perfil_tributario(perfil).value() +
           "');"
           "INSERT INTO config_fiscal (id, emitente, nfce_ativa, atualizado_por) VALUES (1, '" +
           app::escrever_emitente(emitente).value() +
           "', 1, 'dona');"
           "UPDATE produtos SET ncm = '61091000', perfil_tributario_id = 1;";
}

// The same catalogue as balcora-cmd finds it, its owner created, generated
// once and kept under the build folder; with `nfce`, the NFC-e on as well.
std::optional<std::filesystem::path> catalogo_grande_em_disco(bool nfce) {
    if (nfce) return bench::loja_do_programa("caixa-300000-variacoes-nfce-v1", carga_do_catalogo() + carga_da_nfce());
    return bench::loja_do_programa("caixa-300000-variacoes-v1", carga_do_catalogo());
}

std::string codigo_do_meio() { return " C0150000 "; }

}  // namespace

// What caixa_ler does below its guard: the code checked and the scan's read
// (the item, today's date and the wholesale price, the pieces out, the day's
// promotions).
static void BM_CaixaLerPorCodigo(benchmark::State& state) {
    auto& pool = *catalogo_grande().pool;
    const std::string digitado = codigo_do_meio();
    for (auto _ : state) {
        auto codigo = dominio::codigo_de_leitura(digitado);
        auto c = pool.emprestar();
        auto lida = dados::caixa::leitura_por_codigo(**c, *codigo);
        if (!lida || !*lida) {
            state.SkipWithError("leitura falhou");
            break;
        }
        auto item = dados::caixa::montar_item_da_variacao((*lida)->linha);
        item.promocoes = std::move((*lida)->promocoes);
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_CaixaLerPorCodigo);

namespace {

// The pieces-out view as it was before it started from the open loans.
constexpr const char* VISAO_FORA_ANTIGA = R"(DROP VIEW estoque_fora;
CREATE VIEW estoque_fora AS
SELECT variacao_id, sum(em_condicional) + sum(reservado) AS quantidade,
       sum(em_condicional) AS em_condicional, sum(reservado) AS reservado
FROM (
    SELECT ci.variacao_id, ci.quantidade - ci.devolvida AS em_condicional, 0 AS reservado
    FROM condicional_itens ci JOIN condicionais c ON c.id = ci.condicional_id
    WHERE c.fechado_em IS NULL
    UNION ALL
    SELECT oi.variacao_id, 0, oi.quantidade FROM orcamento_itens oi JOIN orcamentos o ON o.id = oi.orcamento_id
    WHERE o.situacao = 'aberto' AND o.reservar = 1 AND o.validade >= date('now', 'localtime')
)
GROUP BY variacao_id
HAVING sum(em_condicional) + sum(reservado) > 0;)";

// A small catalogue (1,000 variations) whose shop has lent `emprestados`
// pieces over the years on loans now closed, and has one loan open.
dados::Banco com_historico_de_condicionais(int emprestados, bool visao_antiga) {
    const std::string n = std::to_string(emprestados);
    return bench::em_memoria(
        "BEGIN;"
        "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Cliente', '52998224725');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) SELECT i, 'Produto ' || i, 1, 1000, 500 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO variacoes (produto_id, tamanho, cor, codigo) SELECT 1 + i / 10, 'T' || (i % 10), '', "
        "printf('C%07d', i) FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= " + n + ") "
        "INSERT INTO condicionais (id, cliente_id, prazo, usuario) SELECT i, 1, '2026-01-20', 'x' FROM n;"
        "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) "
        "SELECT id, 1 + id % 1000, 1, 1000 FROM condicionais;"
        "UPDATE condicionais SET fechado_em = 'x', fechado_por = 'x' WHERE id <= " + n + ";" +
        (visao_antiga ? VISAO_FORA_ANTIGA : "") + "COMMIT;");
}

}  // namespace

// The scan's read on a shop with a long consignment history, beside the same
// read through the pieces-out view as it was: args are the pieces lent on
// loans now closed, and 1 for the old view.
static void BM_CaixaLerComCondicionaisFechados(benchmark::State& state) {
    auto banco = com_historico_de_condicionais(static_cast<int>(state.range(0)), state.range(1) == 1);
    auto c = banco.pool->emprestar().value();
    for (auto _ : state) {
        auto lida = dados::caixa::leitura_por_codigo(*c, "C0000500");
        if (!lida || !*lida) state.SkipWithError("leitura falhou");
        benchmark::DoNotOptimize(lida);
    }
}
BENCHMARK(BM_CaixaLerComCondicionaisFechados)
    ->ArgNames({"emprestados", "visao_antiga"})
    ->ArgsProduct({{0, 10'000, 50'000}, {0, 1}});

// The day's promotions of a product on a shop with `antigas` promotions that
// ended years ago, beside the same read as it was (ordered by the key, which
// walked every promotion ever made): args are the ended ones, and 1 for the old read.
static void BM_PromocoesDoDiaComAntigas(benchmark::State& state) {
    const std::string antigas = std::to_string(state.range(0));
    auto banco = bench::em_memoria(
        "INSERT INTO produtos (id, descricao, categoria_id, preco) VALUES (1, 'Vestido', 1, 10000);"
        "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) VALUES "
        "('Hoje', 'percentual', 1000, 1, date('now', 'localtime'), date('now', 'localtime'), 'x');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + antigas + ") "
        "INSERT INTO promocoes (nome, tipo, percentual, categoria_id, inicio, fim, criada_por) "
        "SELECT 'Antiga ' || i, 'percentual', 1000, 1, '2020-01-01', '2020-01-31', 'x' FROM n "
        "WHERE " + antigas + " > 0;");
    auto c = banco.pool->emprestar().value();
    const auto hoje = dados::caixa::ler_data_de_hoje(*c).value();
    const bool antiga = state.range(1) == 1;
    for (auto _ : state) {
        if (antiga) {
            auto st = c->preparar(
                "SELECT nome, tipo, percentual, leve, pague FROM promocoes WHERE ativa = 1 AND inicio <= ?2 "
                "AND fim >= ?2 AND (produto_id = ?1 OR categoria_id = (SELECT categoria_id FROM produtos "
                "WHERE id = ?1)) ORDER BY id");
            st->com(std::int64_t{1}, dominio::escrever_data(hoje));
            while (st->passo().value_or(false)) benchmark::DoNotOptimize(st->texto(0));
        } else {
            benchmark::DoNotOptimize(dados::caixa::promocoes_vigentes(*c, 1, hoje));
        }
    }
}
BENCHMARK(BM_PromocoesDoDiaComAntigas)->ArgNames({"antigas", "leitura_antiga"})->ArgsProduct({{0, 1000}, {0, 1}});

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

// Where the three processes run. Left to the scheduler, a child that
// shares the bench's core answers without waking an idle one, and which child
// ends up there changes from run to run: the ratio then swings between about
// 1.1 and 2.5 on the same build. Pinned, both sides cross the same way.
enum class Lugar : int { livre = 0, um_nucleo = 1, nucleos_proprios = 2 };

// Pins a process and every thread it already has (threads it starts later inherit).
bool fixar(pid_t pid, int nucleo) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(nucleo, &cpus);
    bool ok = true;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        ok = ::sched_setaffinity(std::stoi(t.path().filename().string()), sizeof cpus, &cpus) == 0 && ok;
    return ok && !ec;
}

// Time on a core of a process so far, all its threads together, in microseconds (kernel's schedstat).
double no_nucleo_us(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(t.path() / "schedstat");
        double executando = 0;
        if (f >> executando) ns += executando;
    }
    return ns / 1000.0;
}

// The bench's own cores, given back to all its threads at the end of the scope.
class AfinidadeDoBench {
public:
    AfinidadeDoBench() { ok_ = ::sched_getaffinity(0, sizeof antes_, &antes_) == 0; }
    ~AfinidadeDoBench() {
        std::error_code ec;
        if (ok_)
            for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec))
                ::sched_setaffinity(std::stoi(t.path().filename().string()), sizeof antes_, &antes_);
    }
    AfinidadeDoBench(const AfinidadeDoBench&) = delete;
    AfinidadeDoBench& operator=(const AfinidadeDoBench&) = delete;

private:
    cpu_set_t antes_{};
    bool ok_ = false;
};

// Three cores this process may run on, the first for the bench itself; none when there are fewer.
std::optional<std::array<int, 3>> tres_nucleos() {
    cpu_set_t cpus;
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return std::nullopt;
    std::vector<int> livres;
    for (int i = 0; i < CPU_SETSIZE && livres.size() < 3; ++i)
        if (CPU_ISSET(i, &cpus)) livres.push_back(i);
    if (livres.size() < 3) return std::nullopt;
    return std::array<int, 3>{livres[0], livres[1], livres[2]};
}

// Times `a` and `b` answering `pedido` in turn, one request each per
// iteration, in the given placement, with `pausa` of rest before each request
// (none: back to back). Counters: <nome_a>_us and piso_us (the medians: the
// machine is shared, and a round trip now and then waits for a core, so the
// middle of each series is what a request costs), razao, and the time each
// answer costs its process on a core, whatever the placement
// (nucleo_<nome_a>_us, nucleo_piso_us, razao_nucleo).
void lado_a_lado_em_processos(benchmark::State& state, teste::Processo& a, teste::Processo& b,
                              const std::string& pedido, Lugar lugar, const std::string& nome_a,
                              std::chrono::milliseconds pausa = {}) {
    using Relogio = std::chrono::steady_clock;
    if (lugar != Lugar::livre) {
        const auto nucleos = tres_nucleos();
        if (!nucleos) return state.SkipWithError("menos de três núcleos disponíveis");
        const auto& n = *nucleos;
        const bool proprio = lugar == Lugar::nucleos_proprios;
        if (!fixar(::getpid(), n[0]) || !fixar(a.pid(), proprio ? n[1] : n[0]) || !fixar(b.pid(), proprio ? n[2] : n[0]))
            return state.SkipWithError("não foi possível fixar os processos nos núcleos");
    }
    // Both sides start from rest. Each one's first requests go where it last
    // ran if that core is still awake, and a side that starts beside the bench
    // tends to stay there. Without the rest, `a` may have just worked on
    // another core (the program checks the cashier's password on a worker, for
    // tens of milliseconds) while `b` has sat idle since it started, and
    // leftovers like that decided which side shared the bench's core.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> em_a, em_b;
    const double cpu_a0 = no_nucleo_us(a.pid()), cpu_b0 = no_nucleo_us(b.pid());
    for (auto _ : state) {
        if (pausa.count()) std::this_thread::sleep_for(pausa);
        const auto t0 = Relogio::now();
        benchmark::DoNotOptimize(a.pedir(pedido));
        const auto t1 = Relogio::now();
        if (pausa.count()) std::this_thread::sleep_for(pausa);
        const auto t2 = Relogio::now();
        benchmark::DoNotOptimize(b.pedir(pedido));
        const auto t3 = Relogio::now();
        em_a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        em_b.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
        state.SetIterationTime(em_a.back() / 1e6);
    }
    const double voltas = static_cast<double>(em_a.size());
    const double cpu_a = (no_nucleo_us(a.pid()) - cpu_a0) / voltas;
    const double cpu_b = (no_nucleo_us(b.pid()) - cpu_b0) / voltas;
    const double us_a = mediana(em_a), us_b = mediana(em_b);
    state.counters[nome_a + "_us"] = us_a;
    state.counters["piso_us"] = us_b;
    state.counters["razao"] = us_a / us_b;
    state.counters["nucleo_" + nome_a + "_us"] = cpu_a;
    state.counters["nucleo_piso_us"] = cpu_b;
    state.counters["razao_nucleo"] = cpu_a / cpu_b;
}

const std::string PEDIDO_DO_CAIXA = R"({"id":7,"comando":"caixa_ler","args":{"codigo":"C0150000"}})";
// The piece found, and nothing missing for its note.
constexpr std::string_view RESPOSTA_SEM_PENDENCIA = R"("pendencia_fiscal":null}})";

// A copy of the 300,000-variation store on disk, for both sides of a run.
struct LojaDoCaixa {
    teste::PastaTemporaria pasta;
    bool copiada = false;
    explicit LojaDoCaixa(bool nfce = false) {
        const auto guardada = catalogo_grande_em_disco(nfce);
        std::error_code ec;
        if (guardada) std::filesystem::copy(*guardada, pasta.caminho(), std::filesystem::copy_options::recursive, ec);
        copiada = guardada && !ec;
    }
    std::string arquivo() const { return (pasta / "dados" / "loja.db").string(); }
};

// A barcode read at the till as the interface makes it, one request and its
// answer through balcora-cmd on a store file of 300,000 variations with the
// owner's session, beside the floor: a one-thread program answering the same
// request line on the same file with the three reads the lookup makes, on
// statements prepared once (bench/piso/caixa_ler.cpp). With `nfce` the store
// has the NFC-e on, and each scan makes the piece's fiscal check too. Each
// iteration times one of each; razao is the lookup over its floor.
void caixa_ler_ida_e_volta(benchmark::State& state, Lugar lugar, std::chrono::milliseconds pausa, bool nfce) {
    AfinidadeDoBench afinidade;
    LojaDoCaixa loja(nfce);
    if (!loja.copiada) return state.SkipWithError("carga da loja");
    auto cmd = bench::balcora_cmd(loja.pasta.caminho());
    teste::Processo piso(pasta_do_programa() + "/balcora_piso_caixa_ler", {loja.arquivo()}, {});
    if (!cmd.iniciou() || !piso.iniciou() ||
        cmd.pedir(R"({"comando":"gestao_entrar","args":{"login":"dona","senha":"segredo1"}})").find("\"ok\"") ==
            std::string::npos ||
        cmd.pedir(PEDIDO_DO_CAIXA).find(RESPOSTA_SEM_PENDENCIA) == std::string::npos ||
        piso.pedir(PEDIDO_DO_CAIXA).find(RESPOSTA_SEM_PENDENCIA) == std::string::npos) {
        state.SkipWithError("o programa ou o piso não respondeu");
        return;
    }
    lado_a_lado_em_processos(state, cmd, piso, PEDIDO_DO_CAIXA, lugar, "caixa_ler", pausa);
}

}  // namespace

// Scans back to back in three placements: left to the scheduler, all three on
// one core, and the bench, the program and the floor each on a core of its own;
// with the NFC-e off (nfce:0) and on (nfce:1).
static void BM_CaixaLerIdaEVoltaLadoALado(benchmark::State& state) {
    caixa_ler_ida_e_volta(state, static_cast<Lugar>(state.range(0)), {}, state.range(1) == 1);
}
BENCHMARK(BM_CaixaLerIdaEVoltaLadoALado)
    ->ArgNames({"lugar", "nfce"})
    ->ArgsProduct({{static_cast<int>(Lugar::livre), static_cast<int>(Lugar::um_nucleo),
                    static_cast<int>(Lugar::nucleos_proprios)},
                   {0, 1}})
    ->UseManualTime()
    ->MinTime(2.0);

// Scans as they come at the counter, seconds apart: each request, to either
// side, after 5 ms of rest, left to the scheduler. The cores the two sides
// ran on have gone to sleep, and an answer costs its process four to seven
// times the time on a core it costs back to back: little of what it needs is
// still in the caches, as at a cashier's next scan. What then separates the
// two sides is how much code and data an answer touches more than how many
// instructions it runs.
static void BM_CaixaLerEmRepouso(benchmark::State& state) {
    caixa_ler_ida_e_volta(state, Lugar::livre, std::chrono::milliseconds(5), state.range(0) == 1);
}
BENCHMARK(BM_CaixaLerEmRepouso)->ArgName("nfce")->Arg(0)->Arg(1)->UseManualTime()->Iterations(400);

// The yardstick measured against itself: the floor beside a copy of it that
// spins `atraso_us` more before each answer, in the same harness and the same
// placements (0: left to the scheduler, 1: all on one core). It shows what a
// known, fixed difference in cost becomes in each placement: on one core a
// few microseconds stay a few microseconds; left to the scheduler, the side
// that shares the bench's core answers without waking another, and the ratio
// swings well past the difference itself.
static void BM_PisoContraPisoMaisLento(benchmark::State& state) {
    AfinidadeDoBench afinidade;
    LojaDoCaixa loja;
    if (!loja.copiada) return state.SkipWithError("carga da loja");
    const std::string atraso = std::to_string(state.range(0));
    teste::Processo lento(pasta_do_programa() + "/balcora_piso_caixa_ler", {loja.arquivo()}, {{"PISO_ATRASO_US", atraso}});
    teste::Processo piso(pasta_do_programa() + "/balcora_piso_caixa_ler", {loja.arquivo()}, {});
    if (!lento.iniciou() || !piso.iniciou() || lento.pedir(PEDIDO_DO_CAIXA).find("\"ok\":{") == std::string::npos ||
        piso.pedir(PEDIDO_DO_CAIXA).find("\"ok\":{") == std::string::npos) {
        state.SkipWithError("o piso não respondeu");
        return;
    }
    lado_a_lado_em_processos(state, lento, piso, PEDIDO_DO_CAIXA, static_cast<Lugar>(state.range(1)), "piso_lento");
}
BENCHMARK(BM_PisoContraPisoMaisLento)
    ->ArgNames({"atraso_us", "lugar"})
    ->ArgsProduct({{0, 2, 5, 10}, {static_cast<int>(Lugar::livre), static_cast<int>(Lugar::um_nucleo)}})
    ->UseManualTime()
    ->MinTime(2.0);
