/*
 * Times how long a sale takes to be written to a SQLite file, once through the data layer and once
 * with raw SQLite calls, so that the gap between the two is the cost of the program's own work.
 * Each run builds its own throwaway store outside the timed loop, and sales pile up in it as the
 * iterations go on. Both sides must sell the same lines at the same prices with the same two
 * payments, so a change to the seeded prices, the order builder or the raw inserts has to be made
 * in all three.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "dados/banco.hpp"
#include "dados/caixa/registro_venda.hpp"
#include "dados/caixa/turnos.hpp"

using namespace balcora;

namespace {

namespace fs = std::filesystem;

// A file database with the program's pragmas, 200 variations and an open shift.
struct Loja {
    // The process id keeps two benches running at once out of each other's folder.
    fs::path pasta = fs::temp_directory_path() / ("balcora-bench-venda-" + std::to_string(getpid()));
    dados::Banco banco;
    std::int64_t proxima = 0;

    Loja() {
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        banco = dados::abrir_banco((pasta / "loja.db").string()).value();
        auto c = banco.pool->emprestar().value();
        // Product i costs 1000 + i and variation i belongs to it, which lets the sale code work
        // out prices from the line number alone.
        auto r = c->executar_script(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) SELECT i, 'Produto ' || i, 1, 1000 + i, 500 FROM n;"
            "INSERT INTO variacoes (id, produto_id, codigo) SELECT id, id, 'C' || id FROM produtos;"
            "INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA 1', 'ana', 0);"
            "COMMIT;");
        if (!r) std::abort();
    }
    ~Loja() {
        // The database is closed before its folder is deleted.
        banco = {};
        fs::remove_all(pasta);
    }
    std::string chave() { return "bench-venda-" + std::to_string(++proxima); }
};

// `linhas` may not exceed the 200 seeded variations, since line i sells one unit of variation i.
// Ten lines total 10 × 1000 + 55 = 10055.
dominio::PedidoVenda pedido(int linhas, std::string chave) {
    dominio::PedidoVenda p;
    p.chave = std::move(chave);
    dominio::Dinheiro total = 0;
    for (int i = 1; i <= linhas; ++i) {
        p.itens.push_back({i, 1});
        total += 1000 + i;
    }
    // Cash alone covers the total, so the 1000 in pix comes back as change: 11055 paid for 10055.
    p.pagamentos = {{dominio::FormaPagamento::pix, 1000}, {dominio::FormaPagamento::dinheiro, total}};
    return p;
}

void registrar(benchmark::State& state) {
    Loja loja;
    const int linhas = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Building and validating the order are inside the timed loop, so they count towards the
        // sale.
        auto p = dominio::validar_venda(pedido(linhas, loja.chave())).value();
        auto venda = dados::caixa::registrar_venda(*loja.banco.pool, {"CAIXA 1", "ana", dominio::Perfil::dono}, p);
        if (!venda) state.SkipWithError(venda.error().depuracao().c_str());
    }
}

// The floor: the same rows written by the same statements in one
// transaction, prepared once, with nothing read or checked.
void piso(benchmark::State& state) {
    Loja loja;
    const int linhas = static_cast<int>(state.range(0));
    auto c = loja.banco.pool->emprestar().value();
    sqlite3* db = c->bruto();
    auto preparar = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        return st;
    };
    // ?2 fills both subtotal and total as there is no discount; the fixed change of 1000 matches
    // what `pedido` overpays.
    sqlite3_stmt* venda = preparar(
        "INSERT INTO vendas (chave, turno_id, operador, vendedor_id, subtotal, desconto, total, troco, "
        "desconto_autorizado_por, comissao_taxa, comissao, cliente_id) VALUES (?1, 1, 'ana', NULL, ?2, 0, ?2, 1000, NULL, 0, 0, NULL)");
    // ?2 is both line number and variation, and ?3 both unit price and line total, because the
    // quantity is 1.
    sqlite3_stmt* item = preparar(
        "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, "
        "total, garantia_meses, custo_unitario, preco_cheio, promocao) "
        "VALUES (?1, ?2, ?2, 'Produto', 'Único', 'C', 1, ?3, ?3, NULL, 500, NULL, NULL)");
    sqlite3_stmt* movimento = preparar(
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario) VALUES (?1, 'venda', -1, 'Venda', 'ana')");
    sqlite3_stmt* pagamento =
        preparar("INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (?1, ?2, ?3, ?4)");
    // The reset lets the statement run again; it keeps the bound values.
    auto passo = [](sqlite3_stmt* st) {
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const std::string chave = loja.chave();
        sqlite3_int64 total = 0;
        for (int i = 1; i <= linhas; ++i) total += 1000 + i;
        sqlite3_bind_text(venda, 1, chave.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(venda, 2, total);
        passo(venda);
        // Read before the item inserts, which would replace it with their own row ids.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int i = 1; i <= linhas; ++i) {
            sqlite3_bind_int64(item, 1, id);
            sqlite3_bind_int64(item, 2, i);
            sqlite3_bind_int64(item, 3, 1000 + i);
            passo(item);
            sqlite3_bind_int64(movimento, 1, i);
            passo(movimento);
        }
        const std::pair<const char*, sqlite3_int64> pagamentos[] = {{"pix", 1000}, {"dinheiro", total}};
        for (int n = 0; n < 2; ++n) {
            sqlite3_bind_int64(pagamento, 1, id);
            sqlite3_bind_int64(pagamento, 2, n + 1);
            sqlite3_bind_text(pagamento, 3, pagamentos[n].first, -1, SQLITE_STATIC);
            sqlite3_bind_int64(pagamento, 4, pagamentos[n].second);
            passo(pagamento);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Finalized while the connection is still open, as SQLite requires.
    for (auto* st : {venda, item, movimento, pagamento}) sqlite3_finalize(st);
}

}  // namespace

static void BM_RegistrarVenda(benchmark::State& state) { registrar(state); }
// 200 lines is the largest sale the seeded store can serve.
BENCHMARK(BM_RegistrarVenda)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

static void BM_PisoDaVendaSqlitePuro(benchmark::State& state) { piso(state); }
BENCHMARK(BM_PisoDaVendaSqlitePuro)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);
