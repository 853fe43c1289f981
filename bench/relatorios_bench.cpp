// The reports on a year of a big store: 100,000 products with 300,000
// variations, 100,000 sales (300,000 lines, four payment forms, one sale in
// a hundred cancelled, one in two hundred exchanged, one line in ten without
// cost) over 2025. The period report for the whole year and for one month,
// each timed beside the report's first statements (the reference kept with
// the tests) run bare through the SQLite C interface (prepared once, stepped
// to the end, no column read): "razao" is the report / those statements;
// "meta" and "meta_ms" are the ratio and the time aimed at. The year's is
// also given with the bench and the report's threads on one core, where the
// ratio is the work done rather than how the machine shared it out. The
// month's report is also timed on a shop with ten years of the same sales
// before it (1,000,000), beside the one-year shop. The memory that ten year
// reports leave in balcora-cmd is read from the kernel. The day's dashboard is
// timed beside its own statements run bare: the ratio is what the program
// adds on top of SQLite. The generated stores are kept under the build folder.
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "dados/banco.hpp"
#include "lado_a_lado.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dados/relogio_banco.hpp"
#include "../tests/apoio/pasta_temporaria.hpp"
#include "../tests/apoio/processo.hpp"
#include "../tests/apoio/relatorio_de_referencia.hpp"

using namespace balcora;
using namespace balcora::dados;
namespace rel = balcora::dados::relatorios;

namespace {

// The store with `vendas` sales, one every 315 s up to the last days of
// 2025 (100,000 start on 2025-01-01; more start years before), so any month
// of 2025 holds the same sales whatever the history.
std::string carga(int vendas) {
    const std::string n = std::to_string(vendas), linhas = std::to_string(3 * vendas - 1),
                      antes = std::to_string(vendas - 100000);
    return R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO produtos (id, descricao, categoria_id, preco, custo, ativo)
SELECT i, printf('Produto %d', i), 1 + i % 12, 1000 + i % 20000, 400 + i % 9000, CASE WHEN i % 50 = 0 THEN 0 ELSE 1 END FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999)
INSERT INTO variacoes (id, produto_id, tamanho, codigo, estoque_minimo)
SELECT i + 1, 1 + i / 3, CASE i % 3 WHEN 0 THEN 'P' WHEN 1 THEN 'M' ELSE 'G' END, printf('2%011d', i + 1), i % 4 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)
INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) SELECT i, 'inicial', i % 9, 'carga' FROM n WHERE i % 9 <> 0;
INSERT INTO vendedores (id, codigo, nome, comissao) VALUES (1, 1, 'Ana', 500), (2, 2, 'Bruno', 300);
INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Cliente', '11111111111');
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 'carga', 0);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" + n + R"()
INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, subtotal, desconto, total, troco, comissao_taxa, comissao, criada_em)
SELECT i, printf('venda-%08d', i), 1, 'carga', CASE WHEN i % 3 = 0 THEN NULL ELSE 1 + i % 2 END,
       30000, (i % 5) * 100, 30000 - (i % 5) * 100, CASE WHEN i % 4 = 0 THEN 500 ELSE 0 END, 500, 1500,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01T11:00:00Z', printf('%d seconds', (i - )" + antes + R"() * 315))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < )" + linhas + R"()
INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total, custo_unitario)
SELECT 1 + i / 3, 1 + i % 3, 1 + (i * 7919) % 300000, 'Produto', 'M', 'x', 1, 10000, 10000, CASE WHEN i % 10 = 0 THEN NULL ELSE 4000 END
FROM n;
INSERT INTO venda_pagamentos (venda_id, numero, forma, valor)
SELECT id, 1, CASE id % 4 WHEN 0 THEN 'dinheiro' WHEN 1 THEN 'pix' WHEN 2 THEN 'debito' ELSE 'credito' END, total + troco FROM vendas;
INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador, quando)
SELECT id, 1, 'desistiu', 'dono', 'carga', criada_em FROM vendas WHERE id % 100 = 7;
INSERT INTO vales_troca (id, codigo, valor) SELECT id, printf('VT%08d', id), 5000 FROM vendas WHERE id % 200 = 11;
INSERT INTO trocas (venda_id, turno_id, operador, motivo, volta_estoque, valor, vendedor_id, comissao_estornada, vale_id, criada_em)
SELECT id, 1, 'carga', 'outro', 1, 5000, vendedor_id, 250, id, strftime('%Y-%m-%dT%H:%M:%fZ', criada_em, '+1 day')
FROM vendas WHERE id % 200 = 11;
)";
}

