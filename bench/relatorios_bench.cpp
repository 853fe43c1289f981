// The reports on a year of a big store: 100,000 products with 300,000
// variations, 100,000 sales (300,000 lines, four payment forms, one sale in
// a hundred cancelled, one in two hundred exchanged, one line in ten without
// cost) over 2025. The period report for the whole year and for one month,
// each timed beside the report's first statements (the reference kept with
// the tests) run bare through the SQLite C interface (prepared once, stepped
// to the end, no column read): "razao" is the report / those statements;
// "meta" and "meta_ms" are the ratio and the time aimed at. The day's dashboard is timed beside its own
// statements run bare: the ratio is what the program adds on top of SQLite.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "dados/banco.hpp"
#include "lado_a_lado.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dados/relogio_banco.hpp"
#include "../tests/apoio/relatorio_de_referencia.hpp"

using namespace balcora;
using namespace balcora::dados;
namespace rel = balcora::dados::relatorios;

namespace {

constexpr const char* CARGA = R"(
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
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, subtotal, desconto, total, troco, comissao_taxa, comissao, criada_em)
SELECT i, printf('venda-%08d', i), 1, 'carga', CASE WHEN i % 3 = 0 THEN NULL ELSE 1 + i % 2 END,
       30000, (i % 5) * 100, 30000 - (i % 5) * 100, CASE WHEN i % 4 = 0 THEN 500 ELSE 0 END, 500, 1500,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01T11:00:00Z', printf('+%d seconds', i * 315))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999)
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

bench::BancoDeCarga& loja() {
    static bench::BancoDeCarga l = [] {
        // Late afternoon of the year's last busy day: 2025-12-29T16:00Z.
        definir_relogio_do_banco(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767024000)); });
        return bench::BancoDeCarga(CARGA);
    }();
    return l;
}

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

// Aimed at: the year at most 0.35 of the first statements, the month under 0.25 s.
static void BM_RelatorioDoAno(benchmark::State& s) {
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

BENCHMARK(BM_RelatorioDoAno)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RelatorioDoMes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PainelDoDia)->UseManualTime()->Unit(benchmark::kMicrosecond);
