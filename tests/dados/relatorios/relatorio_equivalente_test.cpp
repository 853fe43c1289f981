// The period report against the statements it replaced (kept as the
// reference in tests/apoio), byte for byte, on a generated store read in
// time zones with and without daylight saving. The sales fall on every UTC
// half hour of the days around São Paulo's 2018 clock changes and a month's
// and a year's turn, each a millisecond before, on, and half a second after
// it (local midnights of every zone here among them), plus sales spread over
// the year; some are cancelled, some exchanged, some paid in instalments,
// one line in four has no cost, and three twin products tie on revenue (one
// far from the others in id order, so that they fall in different slices). Two
// stores: one whose products' variations are scattered over the ids, one
// whose variations sit together; both with more unsold products in stock
// than the report lists, some of them tied on cost. The report is read on the
// caller's connection, through a pool of one (the demonstration's, where it
// falls back to one connection) and through a file store's pool of four
// (several connections at once, the catalogue cut into slices that split
// products between them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "apoio/fuso_horario.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/relatorio_de_referencia.hpp"
#include "dados/banco.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dados/relogio_banco.hpp"

namespace balcora::dados::relatorios {
namespace {

// Milliseconds since 1970 of the UTC midnights the interesting instants hang on.
constexpr const char* DIAS =
    "(1518739200000), (1518825600000), (1518912000000), (1530316800000), "
    "(1541203200000), (1541289600000), (1546214400000)";

std::string loja(bool variacoes_juntas) {
    return std::string(
               R"SQL(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO produtos (id, descricao, categoria_id, preco, custo, ativo)
SELECT i, CASE i % 5 WHEN 0 THEN 'Camisa' WHEN 1 THEN 'Calça' WHEN 2 THEN 'Meia' WHEN 3 THEN 'Boné'
          ELSE 'Camisa ' || i END, 1 + i % 6, 900 + i * 10, 100 + (i % 9) * 10, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END
FROM n;
INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES
    (41, 'Gêmeo', 7, 1000, 10), (42, 'Gêmeo', 8, 1000, 10), (43, 'Parado', 9, 1000, 10),
    (601, 'Gêmeo', 7, 1000, 10);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)
INSERT INTO variacoes (id, produto_id, tamanho, cor, codigo, estoque_minimo, ativa)
SELECT i + 1, p, CASE k WHEN 0 THEN 'P' WHEN 1 THEN 'M' WHEN 2 THEN 'G' WHEN 3 THEN '' ELSE 'p' END,
       CASE WHEN k = 4 THEN 'Azul' ELSE '' END, 'V' || i, i % 5, CASE WHEN i % 13 = 0 THEN 0 ELSE 1 END
FROM (SELECT i, )SQL" +
               std::string(variacoes_juntas ? "1 + i / 5 AS p, i % 5 AS k" : "1 + i % 40 AS p, i / 40 AS k") +
               R"SQL( FROM n);
INSERT INTO variacoes (id, produto_id, tamanho, codigo) VALUES (201, 41, 'U', 'G1'), (202, 42, 'U', 'G2'), (203, 43, '', 'P1');
WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
INSERT INTO produtos (id, descricao, categoria_id, preco, custo) SELECT i, 'Encalhe ' || i, 1 + i % 6, 900, 10 + i % 3 FROM n;
INSERT INTO variacoes (id, produto_id, codigo) SELECT 200 + id, id, 'E' || id FROM produtos WHERE id > 100;
INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario)
SELECT id, 'inicial', id % 11 - 3, 't' FROM variacoes WHERE id % 11 <> 3;
INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Cliente', '11111111111');
INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'CAIXA-1', 't', 0);
CREATE TEMP TABLE instantes AS
WITH RECURSIVE meia(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM meia WHERE k < 47),
     dia(ms) AS (VALUES )SQL") +
           DIAS + R"SQL(),
     desvio(d) AS (VALUES (-1), (0), (500)),
     aleatorio(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM aleatorio WHERE j < 199)
SELECT ms FROM (SELECT dia.ms + meia.k * 1800000 + desvio.d AS ms FROM dia, meia, desvio
                UNION ALL SELECT 1514764800000 + (j * 7919 * 1000003) % 31536000000 FROM aleatorio)
ORDER BY ms;
CREATE TEMP TABLE linhas AS
WITH RECURSIVE k(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM k WHERE k < 3)
SELECT s.rowid AS venda, k.k AS numero, 1 + (s.rowid * 31 + k.k * 17) % 200 AS variacao,
       1 + (s.rowid + k.k) % 3 AS quantidade, 500 + ((s.rowid * 13 + k.k * 7) % 50) * 37 AS preco,
       CASE WHEN (s.rowid + k.k) % 4 = 0 THEN NULL ELSE 200 + (s.rowid % 7) * 50 END AS custo
FROM temp.instantes s, k WHERE k.k <= 1 + s.rowid % 3;
CREATE TEMP TABLE somas AS
SELECT s.rowid AS venda, s.ms, (SELECT SUM(preco * quantidade) FROM temp.linhas l WHERE l.venda = s.rowid)
       + CASE WHEN s.rowid % 11 = 0 THEN 1000 ELSE 0 END AS subtotal
FROM temp.instantes s;
INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, cliente_id, criada_em)
SELECT venda, printf('venda-%06d', venda), 1, 't', subtotal, CASE WHEN venda % 5 = 0 THEN subtotal / 7 ELSE 0 END,
       subtotal - CASE WHEN venda % 5 = 0 THEN subtotal / 7 ELSE 0 END, CASE WHEN venda % 4 = 0 THEN 150 ELSE 0 END,
       1, strftime('%Y-%m-%dT%H:%M:%fZ', ms / 1000.0, 'unixepoch')