// The store with `vendas` sales, generated once and kept under the build folder.
bench::BancoGuardado& loja_de(int vendas) {
    static std::map<int, std::unique_ptr<bench::BancoGuardado>> lojas;
    auto& l = lojas[vendas];
    if (!l) {
        // Late afternoon of the year's last busy day: 2025-12-29T16:00Z.
        definir_relogio_do_banco(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767024000)); });
        const auto texto = carga(vendas);
        // Named by the load's version: change it with the load.
        const auto nome = fmt::format("relatorios-{}-v1.db", vendas);
        l = std::make_unique<bench::BancoGuardado>(std::filesystem::path(BALCORA_BENCH_LOJAS) / nome, texto);
    }
    return *l;
}

bench::BancoGuardado& loja() { return loja_de(100000); }

// The calling thread, and the threads it starts, on its first allowed core until the end of the scope.
class NoPrimeiroNucleo {
public:
    NoPrimeiroNucleo() {
        ok_ = ::sched_getaffinity(0, sizeof antes_, &antes_) == 0;
        cpu_set_t um;
        CPU_ZERO(&um);
        for (int i = 0; ok_ && i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &antes_)) {
                CPU_SET(i, &um);
                ok_ = ::sched_setaffinity(0, sizeof um, &um) == 0;
                break;
            }
    }
    ~NoPrimeiroNucleo() {
        if (ok_) ::sched_setaffinity(0, sizeof antes_, &antes_);
    }
    NoPrimeiroNucleo(const NoPrimeiroNucleo&) = delete;
    NoPrimeiroNucleo& operator=(const NoPrimeiroNucleo&) = delete;
    bool ok() const { return ok_; }

private:
    cpu_set_t antes_{};
    bool ok_ = false;
};

using bench::bare;
using bench::passar;

// The report as the command runs it (on the pool), beside the first
// statements on one connection; those are prepared once per connection met.
void relatorio(benchmark::State& state, std::string de, std::string ate) {
    std::map<sqlite3*, std::vector<Instrucao>> sts;
    bench::lado_a_lado<std::milli>(
        state, loja().banco.pool.get(), "carga da loja",
        [&](Pool& pool) { return rel::relatorio_do_periodo(pool, de, ate).has_value(); },
        [&](const Conexao& c) {
            auto& deste = sts[c.bruto()];
            if (deste.empty())
                for (const auto& sql : teste::referencia::instrucoes()) deste.push_back(bare(c, sql));
            for (auto& st : deste) passar(st, de, ate);
        });
}

}  // namespace

// Aimed at: the year at most 0.35 of the first statements, the month under
// 0.25 s. The year with lugar 0 left to the scheduler, with lugar 1 all on one core.
static void BM_RelatorioDoAno(benchmark::State& s) {
    std::optional<NoPrimeiroNucleo> nucleo;
    if (s.range(0) == 1 && !nucleo.emplace().ok()) return s.SkipWithError("não foi possível fixar o núcleo");
    relatorio(s, "2025-01-01", "2025-12-31");
    s.counters["meta"] = 0.35;
}
static void BM_RelatorioDoMes(benchmark::State& s) {
    relatorio(s, "2025-06-01", "2025-06-30");
    s.counters["meta_ms"] = 250;
}

static void BM_PainelDoDia(benchmark::State& state) {
    std::vector<std::pair<Instrucao, int>> sts;
    const std::string hoje = "2025-12-29", ontem = "2025-12-28", computador = "CAIXA-1";
    bench::lado_a_lado<std::milli>(
        state, loja().banco.pool.get(), "carga da loja", [&](const Conexao& c) { return rel::painel_do_dia(c, computador).has_value(); },
        [&](const Conexao& c) {
            if (sts.empty())
                for (auto [sql, dia] : rel::instrucoes_do_painel()) sts.emplace_back(bare(c, sql), dia);
            for (auto& [st, dia] : sts) {
                if (dia == 1) passar(st, hoje, hoje);
                else if (dia == 2) passar(st, ontem, ontem);
                else if (st.bruto() && sqlite3_bind_parameter_count(st.bruto()) == 1) passar(st, computador);
                else passar(st);
            }
        });
}

