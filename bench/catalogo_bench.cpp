// The catalogue on a large store: 100,000 products with 300,000 variations.
// Each read is timed beside the bare statement it wraps (prepared once,
// stepped to the end, no column read), so the ratio shows what the data layer
// adds on top of SQLite itself.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dados/banco.hpp"
#include "dados/produtos/listagem.hpp"
#include "dados/produtos/produtos.hpp"

using namespace balcora::dados;

namespace {

constexpr std::int64_t PRODUTOS = 100'000;

// Descriptions of four words from small vocabularies; one product in a
// thousand says "limitada", so searching it scans the whole index.
constexpr const char* CARGA = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO produtos (id, descricao, categoria_id, preco, custo, ativo)
SELECT i,
       printf('%s %s %s %d%s',
              CASE i % 7 WHEN 0 THEN 'Camiseta' WHEN 1 THEN 'Calça' WHEN 2 THEN 'Bermuda' WHEN 3 THEN 'Vestido'
                         WHEN 4 THEN 'Jaqueta' WHEN 5 THEN 'Saia' ELSE 'Blusa' END,
              CASE (i / 7) % 6 WHEN 0 THEN 'algodão' WHEN 1 THEN 'jeans' WHEN 2 THEN 'linho' WHEN 3 THEN 'malha'
                               WHEN 4 THEN 'moletom' ELSE 'viscose' END,
              CASE (i / 42) % 5 WHEN 0 THEN 'básica' WHEN 1 THEN 'estampada' WHEN 2 THEN 'lisa'
                                WHEN 3 THEN 'listrada' ELSE 'bordada' END,
              i, CASE WHEN i % 1000 = 0 THEN ' edição limitada' ELSE '' END),
       1 + i % 12, 1990 + i % 20000, 900, CASE WHEN i % 50 = 0 THEN 0 ELSE 1 END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999)
INSERT INTO variacoes (id, produto_id, tamanho, cor, codigo, estoque_minimo)
SELECT i + 1, 1 + i / 3, CASE i % 3 WHEN 0 THEN 'P' WHEN 1 THEN 'M' ELSE 'G' END, 'Azul',
       printf('2%011d', i + 1), i % 4
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)
INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario)
SELECT i, 'inicial', 1 + i % 9, 'carga' FROM n;
UPDATE codigo_interno_seq SET ultimo = 300000;
)";

struct Catalogo {
    std::string pasta;
    Banco banco;

    Catalogo() {
        pasta = (std::filesystem::temp_directory_path() / "balcora-bench-XXXXXX").string();
        ::mkdtemp(pasta.data());
        auto aberto = abrir_banco(pasta + "/loja.db");
        if (!aberto) return;
        banco = std::move(*aberto);
        auto c = banco.pool->emprestar();
        if (!c || !(*c)->executar_script(std::string("BEGIN;") + CARGA + "COMMIT; ANALYZE;")) banco = {};
    }
    ~Catalogo() {
        banco = {};
        std::filesystem::remove_all(pasta);
    }
};

Catalogo& catalogo() {
    static Catalogo c;
    return c;
}

// The bare run: the statement prepared once, the same parameters, every row stepped.
void passar(benchmark::State& state, std::string_view sql, auto... parametros) {
    auto& cat = catalogo();
    if (!cat.banco.pool) return state.SkipWithError("carga do catálogo");
    auto c = cat.banco.pool->emprestar();
    auto st = (*c)->preparar(sql);
    if (!st) return state.SkipWithError("preparar");
    for (auto _ : state) {
        st->reiniciar();
        st->com(parametros...);
        while (st->passo().value_or(false)) {
        }
    }
}

void listar(benchmark::State& state, std::string_view busca) {
    auto& cat = catalogo();
    if (!cat.banco.pool) return state.SkipWithError("carga do catálogo");
    for (auto _ : state) {
        auto c = cat.banco.pool->emprestar();
        auto r = listar_produtos(**c, busca);
        if (!r) return state.SkipWithError("listar");
        benchmark::DoNotOptimize(r);
    }
}

void listar_bare(benchmark::State& state, std::string termo) {
    passar(state, SQL_LISTA_DE_PRODUTOS, termo, escapar_like(termo), produtos_por_pagina);
}

// Product 77,777: three variations, each with its balance.
constexpr std::int64_t UM_PRODUTO = 77'777;

}  // namespace

static void BM_ListarPalavraRara(benchmark::State& s) { listar(s, "limitada"); }
static void BM_ListarPalavraRaraBare(benchmark::State& s) { listar_bare(s, "limitada"); }
static void BM_ListarPalavraComum(benchmark::State& s) { listar(s, "linho"); }
static void BM_ListarPalavraComumBare(benchmark::State& s) { listar_bare(s, "linho"); }
static void BM_ListarCodigo(benchmark::State& s) { listar(s, "200000012345"); }
static void BM_ListarCodigoBare(benchmark::State& s) { listar_bare(s, "200000012345"); }
BENCHMARK(BM_ListarPalavraRara)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarPalavraRaraBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarPalavraComum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarPalavraComumBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarCodigo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarCodigoBare)->Unit(benchmark::kMillisecond);

static void BM_LerProduto(benchmark::State& state) {
    auto& cat = catalogo();
    if (!cat.banco.pool) return state.SkipWithError("carga do catálogo");
    for (auto _ : state) {
        auto c = cat.banco.pool->emprestar();
        auto p = ler_produto(**c, UM_PRODUTO);
        if (!p || !*p) return state.SkipWithError("ler");
        benchmark::DoNotOptimize(p);
    }
}
// Both statements of the read, each prepared once.
static void BM_LerProdutoBare(benchmark::State& state) {
    auto& cat = catalogo();
    if (!cat.banco.pool) return state.SkipWithError("carga do catálogo");
    auto c = cat.banco.pool->emprestar();
    auto produto = (*c)->preparar(SQL_PRODUTO);
    auto variacoes = (*c)->preparar(SQL_VARIACOES_DO_PRODUTO);
    if (!produto || !variacoes) return state.SkipWithError("preparar");
    for (auto _ : state) {
        for (auto* st : {&*produto, &*variacoes}) {
            st->reiniciar();
            st->com(UM_PRODUTO);
            while (st->passo().value_or(false)) {
            }
        }
    }
}
BENCHMARK(BM_LerProduto)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerProdutoBare)->Unit(benchmark::kMicrosecond);