FROM temp.somas;
INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total,
                         custo_unitario)
SELECT venda, numero, variacao, 'x', '', 'x', quantidade, preco, preco * quantidade, custo FROM temp.linhas;
INSERT INTO venda_pagamentos (venda_id, numero, forma, valor)
SELECT id, 1, CASE id % 4 WHEN 0 THEN 'dinheiro' WHEN 1 THEN 'pix' WHEN 2 THEN 'debito' ELSE 'credito' END,
       total + troco - CASE WHEN id % 6 = 1 AND total > 1 THEN total / 2 ELSE 0 END FROM vendas;
INSERT INTO venda_pagamentos (venda_id, numero, forma, valor)
SELECT id, 2, 'dinheiro', total / 2 FROM vendas WHERE id % 6 = 1 AND total > 1;
INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador, quando)
SELECT id, 1, 'desistiu', 'dono', 't', criada_em FROM vendas WHERE id % 9 = 4;
INSERT INTO vales_troca (id, codigo, valor) SELECT id, printf('VT%08d', id), 100 + id FROM vendas WHERE id % 13 = 2;
INSERT INTO trocas (venda_id, turno_id, operador, motivo, volta_estoque, valor, vale_id, criada_em)
SELECT v.id, 1, 't', 'outro', 1, 100 + v.id, v.id, (SELECT w.criada_em FROM vendas w WHERE w.id = v.id + 5)
FROM vendas v WHERE v.id % 13 = 2 AND v.id % 9 <> 4 AND v.id + 5 <= (SELECT MAX(id) FROM vendas);
INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora)
SELECT id, id, 1, 1, date(criada_em, '+30 days'), 1000 + id, 0 FROM vendas WHERE id % 17 = 3;
INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario, quando)
SELECT p.id, 1, 'pix', p.valor, 10, 5, p.valor + 15, 't', (SELECT w.criada_em FROM vendas w WHERE w.id = p.id + 1)
FROM crediario_parcelas p WHERE p.id % 2 = 1;
INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em)
VALUES (100000, 'venda-gemeos', 1, 't', 3000, 0, 3000, 0, '2018-06-30T15:00:00.000Z');
INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade, preco_unitario, total)
VALUES (100000, 1, 202, 'x', '', 'x', 1, 1000, 1000), (100000, 2, 201, 'x', '', 'x', 1, 1000, 1000),
       (100000, 3, 801, 'x', '', 'x', 1, 1000, 1000);
