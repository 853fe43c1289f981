/*
 * Checks the audit log as a hash chain: each record stores the hash of the one before it and a
 * hash over that value and its own fields. The tests append through the logging functions, read
 * the raw rows back in id order and recompute or compare the links. They also try to alter and
 * delete rows by direct SQL, append from several threads at once, and append while another
 * connection holds the write lock.
 */
#include "dados/auditoria.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "dados/banco.hpp"

using namespace balcora::dados;
using balcora::teste::PastaTemporaria;

namespace {

struct Registro {
    std::string quando, usuario, computador, acao, detalhe, anterior, hash;
};

// Rows come in id order, so neighbours in the vector are neighbours in the chain. The borrowed
// connection goes back to the pool on return.
std::vector<Registro> ler_tudo(Pool& pool) {
    auto c = pool.emprestar();
    EXPECT_TRUE(c);
    auto st = (*c)->preparar(
        "SELECT quando, usuario, computador, acao, detalhe, hash_anterior, hash FROM auditoria ORDER BY id");
    std::vector<Registro> v;
    while (*st->passo())
        v.push_back({st->texto(0), st->texto(1), st->texto(2), st->texto(3), st->texto(4), st->texto(5),
                     st->texto(6)});
    return v;
}

}  // namespace

TEST(Auditoria, HashSobreCamposComTamanhoEmBytes) {
    // Independently computed: SHA-256 of each field prefixed by its 8-byte big-endian length.
    EXPECT_EQ(hash_auditoria("", "", "", "", "", ""),
              "17b0761f87b081d5cf10757ccc89f12be355c70e2e29df288b65b30710dcbcd1");
    // Field boundaries matter: moving a byte between two fields changes the hash.
    EXPECT_NE(hash_auditoria(HASH_INICIAL, "a", "bc", "", "", ""), hash_auditoria(HASH_INICIAL, "ab", "c", "", "", ""));
    // "ã" is two bytes in the length prefix.
    EXPECT_NE(hash_auditoria("", "", "ã", "", "", ""), hash_auditoria("", "", "a", "", "", ""));
}

TEST(Auditoria, CadeiaComecaEmZerosERecalculaCadaRegistro) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    ASSERT_TRUE(registrar_auditoria(*banco->pool, {"dono", "CAIXA-1", "loja_renomeada", R"({"nome":"Loja"})"}));
    // Empty fields are accepted and take their place in the chain like any other record.
    ASSERT_TRUE(registrar_auditoria(*banco->pool, {"", "", "", ""}));
    // The keys are given out of order at both levels on purpose: the JSON type sorts them, so b, a
    // is stored as a, b and the inner d, c as c, d, giving one fixed text to hash.
    ASSERT_TRUE(auditar(*banco->pool, "CAIXA-1", "sistema", "teste", nlohmann::json{{"b", 1}, {"a", {{"d", 2}, {"c", "ã"}}}}));

    auto v = ler_tudo(*banco->pool);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].anterior, HASH_INICIAL);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The form is YYYY-MM-DDTHH:MM:SS.mmmZ: 10 characters of date, the T at index 10, 12 of
        // time and the final Z make 24.
        EXPECT_EQ(v[i].quando.size(), 24u);
        EXPECT_EQ(v[i].quando[10], 'T');
        EXPECT_EQ(v[i].quando.back(), 'Z');
        EXPECT_EQ(v[i].hash, hash_auditoria(v[i].anterior, v[i].quando, v[i].usuario, v[i].computador, v[i].acao,
                                            v[i].detalhe));
        if (i > 0) {
            EXPECT_EQ(v[i].anterior, v[i - 1].hash);
        }
    }
    EXPECT_EQ(v[2].detalhe, R"({"a":{"c":"ã","d":2},"b":1})");
}

TEST(Auditoria, RegistrosNaoMudamNemSomem) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    ASSERT_TRUE(registrar_auditoria(*banco->pool, {"dono", "PC", "acao", "{}"}));
    auto c = banco->pool->emprestar();
    // Plain SQL goes round the logging functions, so the refusal has to come from the database
    // itself.
    auto upd = (*c)->executar("UPDATE auditoria SET acao = 'outra'");
    ASSERT_FALSE(upd);
    EXPECT_NE(upd.error().causa.find("a auditoria não pode ser alterada"), std::string::npos);
    auto del = (*c)->executar("DELETE FROM auditoria");
    ASSERT_FALSE(del);
    EXPECT_NE(del.error().causa.find("a auditoria não pode ser apagada"), std::string::npos);
}

// If two threads read the same last hash before either wrote, two records would share one
// predecessor and the comparison of neighbours at the end would fail. Four threads of 10 records
// must leave exactly 40.
TEST(Auditoria, AnotacoesSimultaneasNaoBifurcamACadeia) {
    PastaTemporaria pasta;
    auto banco = abrir_banco((pasta / "loja.db").string());
    ASSERT_TRUE(banco);
    std::vector<std::thread> ts;
    std::atomic<int> falhas = 0;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                if (!registrar_auditoria(*banco->pool, {"u", "pc", "acao", std::to_string(t * 100 + i)})) ++falhas;
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(falhas.load(), 0);
    auto v = ler_tudo(*banco->pool);
    ASSERT_EQ(v.size(), 40u);
    for (std::size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i].anterior, v[i - 1].hash);
}

TEST(Auditoria, TravaDeEscritaAlheiaFazAAnotacaoFalharSemDeixarRastro) {
    PastaTemporaria pasta;
    const auto caminho = (pasta / "loja.db").string();
    auto banco = abrir_banco(caminho);
    ASSERT_TRUE(banco);
    // A connection of its own, outside the pool, so that its lock competes with the one the
    // logging call borrows.
    auto outra = Conexao::abrir(caminho, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(outra);
    ASSERT_TRUE(outra->executar_script("BEGIN IMMEDIATE"));
    // Shorten the busy wait for this test only: the behaviour is the same at 5 s.
    {
        // The block gives the connection back before auditar asks the pool for one, so the short
        // timeout can apply to that call.
        auto c = banco->pool->emprestar();
        sqlite3_busy_timeout((*c)->bruto(), 50);
    }
    auto r = auditar(*banco->pool, "pc", "u", "acao", nlohmann::json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Erro ao ler ou gravar no banco de dados.");
    ASSERT_TRUE(outra->executar_script("ROLLBACK"));
    EXPECT_TRUE(ler_tudo(*banco->pool).empty());
}