// The month's report on the year's shop and on the shop with ten years
// before it, in turn in each iteration: the month has the same sales in both,
// and its report should not read the history (meta: at most 1.2 times).
static void BM_RelatorioDoMesPorHistorico(benchmark::State& state) {
    using Relogio = std::chrono::steady_clock;
    Pool* um_ano = loja_de(100000).banco.pool.get();
    Pool* dez_anos = loja_de(1000000).banco.pool.get();
    if (!um_ano || !dez_anos) return state.SkipWithError("carga da loja");
    Relogio::duration em_um{}, em_dez{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        const bool a = rel::relatorio_do_periodo(*um_ano, "2025-06-01", "2025-06-30").has_value();
        const auto t1 = Relogio::now();
        const bool b = rel::relatorio_do_periodo(*dez_anos, "2025-06-01", "2025-06-30").has_value();
        const auto t2 = Relogio::now();
        if (!a || !b) return state.SkipWithError("o relatório falhou");
        em_um += t1 - t0;
        em_dez += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double ms_um = std::chrono::duration<double, std::milli>(em_um).count() / n;
    const double ms_dez = std::chrono::duration<double, std::milli>(em_dez).count() / n;
    state.counters["vendas_100mil_ms"] = ms_um;
    state.counters["vendas_1milhao_ms"] = ms_dez;
    state.counters["razao"] = ms_dez / ms_um;
    state.counters["meta"] = 1.2;
}

namespace {

// A figure of /proc/<pid>/status ("RssAnon", "VmHWM", ...), in MB.
double status_mb(pid_t pid, std::string_view campo) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string linha; std::getline(f, linha);)
        if (linha.starts_with(campo) && linha.size() > campo.size() && linha[campo.size()] == ':')
            return std::strtod(linha.c_str() + campo.size() + 1, nullptr) / 1024.0;
    return -1;
}

}  // namespace

namespace {

}  // namespace

// Ten year reports in a row through balcora-cmd on a copy of the year's
// shop, the owner logged in; the process's anonymous memory (its heaps, not
// the mapped store) read from the kernel before the first, after the first
// and after the tenth, and its peak resident size (the mapped store
// included). Aimed at: after the first report, the nine others add at most 20 MB.
static void BM_MemoriaDeDezRelatorios(benchmark::State& state) {
    const auto guardada = bench::loja_do_programa("relatorios-com-dona-v1", carga(100000));
    if (!guardada) return state.SkipWithError("carga da loja com a dona");
    teste::PastaTemporaria pasta;
    std::error_code ec;
    std::filesystem::copy(*guardada, pasta.caminho(), std::filesystem::copy_options::recursive, ec);
    if (ec) return state.SkipWithError("cópia da loja");
    const std::string ano = R"({"comando":"relatorio","args":{"periodo":{"de":"2025-01-01","ate":"2025-12-31"}}})";
    for (auto _ : state) {
        auto cmd = bench::balcora_cmd(pasta.caminho());
        const auto entrada = cmd.pedir(R"({"comando":"gestao_entrar","args":{"login":"dona","senha":"segredo1"}})");
        if (!entrada.starts_with("{\"ok\"")) return state.SkipWithError(("entrada: " + entrada).c_str());
        const double antes = status_mb(cmd.pid(), "RssAnon");
        double primeiro = 0;
        for (int i = 0; i < 10; ++i) {
            const auto r = cmd.pedir(ano);
            if (!r.starts_with("{\"ok\"")) return state.SkipWithError(("relatório: " + r.substr(0, 200)).c_str());
            if (i == 0) primeiro = status_mb(cmd.pid(), "RssAnon");
        }
        const double decimo = status_mb(cmd.pid(), "RssAnon");
        state.counters["anon_antes_mb"] = antes;
        state.counters["anon_1o_mb"] = primeiro;
        state.counters["anon_10o_mb"] = decimo;
        state.counters["do_1o_ao_10o_mb"] = decimo - primeiro;
        state.counters["rss_10o_mb"] = status_mb(cmd.pid(), "VmRSS");
        state.counters["pico_rss_mb"] = status_mb(cmd.pid(), "VmHWM");
        state.counters["meta_mb"] = 20;
    }
}

BENCHMARK(BM_RelatorioDoAno)
    ->ArgName("lugar")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_RelatorioDoMesPorHistorico)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MemoriaDeDezRelatorios)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RelatorioDoMes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PainelDoDia)->UseManualTime()->Unit(benchmark::kMicrosecond);