INSERT INTO venda_pagamentos (venda_id, numero, forma, valor) VALUES (100000, 1, 'pix', 3000);
DROP TABLE temp.instantes; DROP TABLE temp.linhas; DROP TABLE temp.somas;
)SQL";
}

using teste::FusoHorario;

TEST(RelatorioDoPeriodo, IgualAoDasInstrucoesQueSubstituiu) {
    // Store-credit ages count from today: a fixed today for both.
    definir_relogio_do_banco(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1543665600)); });
    for (bool juntas : {false, true}) {
        SCOPED_TRACE(juntas ? "variações juntas" : "variações espalhadas");
        auto banco = abrir_memoria_sem_dados();
        ASSERT_TRUE(banco);
        Pool& pool = *banco->pool;
        teste::PastaTemporaria pasta;
        auto arquivo = abrir_banco((pasta / "loja.db").string());
        ASSERT_TRUE(arquivo);
        for (Pool* p : {&pool, arquivo->pool.get()}) {
            auto c = p->emprestar();
            auto r = (*c)->executar_script("BEGIN;" + loja(juntas) + "COMMIT;");
            ASSERT_TRUE(r) << r.error().depuracao();
        }
        const std::pair<const char*, const char*> periodos[] = {
            {"2018-02-17", "2018-02-17"}, {"2018-02-18", "2018-02-18"}, {"2018-02-16", "2018-02-18"},
            {"2018-11-03", "2018-11-03"}, {"2018-11-04", "2018-11-04"}, {"2018-11-03", "2018-11-05"},
            {"2018-06-30", "2018-07-01"}, {"2018-12-31", "2019-01-01"}, {"2018-01-01", "2018-12-31"},
            {"2017-05-01", "2017-05-02"},
        };
        for (const char* fuso : {"America/Sao_Paulo", "Asia/Kolkata", "Europe/Lisbon"}) {
            FusoHorario tz(fuso);
            for (auto [de, ate] : periodos) {
                SCOPED_TRACE(std::string(fuso) + " " + de + ".." + ate);
                auto novo =
                    com_leitura(pool, [&](const Conexao& c) { return relatorio_do_periodo(c, de, ate); });
                auto antigo = com_conexao(
                    pool, [&](const Conexao& c) { return teste::referencia::relatorio(c, de, ate); });
                auto de_uma = relatorio_do_periodo(pool, de, ate);
                auto paralelo = relatorio_do_periodo(*arquivo->pool, de, ate);
                ASSERT_TRUE(novo) << novo.error().depuracao();
                ASSERT_TRUE(antigo) << antigo.error().depuracao();
                ASSERT_TRUE(de_uma) << de_uma.error().depuracao();
                ASSERT_TRUE(paralelo) << paralelo.error().depuracao();
                const auto esperado = dominio::registro::escrever(*antigo).dump();
                EXPECT_EQ(dominio::registro::escrever(*novo).dump(), esperado);
                EXPECT_EQ(dominio::registro::escrever(*de_uma).dump(), esperado);
                EXPECT_EQ(dominio::registro::escrever(*paralelo).dump(), esperado);
                if (std::string_view(de) == "2018-01-01") {
                    // The store reaches every section: none of the year's figures is empty.
                    EXPECT_GT(novo->vendas.canceladas, 0);
                    EXPECT_GT(novo->vendas.devolvido, 0);
                    EXPECT_GT(novo->crediario.recebido, 0);
                    EXPECT_GT(novo->vendas.receita_com_custo, 0);
                    EXPECT_EQ(novo->vendas.por_hora.size(), 24u);
                    EXPECT_EQ(novo->tamanhos.size(), 5u);
                    EXPECT_EQ(novo->parados.size(), 200u);
                }
            }
        }
        EXPECT_EQ(arquivo->pool->abertas(), 4u);  // three readers and the one that fixed their state
    }
    definir_relogio_do_banco({});
}

}  // namespace
}  // namespace balcora::dados::relatorios
