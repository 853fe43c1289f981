// The schema after every migration: what exists, what upgrades keep, and what
// the database itself refuses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "dados/linhas_apoio.hpp"
#include "dados/banco.hpp"
#include "dados/migracoes.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;
using balcora::teste::PastaTemporaria;

namespace {

// Returns the first column of the first row as an integer. A query that gives no row fails the
// test, so callers can use it to prove that a row exists as well as to read its value. The checks
// are EXPECT because the ASSERT macros need a function that returns void.
std::int64_t numero(const Conexao& c, const std::string& sql) {
    auto st = c.preparar(sql);
    EXPECT_TRUE(st) << sql;
    auto r = st->passo();
    EXPECT_TRUE(r && *r) << sql;
    return st->inteiro(0);
}

// Runs a script that may hold several statements and fails with both the SQL and the database's
// own message. ASSERT leaves only this helper, not the test that called it, so tests whose later
// steps need the rows must look at HasFatalFailure() afterwards.
void executar(const Conexao& c, const std::string& sql) {
    auto r = c.executar_script(sql);
    ASSERT_TRUE(r) << sql << "\n" << r.error().causa;
}

// SQLite answers integrity_check with the single row "ok" when the file structure and indexes
// agree, and foreign_key_check with one row for each reference that has no parent. The second
// check also finds orphans written while foreign keys were off. The column name is quoted because
// table is an SQL keyword.
void banco_integro(const Conexao& c) {
    EXPECT_EQ(linhas(c, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_TRUE(linhas(c, "SELECT \"table\" FROM pragma_foreign_key_check").empty());
}

// Each call gives a separate, empty database that lives as long as its connection, so tests share
// no rows. Foreign keys are switched on here because SQLite keeps that setting per connection and
// the tests rely on references being enforced.
Conexao memoria() {
    auto c = Conexao::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_TRUE(c);
    EXPECT_TRUE(c->executar_script("PRAGMA foreign_keys = ON"));
    return std::move(*c);
}

// Must stay in the byte order SQLite uses for ORDER BY name, where an underscore sorts before
// letters: "venda_promocoes" comes before "vendas". The list also holds sqlite_sequence, which
// SQLite creates itself for AUTOINCREMENT, and the table that records the applied migrations. A
// migration that adds or drops a table has to change this list too.
const std::vector<std::string> tabelas_esperadas = {
    "auditoria", "backup_config", "caixa_movimentos", "cashback_creditos", "cashback_regras", "cashback_usos",
    "categorias", "clientes", "codigo_interno_seq", "condicionais", "condicional_itens", "config_fiscal",
    "config_impressora", "config_pix", "config_protegida", "contas_pagar", "crediario_abertas", "crediario_pagamentos",
    "crediario_parcelas", "crediario_regras", "documentos_fiscais", "estacoes", "estoque_movimentos",
    "estoque_saldos", "exclusoes_em_curso", "fornecedor_codigos", "loja", "migracoes_aplicadas", "notas_compra",
    "numeracao_nfce", "orcamento_itens", "orcamentos", "perfis_tributarios", "produto_fotos", "produtos",
    "promocoes", "rede_config", "selo_usuarios", "series_nfce", "sinc_fila", "sinc_versao", "sqlite_sequence",
    "troca_itens", "trocas", "turnos", "usuarios", "vale_usos", "vales_troca", "variacao_ultima_venda", "variacoes",
    "venda_avulsos",
    "venda_cancelamentos", "venda_itens", "venda_pagamentos", "venda_promocoes", "vendas", "vendedores"};

// These tables are declared STRICT, so SQLite refuses a value that cannot be stored as the
// column's declared type instead of keeping it as it came. The comparison is exact in both
// directions: a table rebuilt by a migration without STRICT fails, and so does a new strict table
// that is not listed here.
const std::vector<std::string> tabelas_strict = {
    "auditoria",     "backup_config",      "config_protegida", "estacoes",    "exclusoes_em_curso",
    "fornecedor_codigos", "loja",          "notas_compra",     "produto_fotos", "rede_config",
    "selo_usuarios", "sinc_fila",          "sinc_versao",      "usuarios"};

// In name order, like the other lists. What these views compute is checked with rows in the view
// tests further down; here only their presence counts.
const std::vector<std::string> visoes_esperadas = {"crediario_em_aberto", "estoque_fora", "vales_saldo",
                                                   "vendas_dinheiro"};

// Holds only indexes with a name of their own. Those SQLite builds for PRIMARY KEY and UNIQUE
// carry a sqlite_ prefix and are filtered out by the query that reads this list. One of them,
// condicionais_abertos, is also expected by name in a query plan below, so renaming it breaks two
// tests.
const std::vector<std::string> indices_esperados = {
    "caixa_movimentos_turno", "cashback_creditos_cliente", "condicionais_abertos", "condicionais_cliente",
    "contas_pagar_abertas", "contas_pagar_duplicata", "crediario_abertas_cliente", "crediario_pagamentos_quando", "crediario_pagamentos_turno",
    "crediario_parcelas_cliente", "crediario_parcelas_vencimento", "documentos_fiscais_situacao",
    "estoque_movimentos_variacao", "orcamentos_abertos", "produtos_categoria", "produtos_ordem", "promocoes_periodo",
    "trocas_criada_em", "trocas_turno", "trocas_venda", "turnos_um_aberto", "vale_usos_vale",
    "variacoes_produto_ativa", "venda_cancelamentos_turno", "venda_itens_variacao", "vendas_cliente",
    "vendas_criada_em", "vendas_turno", "vendas_vendedor"};

// Rebuilding a table in SQLite means dropping it, and its triggers go with it. Comparing the whole
// list catches a migration that rebuilds a table and forgets to create one of its triggers again,
// which would otherwise lift a rule without any error.
const std::vector<std::string> gatilhos_esperados = {
    "auditoria_sem_delete", "auditoria_sem_update", "backup_config_sem_delete", "caixa_movimentos_sem_delete",
    "caixa_movimentos_sem_update", "cashback_creditos_fixos", "cashback_creditos_sem_delete",
    "cashback_usos_sem_delete", "cashback_usos_sem_update", "categorias_de_fabrica_fixas", "categorias_sem_delete",
    "clientes_cpf_fixo", "clientes_removido_fixo", "clientes_sem_delete", "condicionais_fecha_uma_vez",
    "condicionais_sem_delete", "condicional_itens_sem_delete", "condicional_itens_so_aberto",
    "condicional_itens_so_devolucao", "contas_pagar_fecha_uma_vez", "contas_pagar_sem_delete",
    "crediario_abertas_nova", "crediario_abertas_paga", "crediario_abertas_venda_cancelada",
    "crediario_pagamentos_sem_delete", "crediario_pagamentos_sem_update", "crediario_parcelas_sem_delete",
    "crediario_parcelas_sem_update", "documentos_fiscais_identidade", "documentos_fiscais_sem_apagar",
    "estacoes_sem_alteracao", "estacoes_sem_delete", "estoque_movimentos_sem_delete",
    "estoque_movimentos_sem_update", "estoque_movimentos_soma_saldo", "estoque_saldos_sem_delete",
    "notas_compra_sem_delete", "notas_compra_sem_update", "numeracao_nfce_sem_apagar", "numeracao_nfce_so_sobe",
    "orcamento_itens_sem_delete", "orcamento_itens_sem_update", "orcamentos_fecha_uma_vez",
    "orcamentos_sem_delete", "produtos_sem_delete", "promocoes_sem_delete", "promocoes_so_encerra",
    "rede_config_sem_delete", "sinc_loja_i", "sinc_loja_u", "sinc_usuarios_i", "sinc_usuarios_u",
    "troca_itens_ate_o_vendido", "troca_itens_sem_delete", "troca_itens_sem_update", "trocas_sem_delete",
    "trocas_sem_update", "trocas_sem_venda_cancelada", "turnos_fecha_uma_vez", "turnos_sem_delete",
    "usuarios_login_fixo", "usuarios_sem_delete", "usuarios_ultimo_dono", "vale_usos_ate_o_saldo",
    "vale_usos_sem_delete", "vale_usos_sem_update", "vales_troca_sem_delete", "vales_troca_sem_update",
    "variacoes_cria_saldo", "variacoes_identidade_fixa", "variacoes_sem_delete", "venda_avulsos_sem_delete",
    "venda_avulsos_sem_update", "venda_cancelamentos_sem_delete", "venda_cancelamentos_sem_update",
    "venda_itens_sem_delete", "venda_itens_sem_update", "venda_itens_ultima_venda", "venda_pagamentos_sem_delete",
    "venda_pagamentos_sem_update", "venda_promocoes_sem_delete", "venda_promocoes_sem_update",
    "vendas_sem_delete", "vendas_sem_update", "vendedores_codigo_fixo", "vendedores_sem_delete"};

// Rows written while a database stood at some version, tagged with the
// version whose tables they need. Ids are fixed so later rows can refer to them.
struct Passo {
    // The migration that must have been applied before the script can run, matched by number and
    // not by its position in the list.
    std::int64_t versao;
    // One or more statements, run as a script. They may use only the tables and columns that exist
    // at that version, because the upgrade test also runs them on databases that stopped there.
    const char* sql;
};

// The order matters: later scripts refer to ids from earlier ones. Amounts are in cents and
// percentages in hundredths of a percent: 2000 on 4990 takes off 998 and leaves 3992, and cashback
// of 500 on sale 3 (4990) gives 249.5, stored as 250. Sale 1 is paid with 5000 + 5000 for 9980,
// hence change of 20. Variation 1 moves 5 - 7 + 1 + 10 and ends at 9. A version with no new rows
// to keep has no entry. The tests below depend on these numbers, so change them together.
const Passo passos_por_versao[] = {
    {1, "INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja Antiga', '00000000000191');"
        "INSERT INTO usuarios (id, login, nome, perfil, senha_hash) VALUES (1, 'dona', 'Dona', 'dono', 'h');"
        "INSERT INTO estacoes (id, nome, impressao) VALUES ('e1', 'Caixa 2', printf('%064d', 1));"},
    {2, "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES (1, 'Camiseta', 1, 4990, 2000);"
        "INSERT INTO variacoes (id, produto_id, tamanho, cor, codigo) VALUES (1, 1, 'P', 'Azul', '2000000000015'),"
        " (2, 1, 'M', 'Azul', '2000000000022');"
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (1, 'inicial', 5, 'dona'),"
        " (1, 'ajuste', -7, 'dona'), (2, 'inicial', 3, 'dona');"
        "UPDATE codigo_interno_seq SET ultimo = 2;"},
    {3, "INSERT INTO vendedores (id, codigo, nome, comissao) VALUES (1, 1, 'Ana', 500);"
        "INSERT INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'PC', 'dona', 1000);"
        "INSERT INTO caixa_movimentos (turno_id, tipo, valor, usuario) VALUES (1, 'suprimento', 500, 'dona');"
        "INSERT INTO vendas (id, chave, turno_id, operador, vendedor_id, subtotal, desconto, total, troco)"
        " VALUES (1, 'venda-0001', 1, 'dona', 1, 9980, 0, 9980, 20);"
        "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade,"
        " preco_unitario, total) VALUES (1, 1, 1, 'Camiseta', 'P · Azul', '2000000000015', 2, 4990, 9980);"
        "INSERT INTO venda_pagamentos VALUES (1, 1, 'dinheiro', 5000), (1, 2, 'pix', 5000);"
        "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)"
        " VALUES (2, 'venda-0002', 1, 'dona', 4990, 0, 4990, 0);"
        "INSERT INTO venda_pagamentos VALUES (2, 1, 'debito', 4990);"
        "INSERT INTO venda_cancelamentos (venda_id, turno_id, motivo, autorizado_por, operador)"
        " VALUES (2, 1, 'desistiu', 'dona', 'dona');"
        "INSERT INTO config_impressora (computador, json) VALUES ('PC', '{}');"},
    {4, "INSERT INTO clientes (id, nome, cpf, limite) VALUES (1, 'Bia', '52998224725', 50000);"
        "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, cliente_id)"
        " VALUES (3, 'venda-0003', 1, 'dona', 4990, 0, 4990, 0, 1);"
        "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade,"
        " preco_unitario, total, garantia_meses) VALUES (3, 1, 2, 'Camiseta', 'M · Azul', '2000000000022', 1,"
        " 4990, 4990, 3);"
        "INSERT INTO venda_pagamentos VALUES (3, 1, 'crediario', 4990);"
        "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora)"
        " VALUES (1, 3, 1, 1, '2026-02-10', 2495, 100), (2, 3, 1, 2, '2026-03-10', 2495, 100);"
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
        " VALUES (1, 1, 'dinheiro', 2495, 0, 0, 2495, 'dona');"
        "INSERT INTO vales_troca (id, codigo, valor) VALUES (1, 'VT0000AAAA', 4990);"
        "INSERT INTO trocas (id, venda_id, turno_id, operador, motivo, volta_estoque, valor, vale_id)"
        " VALUES (1, 1, 1, 'dona', 'tamanho_ou_cor', 1, 4990, 1);"
        "INSERT INTO troca_itens VALUES (1, 1, 1, 1);"
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (1, 'troca', 1, 'dona');"
        "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)"
        " VALUES (4, 'venda-0004', 1, 'dona', 4990, 0, 4990, 0);"
        "INSERT INTO venda_pagamentos VALUES (4, 1, 'vale_troca', 3000), (4, 2, 'dinheiro', 1990);"
        "INSERT INTO vale_usos (vale_id, venda_id, valor) VALUES (1, 4, 3000);"},
    {5, "INSERT INTO perfis_tributarios (id, nome, dados) VALUES (1, 'Simples', '{}');"
        "UPDATE produtos SET ncm = '61091000', perfil_tributario_id = 1 WHERE id = 1;"
        "INSERT INTO series_nfce VALUES ('PC', 1);"
        "INSERT INTO numeracao_nfce VALUES ('00000000000191', 1, 1);"
        "INSERT INTO documentos_fiscais (venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis,"
        " situacao, valor_centavos, xml, qr_code, url_chave, data_emissao)"
        " VALUES (1, 65, '00000000000191', 1, 1, printf('%044d', 1), 2, 1, 'pendente', 9980, '<x/>', 'qr', 'u',"
        " '2026-01-01');"
        "INSERT INTO config_pix (id, chave, nome, cidade, atualizado_por) VALUES (1, 'a@b.cd', 'LOJA', 'CAMPINAS',"
        " 'dona');"},
    {6, "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)"
        " VALUES (5, 'venda-0005', 1, 'dona', 4990, 490, 4500, 0);"
        "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade,"
        " preco_unitario, total, custo_unitario) VALUES (5, 1, 2, 'Camiseta', 'M · Azul', '2000000000022', 1,"
        " 4990, 4990, 2000);"
        "INSERT INTO venda_pagamentos VALUES (5, 1, 'credito', 4500);"},
    {8, "UPDATE backup_config SET nuvem_ativa = 1, nuvem_texto = '1.0', nuvem_por = 'dona', nuvem_em = 'x';"},
    {9, "INSERT INTO vales_troca (id, codigo, valor) VALUES (2, 'VT0000BBBB', 4500);"
        "INSERT INTO trocas (id, venda_id, operador, motivo, volta_estoque, valor, vale_id, autorizado_por)"
        " VALUES (2, 5, 'op', 'defeito', 0, 4500, 2, 'dona');"
        "INSERT INTO troca_itens VALUES (2, 1, 2, 1);"},
    {10, "INSERT INTO selo_usuarios VALUES (1, printf('%032d', 7));"
         "UPDATE usuarios SET selo = printf('%064d', 9) WHERE id = 1;"},
    {11, "UPDATE usuarios SET permissoes = '[\"vender\"]', vendedor_id = 1 WHERE id = 1;"
         "UPDATE loja SET sessao_minutos = 30;"},
    {12, "INSERT INTO notas_compra (id, chave, numero, serie, emissao, fornecedor_cnpj, fornecedor_nome,"
         " valor_total, xml, usuario) VALUES (1, printf('%044d', 2), 10, 1, '2026-01-02', '11222333000181',"
         " 'Fornecedor', 10000, '<nfe/>', 'dona');"
         "INSERT INTO fornecedor_codigos (fornecedor_cnpj, codigo_fornecedor, variacao_id, fator)"
         " VALUES ('11222333000181', 'CAM-P', 1, 1);"
         "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario)"
         " VALUES (1, 'entrada', 10, 'NF 10', 'dona');"},
    {13, "INSERT INTO variacoes (id, produto_id, tamanho, cor, codigo) VALUES (3, 1, 'G', 'Azul', '2000000000039');"
         "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (3, 'inicial', 4, 'dona');"
         "UPDATE codigo_interno_seq SET ultimo = 3;"},
    {14, "INSERT INTO clientes (id, nome, cpf) VALUES (2, 'Caio', '11144477735');"
         "UPDATE clientes SET nome = 'Cliente removido nº 2', cpf = printf('R%010d', 2), ativo = 0,"
         " removido_em = 'agora', removido_por = 'dona' WHERE id = 2;"
         "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario,"
         " desconto, desconto_autorizado_por) VALUES (2, 1, 'pix', 2495, 0, 0, 2495, 'dona', 95, 'dona');"
         "INSERT INTO produto_fotos (produto_id, jpeg) VALUES (1, CAST(x'FFD8FF' || zeroblob(200) AS BLOB));"
         "UPDATE loja SET politica_troca = 'Trocas em 30 dias.';"},
    {15, "UPDATE produtos SET preco_atacado = 3990, atacado_minimo = 6 WHERE id = 1;"
         "UPDATE clientes SET nascimento = '1990-05-17' WHERE id = 1;"
         "INSERT INTO promocoes (id, nome, tipo, percentual, categoria_id, inicio, fim, criada_por)"
         " VALUES (1, 'Verão', 'percentual', 2000, 1, '2026-01-01', '2026-01-31', 'dona');"
         "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, cliente_id)"
         " VALUES (6, 'venda-0006', 1, 'dona', 4990, 998, 3992, 0, 1);"
         "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade,"
         " preco_unitario, total, preco_cheio, promocao) VALUES (6, 1, 1, 'Camiseta', 'P · Azul',"
         " '2000000000015', 1, 3992, 3992, 4990, 'Verão');"
         "INSERT INTO venda_promocoes VALUES (6, 998);"
         "UPDATE cashback_regras SET percentual = 500;"
         "INSERT INTO cashback_creditos (id, cliente_id, venda_id, valor, restante, vence_em)"
         " VALUES (1, 1, 3, 250, 250, '2026-04-01');"
         "INSERT INTO venda_pagamentos VALUES (6, 1, 'cashback', 200), (6, 2, 'dinheiro', 3792);"
         "INSERT INTO cashback_usos VALUES (6, 1, 200);"
         "UPDATE cashback_creditos SET restante = 50 WHERE id = 1;"
         "INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2026-01-20', 'dona');"
         "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario)"
         " VALUES (1, 2, 2, 4990);"
         "INSERT INTO orcamentos (id, nome, validade, reservar, usuario) VALUES (1, 'Davi', '2999-12-31', 1, 'dona');"
         "INSERT INTO orcamento_itens VALUES (1, 1, 1, 4990);"
         "INSERT INTO contas_pagar (id, descricao, vencimento, valor, nota_compra_id, duplicata, criada_por)"
         " VALUES (1, 'Fornecedor NF 10', '2026-02-01', 10000, 1, '001', 'dona');"},
    {16, "INSERT INTO venda_avulsos VALUES (1, 1, 'Embrulho para presente', 300);"},
};

// Looks for the exact number because versions have gaps (7 is not among the applied ones) and a
// list may skip some in the middle. Neither the list's size nor its last version tells whether a
// given migration is in it.
bool tem_versao(const std::vector<MigracaoEmbutida>& lista, std::int64_t v) {
    return std::any_of(lista.begin(), lista.end(), [v](const auto& m) { return m.versao == v; });
}

// Fills a database with the rows that suit the migrations it has. For a list that ends at 3, the
// scripts of 1, 2 and 3 run and the rest are skipped. A failed script does not stop the loop,
// since the ASSERT only leaves executar, so callers check HasFatalFailure() before trusting the
// rows.
void escrever_linhas(const Conexao& c, const std::vector<MigracaoEmbutida>& aplicadas) {
    for (const auto& p : passos_por_versao)
        if (tem_versao(aplicadas, p.versao)) executar(c, p.sql);
}

// Every table and view with its rows, read through the columns it had at the time.
using Retrato = std::map<std::string, std::pair<std::string, std::vector<std::string>>>;

// For each table or view, keeps the SQL expression that turns a row into one text, together with
// the resulting texts. Storing the expression lets the upgrade test read the same columns again
// later, so columns added meanwhile do not count as a difference. The migration record is left out
// because it must grow during an upgrade, and SQLite's internal tables are left out too.
Retrato retratar(const Conexao& c) {
    Retrato r;
    for (const auto& nome : linhas(c, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') "
                                            "AND name NOT LIKE 'sqlite_%' AND name <> 'migracoes_aplicadas'")) {
        auto colunas = linhas(c, "SELECT name FROM pragma_table_info(?1)", nome);
        std::string expr;
        // Columns id and nome give quote(id) || '|' || quote(nome). Without quote(), a single NULL
        // would turn the whole concatenation into NULL and hide the other columns. It also writes
        // blobs as hexadecimal and tells the text '1' from the number 1.
        for (const auto& col : colunas) expr += (expr.empty() ? "" : " || '|' || ") + ("quote(" + col + ")");
        // Table names and column expressions cannot be bound as parameters, so they are joined
        // into the SQL; both come from the schema itself.
        auto conteudo = linhas(c, "SELECT " + expr + " FROM " + nome);
        // A SELECT without ORDER BY promises no order, and a rebuilt table or a new index may
        // change it. Sorting makes the comparison depend on the content alone. Duplicate rows
        // stay, so losing one of two equal rows still shows.
        std::sort(conteudo.begin(), conteudo.end());
        r[nome] = {expr, conteudo};
    }
    return r;
}

}  // namespace

// Opens a real file through abrir_banco, the path that also builds the connection pool, while the
// other tests apply the migrations straight to a database in memory. Nothing is inserted first, so
// whatever rows are found were put there by the migrations.
TEST(Esquema, ArquivoNovoTemAsTabelasVisoesEGatilhosEsperados) {
    // Locals are destroyed in reverse order: the borrowed connection goes first, then the database
    // with its pool, then the folder that holds the file. Keep the declarations in this order.
    PastaTemporaria pasta;
    auto banco = abrir_banco((pasta / "loja.db").string());
    ASSERT_TRUE(banco) << banco.error().depuracao();
    auto c = banco->pool->emprestar();
    ASSERT_TRUE(c);
    // One dereference opens the result and the other the loan. The reference is valid only while c
    // lives, so c has to stay in scope to the end of the test.
    const Conexao& con = **c;
    // The object type is bound as ?1, and the rows come sorted to match the lists above. Indexes
    // have a query of their own because of the extra filter on automatic names.
    auto nomes = [&](const char* tipo) {
        return linhas(con, "SELECT name FROM sqlite_schema WHERE type = ?1 ORDER BY name", tipo);
    };
    EXPECT_EQ(nomes("table"), tabelas_esperadas);
    EXPECT_EQ(nomes("view"), visoes_esperadas);
    EXPECT_EQ(nomes("trigger"), gatilhos_esperados);
    EXPECT_EQ(linhas(con, "SELECT name FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                          "ORDER BY name"),
              indices_esperados);
    // The list also reports tables of other schemas, such as the temporary one, so the query keeps
    // to main.
    EXPECT_EQ(linhas(con, "SELECT name FROM pragma_table_list WHERE strict = 1 AND schema = 'main' ORDER BY name"),
              tabelas_strict);
    // Both number and description are recorded, so a renamed or renumbered migration fails here.
    // The sequence goes from 6 to 8: the number identifies a migration and is not a count.
    EXPECT_EQ(linhas(con, "SELECT versao || ' ' || descricao FROM migracoes_aplicadas ORDER BY versao"),
              (std::vector<std::string>{"1 base", "2 produtos", "3 caixa", "4 crediario trocas", "5 fiscal",
                                        "6 relatorios", "8 backup nuvem", "9 trocas seguras", "10 selo usuarios",
                                        "11 acessos usuarios", "12 notas compra", "13 velocidade",
                                        "14 excluir lgpd foto", "15 moda", "16 venda avulsa",
                                        "17 relatorio parados", "18 estoque fora abertos",
                                        "19 crediario abertas", "20 ultima venda"}));
    // The seed rows of the single-row tables and the factory categories.
    EXPECT_EQ(linhas(con, "SELECT nome FROM categorias WHERE de_fabrica = 1 ORDER BY id"),
              (std::vector<std::string>{"Moda masculina", "Moda feminina", "Bonés", "Relógios", "Bolsas", "Meias",
                                        "Acessórios de celular", "Mochilas", "Bolas", "Canecas", "Óculos",
                                        "Eletrônicos"}));
    // The key is the name in lower case without accents: "Bonés" becomes "bones" and "Óculos"
    // becomes "oculos". The three ids chosen are names with an accent, where the key differs from
    // the name by more than its capitals.
    EXPECT_EQ(linhas(con, "SELECT chave FROM categorias WHERE id IN (3, 7, 11) ORDER BY id"),
              (std::vector<std::string>{"bones", "acessorios de celular", "oculos"}));
    // The counter for internal codes starts before the first one. The row scripts above set it by
    // hand to 2 and later to 3, in step with the variations they insert.
    EXPECT_EQ(numero(con, "SELECT ultimo FROM codigo_interno_seq WHERE id = 1"), 0);
    // Joining the columns with a slash pins the whole row in one string, and comparing with a
    // vector of one entry also proves that the table was seeded with exactly one row.
    EXPECT_EQ(linhas(con, "SELECT juros_mora || '/' || tolerancia_dias || '/' || parcelas_max FROM crediario_regras"),
              std::vector<std::string>{"100/0/10"});
    EXPECT_EQ(linhas(con, "SELECT percentual || '/' || validade_dias FROM cashback_regras"),
              std::vector<std::string>{"0/90"});
    // The store itself is not seeded, unlike the rule tables: its row has to be inserted, as the
    // row scripts and the synchronisation test do.
    EXPECT_EQ(numero(con, "SELECT count(*) FROM loja"), 0);
    banco_integro(con);
}

// A database stopped at any version, holding rows, reaches the last version
// with every row it had, read through the columns it had.
TEST(Esquema, AtualizarDeCadaVersaoGuardaAsLinhas) {
    const auto& todas = migracoes_embutidas();
    std::vector<std::vector<MigracaoEmbutida>> caminhos;
    // Builds one starting point for each proper prefix: the first migration alone, then the first
    // two, up to all but the last. The full list is left out because it would leave nothing to
    // upgrade.
    for (std::size_t n = 1; n < todas.size(); ++n) caminhos.emplace_back(todas.begin(), todas.begin() + n);
    // Version 16 reached some stores before 14 and 15; those came later, with
    // everything after 16.
    std::vector<MigracaoEmbutida> sem_14_15;
    // Keeps 1 to 13 and then 16. Upgrading from there only works if pending migrations are found
    // by what is recorded as applied: a runner that looked at the highest number would see 16 and
    // skip 14 and 15. It also means that 14 and 15 must be able to run on a schema that already
    // has 16.
    std::copy_if(todas.begin(), todas.end(), std::back_inserter(sem_14_15),
                 [](const auto& m) { return m.versao != 14 && m.versao != 15 && m.versao <= 16; });
    caminhos.push_back(sem_14_15);

    for (const auto& prefixo : caminhos) {
        // Names the starting point in any failure inside the loop; without it, a failed comparison
        // would not tell which upgrade path broke.
        SCOPED_TRACE(testing::Message() << "parado com " << prefixo.size() << " migrações, última "
                                        << prefixo.back().versao);
        auto c = memoria();
        // With a list, only those migrations run, which leaves the database as one that stopped
        // there. The later call without a list brings it to the end.
        ASSERT_TRUE(aplicar_migracoes(c, prefixo));
        escrever_linhas(c, prefixo);
        // The upgrade has no meaning if the rows were not written, so a failed script in the
        // helper ends the test here.
        if (HasFatalFailure()) return;
        // Must come after the rows are written and before the remaining migrations run; everything
        // below is compared with this picture.
        auto antes = retratar(c);
        auto r = aplicar_migracoes(c);
        ASSERT_TRUE(r) << r.error().causa;
        // The record must hold as many entries as there are embedded migrations, whichever were
        // applied before. In the path without 14 and 15, this is the check that shows they were
        // not left behind.
        EXPECT_EQ(numero(c, "SELECT count(*) FROM migracoes_aplicadas"), static_cast<std::int64_t>(todas.size()));
        // Walks only what existed before the upgrade, so new tables are not compared. An old table
        // or view has to keep its name, the columns it had and the same rows; a view redefined
        // later must therefore give equal results through its old columns.
        for (const auto& [nome, conteudo] : antes) {
            SCOPED_TRACE(nome);
            auto depois = linhas(c, "SELECT " + conteudo.first + " FROM " + nome);
            std::sort(depois.begin(), depois.end());
            EXPECT_EQ(depois, conteudo.second);
        }
        banco_integro(c);
        // The kept balance equals the movements, and goes on following them.
        EXPECT_EQ(numero(c, "SELECT count(*) FROM variacoes v JOIN estoque_saldos s ON s.variacao_id = v.id "
                            "WHERE s.saldo <> (SELECT coalesce(sum(quantidade), 0) FROM estoque_movimentos m "
                            "WHERE m.variacao_id = v.id)"),
                  0);
        // The check above joins variations with balances, so a variation with no balance row would
        // simply drop out of it. Equal counts close that gap.
        EXPECT_EQ(numero(c, "SELECT count(*) FROM variacoes"), numero(c, "SELECT count(*) FROM estoque_saldos"));
        // The kept last sale of each variation is the latest of its lines' sales,
        // and follows new lines, an older sale's line included.
        const char* ultimas_diferentes =
            "SELECT count(*) FROM (SELECT i.variacao_id AS vid, MAX(v.criada_em) AS quando FROM venda_itens i "
            "JOIN vendas v ON v.id = i.venda_id GROUP BY i.variacao_id) w FULL JOIN variacao_ultima_venda u "
            "ON u.variacao_id = w.vid WHERE u.quando IS NOT w.quando";
        // Sales exist from version 3 on, so from there the upgrade must have filled this table for
        // lines sold earlier. Without this check, a table left empty together with a query that
        // found no sales would look like agreement. Stops before 3 have no sale lines yet.
        if (tem_versao(prefixo, 3)) EXPECT_GT(numero(c, "SELECT count(*) FROM variacao_ultima_venda"), 0);
        // The full join keeps variations found on only one side, and IS NOT treats NULL as an
        // ordinary value. A missing row, a surplus row and a different date therefore each count
        // as a difference; with <> the first two would vanish as NULL.
        EXPECT_EQ(numero(c, ultimas_diferentes), 0);
        // The ids from 90 up do not meet those of the row scripts. The shift uses INSERT OR IGNORE
        // because databases stopped at 3 or later already have shift 1, while earlier stops have
        // none. Sale 90 is dated one day after sale 91, but its line goes in first.
        executar(c, "INSERT INTO produtos (id, descricao, categoria_id, preco) VALUES (90, 'Novo', 1, 100);"
                    "INSERT INTO variacoes (id, produto_id, codigo) VALUES (90, 90, 'N90');"
                    "INSERT OR IGNORE INTO turnos (id, computador, aberto_por, fundo) VALUES (1, 'PC', 'dona', 0);"
                    "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco, criada_em)"
                    " VALUES (90, 'venda-0090', 1, 'x', 100, 0, 100, 0, '2030-01-02T00:00:00.000Z'),"
                    " (91, 'venda-0091', 1, 'x', 100, 0, 100, 0, '2030-01-01T00:00:00.000Z');"
                    "INSERT INTO venda_itens (venda_id, numero, variacao_id, descricao, variacao, codigo, quantidade,"
                    " preco_unitario, total) VALUES (90, 1, 90, 'x', '', 'x', 1, 100, 100),"
                    " (91, 1, 90, 'x', '', 'x', 1, 100, 100);");
        EXPECT_EQ(numero(c, ultimas_diferentes), 0);
        // The line of the older sale 91 arrives last, so a trigger that just stored the date of
        // the newest line would leave 2030-01-01 here. The later date has to survive.
        EXPECT_EQ(linhas(c, "SELECT quando FROM variacao_ultima_venda WHERE variacao_id = 90"),
                  std::vector<std::string>{"2030-01-02T00:00:00.000Z"});
    }
}

// Starts from the full set of rows because SQLite triggers fire per affected row: on an empty
// table, DELETE would succeed and show nothing. The sentences are compared exactly, so rewording
// one in a migration means changing it here too.
TEST(Esquema, CadaGatilhoRecusaComASuaFrase) {
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    escrever_linhas(c, migracoes_embutidas());
    executar(c,
             "INSERT INTO auditoria (usuario, computador, acao, hash_anterior, hash) VALUES ('a', 'b', 'c', '0', 'h');"
             "UPDATE estacoes SET removida_em = 'x', removida_por = 'dona' WHERE id = 'e1';"
             "INSERT INTO exclusoes_em_curso VALUES ('categorias', 3);"
             "UPDATE condicional_itens SET devolvida = 1 WHERE condicional_id = 1;"
             "UPDATE condicionais SET fechado_em = 'x', fechado_por = 'dona' WHERE id = 1;"
             "UPDATE orcamentos SET situacao = 'cancelado', fechado_em = 'x', fechado_por = 'dona' WHERE id = 1;"
             "UPDATE contas_pagar SET paga_em = 'x', pago_por = 'dona', forma = 'fora' WHERE id = 1;"
             "UPDATE documentos_fiscais SET situacao = 'autorizada';"
             "INSERT INTO vales_troca (id, codigo, valor) VALUES (3, 'VT0000CCCC', 100);"
             "INSERT INTO trocas (id, venda_id, operador, motivo, volta_estoque, valor, vale_id)"
             " VALUES (3, 1, 'dona', 'outro', 1, 4990, 3);"
             "INSERT INTO vales_troca (id, codigo, valor) VALUES (4, 'VT0000DDDD', 100);"
             "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco)"
             " VALUES (7, 'venda-0007', 1, 'dona', 4990, 0, 4990, 0);");
    // The cases below need the state just prepared: a closed loan and quote, a paid bill, an
    // authorised fiscal document, exchange 3, voucher 4 and the unpaid sale 7. Category 3 is
    // marked for exclusion as well, and its deletion must still be refused.
    if (HasFatalFailure()) return;

    // A statement the database must refuse and the exact sentence it must answer with.
    struct Caso {
        const char* sql;
        const char* frase;
    };
    // Setting a fixed column to its own value is refused too, as in codigo = codigo or cpf = cpf:
    // naming the column is enough. Limits are tried one step beyond. Voucher 1 has 4990 - 3000 =
    // 1990 left, so using 1991 fails; the invoice counter stands at 1, so writing 1 again is not
    // an advance. In the second exchange case, the line sold variation 1, so one piece of
    // variation 2 is already above what was sold.
    const Caso casos[] = {
        {"DELETE FROM usuarios", "usuário não pode ser apagado: desative"},
        {"UPDATE usuarios SET perfil = 'gerente'", "a loja precisa de pelo menos um dono ativo"},
        {"UPDATE usuarios SET ativo = 0", "a loja precisa de pelo menos um dono ativo"},
        {"UPDATE usuarios SET login = 'outra'", "o login não pode ser alterado"},
        {"UPDATE auditoria SET acao = 'x'", "a auditoria não pode ser alterada"},
        {"DELETE FROM auditoria", "a auditoria não pode ser apagada"},
        {"DELETE FROM rede_config", "configuração da rede não pode ser apagada"},
        {"DELETE FROM backup_config", "configuração do backup não pode ser apagada"},
        {"DELETE FROM estacoes", "caixa pareado não pode ser apagado: remova"},
        {"UPDATE estacoes SET removida_por = 'outro'", "caixa pareado não pode ser alterado"},
        {"UPDATE estacoes SET nome = 'Outro'", "caixa pareado não pode ser alterado"},
        {"DELETE FROM categorias WHERE id = 3", "categoria não pode ser apagada: desative"},
        {"UPDATE categorias SET nome = nome WHERE id = 3", "categoria de fábrica não pode ser renomeada"},
        {"DELETE FROM produtos", "produto não pode ser apagado: desative"},
        {"DELETE FROM variacoes", "variação não pode ser apagada: desative"},
        {"UPDATE variacoes SET codigo = codigo WHERE id = 1",
         "tamanho, cor e código da variação não mudam: crie outra variação"},
        {"UPDATE estoque_movimentos SET quantidade = 1", "movimento de estoque não pode ser alterado: lance um ajuste"},
        {"DELETE FROM estoque_movimentos", "movimento de estoque não pode ser apagado: lance um ajuste"},
        {"DELETE FROM estoque_saldos", "saldo de estoque não pode ser apagado"},
        {"DELETE FROM vendedores", "vendedor não pode ser apagado: desative"},
        {"UPDATE vendedores SET codigo = 1", "o número do vendedor não muda"},
        {"DELETE FROM turnos", "turno de caixa não pode ser apagado"},
        {"UPDATE turnos SET fundo = 0", "turno de caixa já fechado não muda"},
        {"UPDATE caixa_movimentos SET valor = 1", "movimento de caixa não pode ser alterado"},
        {"DELETE FROM caixa_movimentos", "movimento de caixa não pode ser apagado"},
        {"UPDATE vendas SET troco = 0", "venda não pode ser alterada: cancele com a senha do dono"},
        {"DELETE FROM vendas", "venda não pode ser apagada: cancele com a senha do dono"},
        {"UPDATE venda_itens SET quantidade = 1", "item de venda não pode ser alterado"},
        {"DELETE FROM venda_itens", "item de venda não pode ser apagado"},
        {"UPDATE venda_avulsos SET valor = 1", "linha avulsa da venda não pode ser alterada"},
        {"DELETE FROM venda_avulsos", "linha avulsa da venda não pode ser apagada"},
        {"UPDATE venda_pagamentos SET valor = 1", "pagamento não pode ser alterado"},
        {"DELETE FROM venda_pagamentos", "pagamento não pode ser apagado"},
        {"UPDATE venda_cancelamentos SET motivo = 'outro'", "cancelamento não pode ser alterado"},
        {"DELETE FROM venda_cancelamentos", "cancelamento não pode ser apagado"},
        {"DELETE FROM clientes WHERE id = 1", "cliente não pode ser apagado: desative"},
        {"UPDATE clientes SET cpf = cpf WHERE id = 1", "o CPF do cliente não muda: cadastre outro cliente"},
        {"UPDATE clientes SET nome = 'Outro' WHERE id = 2",
         "cadastro removido a pedido do cliente (LGPD) não pode ser alterado"},
        {"UPDATE crediario_parcelas SET valor = 1", "parcela não pode ser alterada"},
        {"DELETE FROM crediario_parcelas", "parcela não pode ser apagada"},
        {"UPDATE crediario_pagamentos SET usuario = 'x'", "pagamento de parcela não pode ser alterado"},
        {"DELETE FROM crediario_pagamentos", "pagamento de parcela não pode ser apagado"},
        {"UPDATE vales_troca SET valor = 1", "vale-troca não pode ser alterado"},
        {"DELETE FROM vales_troca", "vale-troca não pode ser apagado"},
        {"UPDATE trocas SET observacao = 'x'", "troca não pode ser alterada"},
        {"DELETE FROM trocas", "troca não pode ser apagada"},
        {"UPDATE troca_itens SET quantidade = 1", "item de troca não pode ser alterado"},
        {"DELETE FROM troca_itens", "item de troca não pode ser apagado"},
        {"INSERT INTO trocas (venda_id, operador, motivo, volta_estoque, valor, vale_id)"
         " VALUES (2, 'dona', 'outro', 1, 100, 4)",
         "venda cancelada não aceita troca"},
        // Item 1 of sale 1 sold 2 pieces and exchange 1 already took one back.
        {"INSERT INTO troca_itens VALUES (3, 1, 1, 2)", "troca acima do vendido"},
        {"INSERT INTO troca_itens VALUES (3, 1, 2, 1)", "troca acima do vendido"},
        {"UPDATE vale_usos SET valor = 1", "uso de vale-troca não pode ser alterado"},
        {"DELETE FROM vale_usos", "uso de vale-troca não pode ser apagado"},
        {"INSERT INTO vale_usos (vale_id, venda_id, valor) VALUES (1, 7, 1991)", "saldo do vale-troca insuficiente"},
        {"UPDATE numeracao_nfce SET ultimo = 1", "a numeração da NFC-e só avança"},
        {"DELETE FROM numeracao_nfce", "a numeração da NFC-e não pode ser apagada"},
        {"UPDATE documentos_fiscais SET xml = '<y/>'", "a identidade do documento fiscal não pode mudar"},
        {"UPDATE documentos_fiscais SET numero = 2", "a identidade do documento fiscal não pode mudar"},
        {"DELETE FROM documentos_fiscais", "documento fiscal não pode ser apagado"},
        {"UPDATE notas_compra SET usuario = 'x'", "nota de compra lançada não pode ser alterada"},
        {"DELETE FROM notas_compra", "nota de compra lançada não pode ser apagada: lance um ajuste de estoque"},
        {"DELETE FROM promocoes", "promoção não pode ser apagada: encerre"},
        {"UPDATE promocoes SET fim = '2026-02-28'", "promoção não muda: encerre e crie outra"},
        {"UPDATE venda_promocoes SET valor = 1", "promoção da venda não pode ser alterada"},
        {"DELETE FROM venda_promocoes", "promoção da venda não pode ser apagada"},
        {"DELETE FROM cashback_creditos", "crédito de cashback não pode ser apagado"},
        {"UPDATE cashback_creditos SET vence_em = '2026-05-01'", "crédito de cashback não muda"},
        {"UPDATE cashback_usos SET valor = 1", "uso de cashback não pode ser alterado"},
        {"DELETE FROM cashback_usos", "uso de cashback não pode ser apagado"},
        {"DELETE FROM condicionais", "condicional não pode ser apagado"},
        {"UPDATE condicionais SET observacao = 'x'", "condicional já fechado não muda"},
        {"DELETE FROM condicional_itens", "peça do condicional não pode ser apagada"},
        {"UPDATE condicional_itens SET devolvida = 2", "peça do condicional não muda depois do acerto"},
        {"INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) VALUES (1, 1, 1, 10)",
         "condicional já fechado não recebe peças"},
        {"DELETE FROM orcamentos", "orçamento não pode ser apagado: cancele"},
        {"UPDATE orcamentos SET nome = 'x'", "orçamento já fechado não muda"},
        {"UPDATE orcamento_itens SET quantidade = 2", "item do orçamento não pode ser alterado"},
        {"DELETE FROM orcamento_itens", "item do orçamento não pode ser apagado"},
        {"DELETE FROM contas_pagar", "conta a pagar não pode ser apagada: cancele"},
        {"UPDATE contas_pagar SET cancelada_em = 'x', cancelada_por = 'dona'",
         "conta a pagar já paga ou cancelada não muda"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql);
        auto r = c.executar(caso.sql);
        // A statement that got through would have changed or deleted rows that later cases need,
        // and there would be no error to read on the next line, so the test stops at once.
        ASSERT_FALSE(r);
        // Failure alone is not enough: deleting a sale, for instance, could also be stopped by a
        // foreign key. The sentence shows that the intended trigger answered.
        EXPECT_EQ(r.error().causa, caso.frase);
    }
}

// The CHECKs and unique keys the Parts call out, each refused; and the
// changes the triggers must let through.
TEST(Esquema, RestricoesRecusamEPermitemOQueAsRegrasDizem) {
    // Unlike the previous test, nothing is closed beforehand: the shift, the loan, the quote and
    // the bill are still open and the promotion is active, which the accepted changes below depend
    // on.
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    escrever_linhas(c, migracoes_embutidas());
    // Instalments 1 and 2 are already paid by the row scripts. This unpaid one of 1000 is used on
    // both sides of the late fee limit: 21 is refused and 20 accepted, which is 2 percent of the
    // instalment.
    executar(c, "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora)"
                " VALUES (3, 1, 1, 1, '2026-06-01', 1000, 100)");
    if (HasFatalFailure()) return;
    // Several entries sit just past a limit. 'p' and 'AZUL' clash with 'P' and 'Azul', so sizes
    // and colours are unique regardless of case. The photo has 3 + 96 = 99 bytes, too small, while
    // the 203 bytes of the row scripts pass. A remaining credit of 251 exceeds the 250 granted,
    // and paying for 3 when taking 3 is no promotion. The shift is closed without the counted
    // amount, and the quote is marked as sold without its sale.
    const char* recusados[] = {
        "INSERT INTO codigo_interno_seq VALUES (2, 0)",
        "INSERT INTO variacoes (produto_id, tamanho, cor, codigo) VALUES (1, 'p', 'AZUL', 'X1')",
        "INSERT INTO variacoes (produto_id, tamanho, cor, codigo) VALUES (1, 'GG', 'Azul', '2000000000015')",
        "UPDATE produtos SET ncm = '6109100A'",
        "INSERT INTO produto_fotos (produto_id, jpeg) VALUES (1, CAST(x'FFD8FF' || zeroblob(96) AS BLOB))",
        "INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('PC', 'dona', 0)",
        "UPDATE turnos SET fechado_em = 'x', fechado_por = 'dona', esperado = 0",
        "INSERT INTO vendas (chave, turno_id, operador, subtotal, desconto, total, troco)"
        " VALUES ('venda-0099', 1, 'x', 100, 100, 0, 0)",
        "INSERT INTO vendas (chave, turno_id, operador, subtotal, desconto, total, troco)"
        " VALUES ('venda-0001', 1, 'x', 100, 0, 100, 0)",
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
        " VALUES (3, 1, 'pix', 1000, 21, 0, 1021, 'x')",
        "INSERT INTO clientes (nome, cpf) VALUES ('Outra Bia', '52998224725')",
        "UPDATE clientes SET nascimento = '17/05/1990' WHERE id = 1",
        "INSERT INTO promocoes (nome, tipo, percentual, produto_id, categoria_id, inicio, fim, criada_por)"
        " VALUES ('Dupla', 'percentual', 1000, 1, 1, '2026-01-01', '2026-01-02', 'x')",
        "INSERT INTO promocoes (nome, tipo, leve, pague, produto_id, inicio, fim, criada_por)"
        " VALUES ('Leve', 'leve_pague', 3, 3, 1, '2026-01-01', '2026-01-02', 'x')",
        "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por)"
        " VALUES ('Muito', 'percentual', 9001, 1, '2026-01-01', '2026-01-02', 'x')",
        "UPDATE cashback_creditos SET restante = 251",
        "INSERT INTO series_nfce VALUES ('PC2', 1)",
        "INSERT INTO perfis_tributarios (nome, dados) VALUES ('simples', '{}')",
        "INSERT INTO contas_pagar (descricao, vencimento, valor, criada_por) VALUES ('Zero', '2026-01-01', 0, 'x')",
        "INSERT INTO contas_pagar (descricao, vencimento, valor, nota_compra_id, duplicata, criada_por)"
        " VALUES ('Repetida', '2026-01-01', 10, 1, '001', 'x')",
        "INSERT INTO notas_compra (chave, numero, serie, emissao, fornecedor_cnpj, fornecedor_nome, valor_total,"
        " xml, usuario) SELECT chave, 1, 1, 'x', '11222333000181', 'F', 0, '', 'x' FROM notas_compra",
        "UPDATE orcamentos SET situacao = 'vendido', fechado_em = 'x', fechado_por = 'x'",
    };
    for (const char* sql : recusados) {
        SCOPED_TRACE(sql);
        auto r = c.executar(sql);
        ASSERT_FALSE(r);
        // A misspelt column would make a statement fail as well, so the error must also report
        // itself as a constraint.
        EXPECT_TRUE(r.error().restricao()) << r.error().causa;
    }
    // The entries run in order on one database and build on each other. The instalment is paid
    // while the shift is open, before the entry that closes it. The bill for invoice 1, duplicate
    // '001', is cancelled first; only then can the same pair be entered again, which was refused
    // above while the first bill stood. The photo has 3 + 204797 = 204800 bytes and replaces the
    // one the product already had.
    const char* aceitos[] = {
        "UPDATE categorias SET ativa = 0 WHERE id = 3",
        "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
        " VALUES (3, 1, 'pix', 1000, 20, 0, 1020, 'x')",
        "INSERT INTO produto_fotos (produto_id, jpeg) VALUES (1, CAST(x'FFD8FF' || zeroblob(204797) AS BLOB))"
        " ON CONFLICT (produto_id) DO UPDATE SET jpeg = excluded.jpeg",
        "UPDATE promocoes SET ativa = 0",
        "UPDATE cashback_creditos SET restante = 0",
        "UPDATE numeracao_nfce SET ultimo = 2",
        "UPDATE documentos_fiscais SET xml = '<z/>', situacao = 'cancelada'",
        "UPDATE turnos SET fechado_em = 'x', fechado_por = 'dona', contado = 0, esperado = 0",
        "UPDATE contas_pagar SET cancelada_em = 'x', cancelada_por = 'dona'",
        "INSERT INTO contas_pagar (descricao, vencimento, valor, nota_compra_id, duplicata, criada_por)"
        " VALUES ('De novo', '2026-01-01', 10, 1, '001', 'x')",
        // A product entered by mistake leaves with its initial stock while marked.
        "INSERT INTO produtos (id, descricao, categoria_id, preco) VALUES (9, 'Errado', 2, 100);"
        "INSERT INTO variacoes (id, produto_id, codigo) VALUES (9, 9, 'ERRADO');"
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (9, 'inicial', 2, 'x');"
        "INSERT INTO exclusoes_em_curso VALUES ('produtos', 9);"
        "DELETE FROM estoque_movimentos WHERE variacao_id = 9; DELETE FROM estoque_saldos WHERE variacao_id = 9;"
        "DELETE FROM variacoes WHERE id = 9; DELETE FROM produtos WHERE id = 9;"
        "DELETE FROM exclusoes_em_curso;",
    };
    // The last entry holds several statements, hence the script call. It marks product 9 before
    // deleting, since the same deletions are refused without a mark, then removes movements,
    // balance, variation and product in that order, children before parents, so that no foreign
    // key is broken. The mark goes last.
    for (const char* sql : aceitos) {
        SCOPED_TRACE(sql);
        auto r = c.executar_script(sql);
        EXPECT_TRUE(r) << r.error().causa;
    }
    {
        // Ending a promotion is one-way. The list above has just set it to inactive, and the same
        // column may not go back to active.
        auto r = c.executar("UPDATE promocoes SET ativa = 1");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().causa, "promoção não muda: encerre e crie outra");
    }
    // Shows that the accepted changes, above all the removal of a whole product, left no reference
    // without its parent.
    banco_integro(c);
}

TEST(Esquema, VisoesContamOQueAsRegrasDizem) {
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    escrever_linhas(c, migracoes_embutidas());
    if (HasFatalFailure()) return;
    // Sale 1: 50,00 cash for 99,80 with 0,20 change; sale 2 paid by card.
    EXPECT_EQ(numero(c, "SELECT dinheiro FROM vendas_dinheiro WHERE venda_id = 1"), 4980);
    // Sale 2 must still have a row in the view, with zero cash: reading a number from a query
    // without rows would fail. It is also a cancelled sale, and the view lists it all the same.
    EXPECT_EQ(numero(c, "SELECT dinheiro FROM vendas_dinheiro WHERE venda_id = 2"), 0);
    // Voucher 1 (49,90) paid 30,00 of sale 4; cancelling that sale gives it back.
    EXPECT_EQ(numero(c, "SELECT saldo FROM vales_saldo WHERE vale_id = 1"), 1990);
    // Uses of a voucher cannot be deleted, so the row for 3000 stays in its table. The balance
    // returns to 4990 only because the view stops counting uses whose sale was cancelled.
    executar(c, "INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador)"
                " VALUES (4, 'cliente desistiu', 'dona', 'dona')");
    EXPECT_EQ(numero(c, "SELECT saldo FROM vales_saldo WHERE vale_id = 1"), 4990);
    // Both instalments of sale 3 are paid; a new one of a cancelled sale stays out.
    EXPECT_EQ(numero(c, "SELECT count(*) FROM crediario_em_aberto"), 0);
    // Sale 4 was cancelled a few lines above and sale 1 was not. Here the instalment arrives after
    // the cancellation, so the check has to happen when the instalment is inserted, not only when
    // a sale is cancelled.
    executar(c, "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora)"
                " VALUES (4, 1, 1, '2026-05-01', 100, 100), (1, 1, 1, '2026-05-01', 100, 100)");
    EXPECT_EQ(linhas(c, "SELECT venda_id FROM crediario_em_aberto"), std::vector<std::string>{"1"});
    // Two pieces out on consignment and one reserved until far ahead; a quote
    // whose date has passed, or that reserves nothing, does not count.
    EXPECT_EQ(linhas(c, "SELECT variacao_id || ':' || quantidade || '=' || em_condicional || '+' || reservado "
                              "FROM estoque_fora ORDER BY variacao_id"),
              (std::vector<std::string>{"1:1=0+1", "2:2=2+0"}));
    // Yesterday is worked out when the test runs, in local time, so the quote is expired on
    // whatever day that is. Both quotes use variation 3, which has nothing else out, so a wrongly
    // counted piece would make a row appear for it.
    executar(c, "INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES (2, date('now', 'localtime', '-1 day'), 1, 'x');"
                "INSERT INTO orcamento_itens VALUES (2, 3, 1, 10);"
                "INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES (3, '2999-01-01', 0, 'x');"
                "INSERT INTO orcamento_itens VALUES (3, 3, 1, 10);");
    EXPECT_EQ(numero(c, "SELECT count(*) FROM estoque_fora WHERE variacao_id = 3"), 0);
    // An open loan counts what has not come back yet; a closed one, nothing.
    executar(c, "INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (2, 1, '2026-01-20', 'x'), "
                "(3, 1, '2026-01-20', 'x');"
                "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario)"
                " VALUES (2, 3, 3, 10), (3, 3, 5, 10);"
                "UPDATE condicional_itens SET devolvida = 1 WHERE condicional_id = 2;"
                "UPDATE condicionais SET fechado_em = 'x', fechado_por = 'x' WHERE id = 3;");
    // Loan 2 took 3 pieces and got 1 back, which leaves 2. Loan 3 took 5 but is closed and adds
    // nothing, although none is marked as returned. Its items had to be inserted before closing,
    // since a closed loan refuses new ones. The two quotes still reserve nothing.
    EXPECT_EQ(linhas(c, "SELECT quantidade || '=' || em_condicional || '+' || reservado FROM estoque_fora "
                        "WHERE variacao_id = 3"),
              std::vector<std::string>{"2=2+0"});
    // The kept balance: +5 then -7 is -2, and every movement adds to it.
    EXPECT_EQ(numero(c, "SELECT saldo FROM estoque_saldos WHERE variacao_id = 3"), 4);
    // The new variation must get its balance row at once, at zero, without any movement. The
    // movements that follow then have a row to add to.
    executar(c, "INSERT INTO variacoes (id, produto_id, tamanho, cor, codigo) VALUES (4, 1, 'GG', 'Azul', 'GG1')");
    EXPECT_EQ(numero(c, "SELECT saldo FROM estoque_saldos WHERE variacao_id = 4"), 0);
    executar(c, "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (4, 'entrada', 5, 'x');"
                "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) VALUES (4, 'ajuste', -7, 'x')");
    // A balance may go below zero: the schema accepts taking out more than was recorded as
    // received.
    EXPECT_EQ(numero(c, "SELECT saldo FROM estoque_saldos WHERE variacao_id = 4"), -2);
}

// The pieces out are read on every scan and every row of the product list:
// walking the items of every loan ever made would grow with the shop's whole
// consignment history, so the reads start from the open loans.
TEST(Esquema, PecasForaPartemDosCondicionaisAbertos) {
    // No rows are needed: the test reads how SQLite plans the queries and does not run them. The
    // first query looks up one variation by id, the second does it for a row found by its code.
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    for (const char* sql : {
             "SELECT COALESCE((SELECT quantidade FROM estoque_fora WHERE variacao_id = ?1), 0)",
             "SELECT COALESCE((SELECT quantidade FROM estoque_fora WHERE variacao_id = v.id), 0) "
             "FROM variacoes v WHERE v.codigo = ?1",
         }) {
        SCOPED_TRACE(sql);
        // EXPLAIN QUERY PLAN gives one row per step with the readable description in column 3, and
        // the parameter can stay unbound because nothing is executed.
        auto st = c.preparar(std::string("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_TRUE(st);
        // A failed step ends the reading loop just like the last row does. An empty plan cannot
        // pass, because the first check below needs text to be found.
        std::string plano;
        while (st->passo().value_or(false)) plano += st->texto(3) + "\n";
        // The letters c and ci are the aliases used inside the view and appear as such in the
        // plan, so renaming an alias or the index breaks this check even if the plan stays as
        // good. The space after c keeps it from matching ci.
        EXPECT_NE(plano.find("SCAN c USING INDEX condicionais_abertos"), std::string::npos) << plano;
        // The loan items may be reached by an index search from each open loan, but not by a scan,
        // which would visit the pieces of closed loans too.
        EXPECT_EQ(plano.find("SCAN ci"), std::string::npos) << plano;
    }
}

// The open instalments kept apart are the ones with no payment whose sale
// was not cancelled, whatever comes first; and what a customer owes is read
// from them, in steps that do not follow the instalments she already paid.
TEST(Esquema, CrediarioEmAbertoSeguePagamentosECancelamentos) {
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    // Works the answer out from the base tables: instalments without a payment and without a
    // cancelled sale. The rows are joined into one text ordered by id, so the two results can be
    // compared directly.
    const std::string pela_definicao =
        "SELECT group_concat(id || ':' || cliente_id || ':' || valor, ' ') FROM (SELECT p.* FROM crediario_parcelas p "
        "WHERE NOT EXISTS (SELECT 1 FROM crediario_pagamentos g WHERE g.parcela_id = p.id) AND NOT EXISTS "
        "(SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = p.venda_id) ORDER BY p.id)";
    const std::string pela_visao =
        "SELECT group_concat(id || ':' || cliente_id || ':' || valor, ' ') FROM (SELECT * FROM crediario_em_aberto "
        "ORDER BY id)";
    // Foreign keys are off because these instalments have no sales, customers or shift behind
    // them, and because some rows arrive before their parents. Instalment 1 is paid afterwards,
    // and sale 2 of instalment 3 is cancelled afterwards. For 5 the payment comes first, and for 6
    // the cancellation of sale 4 comes first. That leaves 2, 4 and 7 open. Each value doubles the
    // one before, so a total shows which instalments are in it.
    executar(c,
             "PRAGMA foreign_keys = OFF;"
             "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES"
             " (1, 1, 1, 1, '2026-01-10', 100, 1), (2, 1, 1, 2, '2026-02-10', 200, 1),"
             " (3, 2, 2, 1, '2026-01-10', 400, 1), (4, 3, 1, 1, '2026-01-10', 800, 1);"
             "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
             " VALUES (1, 1, 'dinheiro', 100, 0, 0, 100, 'x');"
             "INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador) VALUES (2, 'engano', 'x', 'x');"
             "INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador) VALUES (4, 'engano', 'x', 'x');"
             "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario)"
             " VALUES (5, 1, 'dinheiro', 100, 0, 0, 100, 'x');"
             "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) VALUES"
             " (5, 5, 1, 1, '2026-01-10', 1600, 1), (6, 4, 2, 1, '2026-01-10', 3200, 1),"
             " (7, 6, 2, 1, '2026-01-10', 6400, 1);");
    EXPECT_EQ(linhas(c, pela_visao), linhas(c, pela_definicao));
    // The two queries could agree and both be wrong, so the expected result is also written out:
    // instalment, customer and value.
    EXPECT_EQ(linhas(c, pela_visao), std::vector<std::string>{"2:1:200 4:1:800 7:2:6400"});

    const std::string devido = "SELECT COALESCE(SUM(valor), 0), MIN(vencimento) FROM crediario_em_aberto WHERE cliente_id = ?1";
    // Reads what customer 1 owes, 200 + 800 = 1000, and returns how many virtual machine
    // instructions SQLite used. The aggregate does its work before giving its single row, so one
    // step covers the whole cost. The last argument resets the counter, so no count carries over
    // to a later reading. Counting instructions instead of time makes the result repeatable.
    auto passos = [&] {
        auto st = c.preparar(devido);
        st->com(std::int64_t{1});
        EXPECT_TRUE(st->passo().value_or(false));
        EXPECT_EQ(st->inteiro(0), 1000);
        return sqlite3_stmt_status(st->bruto(), SQLITE_STMTSTATUS_VM_STEP, 1);
    };
    const int antes = passos();
    // Adds 600 instalments with ids 101 to 700 for the same customer, 12 for each of the sales 100
    // to 149, and pays them. They fall due before the open ones, so one that was still counted
    // would change both the sum and the earliest date.
    executar(c,
             "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 600) "
             "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
             "SELECT 100 + i, 100 + (i - 1) / 12, 1, 1 + (i - 1) % 12, '2025-01-10', 50, 1 FROM s;"
             "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
             "SELECT id, 1, 'dinheiro', 50, 0, 0, 50, 'x' FROM crediario_parcelas WHERE id > 100;");
    // The count must be equal, not just close: the same two open instalments are visited, whatever
    // the customer has paid. Reading through the paid ones, even by an index, would add
    // instructions for each.
    EXPECT_EQ(passos(), antes);
}

TEST(Esquema, VersaoDoCatalogoSobeSoComOQueAsEstacoesRecebem) {
    auto c = memoria();
    ASSERT_TRUE(aplicar_migracoes(c));
    // Read again on each call, because the triggers on the store and user tables change this
    // number as a side effect of the statements below.
    auto versao = [&] { return numero(c, "SELECT versao FROM sinc_versao WHERE id = 1"); };
    EXPECT_EQ(versao(), 1);
    executar(c, "INSERT INTO loja (id, nome) VALUES (1, 'Loja');");
    executar(c, "INSERT INTO usuarios (id, login, nome, perfil, senha_hash) VALUES (1, 'dona', 'Dona', 'dono', 'h')");
    // One insert in each table raises the version by one: 1 becomes 2 with the store and 3 with
    // the user.
    EXPECT_EQ(versao(), 3);
    // Failed attempts, lockout, seal, permissions and linked seller leave the version where it
    // was. If they raised it, a mistyped password would look like a catalogue change to the
    // stations.
    executar(c, "UPDATE usuarios SET tentativas_falhas = 2, bloqueado_ate = 'x', selo = NULL, permissoes = '[]',"
                " vendedor_id = 3");
    EXPECT_EQ(versao(), 3);
    executar(c, "UPDATE usuarios SET nome = 'Dona Maria'");
    executar(c, "UPDATE loja SET sessao_minutos = 10");
    // The user's name and the store's session minutes each count, taking 3 to 5. A new column on
    // either table needs a decision about which side it belongs to, and a case here.
    EXPECT_EQ(versao(), 5);
}
