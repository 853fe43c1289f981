// The period report read on several connections at once stays on the one
// state of the database its connections were fixed on: a writer trying to
// commit while they begin is held off, and commits landing after that,
// before any part has read and between the parts, are not seen by any part.
// Each commit is made from inside the report, when SQLite starts one of its
// statements (a trace callback), so the moments are exact, not timed.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "apoio/pasta_temporaria.hpp"
#include "dados/banco.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dominio/registro.hpp"

namespace balcora::dados::relatorios {
namespace {

std::string venda(int id, int variacao) {
    const auto n = std::to_string(id), v = std::to_string(variacao);
    return "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em) VALUES (" +
           n + ", 'venda-0000" + n + "', 1, 't', 1000, 0, 1000, 0, '2025-06-1" + n +
           "T15:00:00.000Z');"
           "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, "
           "preco_unitario, total, custo_unitario) VALUES (" +
           n + ", 1, " + v + ", 'x', '', 'x', 1, 1000, 1000, 400);" +
           "INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (" + n + ", 1, 'pix', 1000);";
}

const std::string LOJA = R"SQL(
INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES
    (1, 'Camisa', 1, 1000, 400), (2, 'Calça', 2, 2000, 800), (3, 'Meia', 3, 500, 100);
INSERT INTO variacoes (id, produto_id, tamanho, codigo) VALUES
    (1, 1, 'P', 'A1'), (2, 1, 'M', 'A2'), (3, 2, 'G', 'B1'), (4, 3, 'U', 'C1'), (5, 2, 'P', 'B2');
INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) SELECT id, 'inicial', 10, 't' FROM variacoes;
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 't', 0);
)SQL" + venda(1, 1) + venda(2, 3);

// Every figure of the report moves with one of these.
const std::string ANTES_DE_LER = "BEGIN IMMEDIATE;" + venda(3, 2) +
                                 "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) "
                                 "VALUES (3, 'entrada', 5, 't'); UPDATE produtos SET preco = 2500 WHERE id = 2; COMMIT;";
const std::string ENTRE_PARTES = "BEGIN IMMEDIATE;" + venda(4, 5) +
                                 "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) "
                                 "VALUES (4, 'entrada', 7, 't'); UPDATE produtos SET custo = 150 WHERE id = 3; COMMIT;";

// Watches the pool's connections and writes from one of its own.
struct Escritor {
    sqlite3* db = nullptr;
    std::mutex mutex;
    bool armado = false;
    int na_fixacao = SQLITE_OK, antes_de_ler = -1, entre_partes = -1;
    std::set<sqlite3*> fixadas;

    int escrever(const std::string& sql, int espera_ms) {
        sqlite3_busy_timeout(db, espera_ms);
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    static int ao_comecar(unsigned, void* eu, void* st, void*) {
        auto& e = *static_cast<Escritor*>(eu);
        const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(st));
        std::lock_guard lk(e.mutex);
        if (!e.armado) return 0;
        if (sql.find("sqlite_schema") != std::string_view::npos) {
            // A reader fixing its state: a commit now must not get through.
            e.fixadas.insert(sqlite3_db_handle(static_cast<sqlite3_stmt*>(st)));
            if (e.na_fixacao == SQLITE_OK) e.na_fixacao = e.escrever(ANTES_DE_LER, 0);
        } else if (e.antes_de_ler < 0 && sql.starts_with("SELECT date(")) {
            e.antes_de_ler = e.escrever(ANTES_DE_LER, 5000);
        } else if (e.entre_partes < 0 && sql.find("FROM variacoes WHERE id BETWEEN") != std::string_view::npos) {
            e.entre_partes = e.escrever(ENTRE_PARTES, 5000);
        }
        return 0;
    }
};

TEST(RelatorioDoPeriodo, EmVariasConexoesLeUmSoEstadoDoBanco) {
    teste::PastaTemporaria pasta;
    const auto caminho = (pasta / "loja.db").string();
    auto banco = abrir_banco(caminho);
    ASSERT_TRUE(banco);
    Pool& pool = *banco->pool;
    {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar_script("BEGIN;" + LOJA + "COMMIT;"));
    }
    auto texto = [&] {
        auto r = relatorio_do_periodo(pool, "2025-06-01", "2025-06-30");
        EXPECT_TRUE(r) << r.error().depuracao();
        return r ? dominio::registro::escrever(*r).dump() : std::string{};
    };
    const auto antes = texto();

    Escritor escritor;
    ASSERT_EQ(sqlite3_open_v2(caminho.c_str(), &escritor.db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    {
        auto todas = pool.emprestar_sem_esperar(4, 4);
        ASSERT_EQ(todas.size(), 4u);
        for (const auto& c : todas) sqlite3_trace_v2(c->bruto(), SQLITE_TRACE_STMT, Escritor::ao_comecar, &escritor);
    }
    escritor.armado = true;
    const auto durante = texto();
    {
        std::lock_guard lk(escritor.mutex);
        escritor.armado = false;
    }
    EXPECT_EQ(escritor.fixadas.size(), 3u);  // read on three connections at once
    EXPECT_EQ(escritor.na_fixacao, SQLITE_BUSY);
    EXPECT_EQ(escritor.antes_de_ler, SQLITE_OK);
    EXPECT_EQ(escritor.entre_partes, SQLITE_OK);
    EXPECT_EQ(durante, antes);

    // The commits did land, and the report shows them.
    EXPECT_NE(texto(), antes);
    for (const auto& c : pool.emprestar_sem_esperar(4, 4)) sqlite3_trace_v2(c->bruto(), 0, nullptr, nullptr);
    sqlite3_close(escritor.db);
}

}  // namespace
}  // namespace balcora::dados::relatorios
