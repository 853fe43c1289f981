// The catalogue on a large store: 100,000 products with 300,000 variations.
// Each read is timed beside the bare statement it wraps (prepared once,
// stepped to the end, no column read), so the ratio shows what the data layer
// adds on top of SQLite itself.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "dados/banco.hpp"
#include "lado_a_lado.hpp"
#include "dados/produtos/listagem.hpp"
#include "dados/produtos/produtos.hpp"
#include "dominio/produto.hpp"

using namespace balcora::dados;
namespace bench = balcora::bench;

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

bench::BancoDeCarga& catalogo() {
    static bench::BancoDeCarga c(CARGA);
    return c;
}

using bench::bare;
using bench::passar;

void listar(benchmark::State& state, std::string busca) {
    const std::string termo = balcora::dominio::termo_da_busca(busca);
    std::optional<Instrucao> st;
    const auto& cat = catalogo();
    bench::lado_a_lado<std::micro>(
        state, cat.banco.pool.get(), "carga do catálogo",
        [&](const Conexao& c) { return listar_produtos(c, busca).has_value(); },
        [&](const Conexao& c) {
            if (!st) st = bare(c, SQL_LISTA_DE_PRODUTOS);
            passar(*st, termo, escapar_like(termo), produtos_por_pagina);
        });
}

// Product 77,777: three variations, each with its balance.
constexpr std::int64_t UM_PRODUTO = 77'777;

}  // namespace

// A word that one product in a thousand has: the whole ordering index is scanned.
static void BM_ListarPalavraRara(benchmark::State& s) { listar(s, "limitada"); }
// A word of one product in six: the page fills early.
static void BM_ListarPalavraComum(benchmark::State& s) { listar(s, "linho"); }
// A variation's code (typed in lower case).
static void BM_ListarCodigo(benchmark::State& s) { listar(s, "200000012345"); }
BENCHMARK(BM_ListarPalavraRara)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarPalavraComum)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListarCodigo)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_LerProduto(benchmark::State& state) {
    std::optional<Instrucao> produto, variacoes;
    bench::lado_a_lado<std::micro>(
        state, catalogo().banco.pool.get(), "carga do catálogo",
        [&](const Conexao& c) { return ler_produto(c, UM_PRODUTO).value_or(std::nullopt).has_value(); },
        [&](const Conexao& c) {
            if (!produto) produto = bare(c, SQL_PRODUTO);
            if (!variacoes) variacoes = bare(c, SQL_VARIACOES_DO_PRODUTO);
            passar(*produto, UM_PRODUTO);
            passar(*variacoes, UM_PRODUTO);
        });
}
BENCHMARK(BM_LerProduto)->UseManualTime()->Unit(benchmark::kMicrosecond);
