/*
 * Exercises the stored network settings: the role of this computer (standalone, server or paired
 * station), its identity, and the stations paired with a server. The fixture opens a new in-memory
 * database for each test and runs plain SQL through executar and the functions under test through
 * ler, both on a pooled connection. Where the database refuses a statement, traduzir_erro_rede
 * turns the failure into a readable text. Order matters inside a test, since its steps share one
 * database.
 */
#include "dados/rede/rede.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"

using namespace balcora::dados;

namespace {
struct RedeDados : ::testing::Test {
    void SetUp() override {
        auto b = abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco.emplace(std::move(*b));
    }
    Resultado<void> executar(const char* sql) {
        return com_conexao(*banco->pool, [&](const Conexao& c) { return c.executar(sql); });
    }
    // Accepts a named function or a lambda and hands back its result. It carries writes too, such
    // as gravar_pareamento.
    template <class F>
    auto ler(F f) {
        return com_conexao(*banco->pool, f);
    }
    // Optional because the database is opened in SetUp, after the fixture is constructed.
    std::optional<Banco> banco;
};
const std::string IMP_A(64, 'a');
}  // namespace

TEST_F(RedeDados, BancoNovoESozinhoSemIdentidade) {
    auto c = ler(ler_rede_config);
    ASSERT_TRUE(c);
    // papel reads back as a number, 0 here and 2 after a pairing, while the column is written with
    // words such as 'servidor'.
    EXPECT_EQ(c->papel, 0);
    EXPECT_EQ(c->porta, 47800);
    EXPECT_FALSE(c->servidor_endereco || c->servidor_impressao || c->servidor_nome || c->estacao_id || c->pareado_em);
    // value() unwraps the successful result; the nullopt inside it means that no identity is
    // stored.
    EXPECT_EQ(ler(ler_identidade_rede).value(), std::nullopt);
    EXPECT_EQ(ler(exigir_servidor_sem_estacoes).value(), std::nullopt);
}

TEST_F(RedeDados, ErrosTraduzidos) {
    const std::string ins = "INSERT INTO estacoes (id, nome, impressao) VALUES ('e1', 'Caixa 1', '" + IMP_A + "')";
    ASSERT_TRUE(executar(ins.c_str()));
    // Another id and name, so just the repeated impressao can collide.
    const std::string dup = "INSERT INTO estacoes (id, nome, impressao) VALUES ('e2', 'Caixa 2', '" + IMP_A + "')";
    struct Caso {
        std::string sql;
        std::optional<std::string> invalido;  // none: stays a plain query failure
    };
    // Each statement is refused, so e1 is still there for the next case. Port 80 is refused too,
    // but has no sentence of its own and keeps the generic one.
    for (const auto& [sql, invalido] :
         {Caso{dup, "esta estação já foi pareada"}, Caso{"DELETE FROM estacoes", "caixa pareado não pode ser apagado: remova"},
          Caso{"DELETE FROM rede_config", "configuração da rede não pode ser apagada"},
          Caso{"UPDATE estacoes SET nome = 'X'", "caixa pareado não pode ser alterado"},
          Caso{"UPDATE rede_config SET porta = 80", std::nullopt}}) {
        auto r = executar(sql.c_str());
        ASSERT_FALSE(r) << sql;
        auto e = traduzir_erro_rede(r.error());
        if (invalido) {
            EXPECT_EQ(e.tipo, ErroDados::Tipo::Invalido) << sql;
            EXPECT_EQ(e.texto, *invalido);
        } else {
            EXPECT_EQ(e.mensagem(), "Erro ao ler ou gravar no banco de dados.") << sql;
        }
    }
    // Removal happens once; the last address may still change afterwards.
    ASSERT_TRUE(executar("UPDATE estacoes SET removida_em = 'x', removida_por = 'ana'"));
    EXPECT_FALSE(executar("UPDATE estacoes SET removida_em = 'y', removida_por = 'ana'"));
    EXPECT_TRUE(executar("UPDATE estacoes SET ultimo_ip = '10.0.0.2'"));
    // The fingerprint of a removed station is still taken.
    EXPECT_EQ(traduzir_erro_rede(executar(dup.c_str()).error()).texto, "esta estação já foi pareada");
}

TEST_F(RedeDados, ListaAtivasPrimeiroEContaAsAtivasDoServidor) {
    auto ins = [&](const char* id, const char* nome, char imp, bool removida) {
        std::string sql = std::string("INSERT INTO estacoes (id, nome, impressao, removida_em, removida_por) VALUES ('") +
                          id + "', '" + nome + "', '" + std::string(64, imp) + "', " +
                          (removida ? "'x', 'ana')" : "NULL, NULL)");
        ASSERT_TRUE(executar(sql.c_str()));
    };
    ins("1", "Caixa 1", '1', true);
    ins("2", "Caixa 2", '2', false);
    ins("3", "a", '3', false);
    ins("4", "B", '4', false);
    auto lista = ler(listar_estacoes);
    ASSERT_TRUE(lista);
    std::vector<std::string> nomes;
    for (auto& e : *lista) nomes.push_back(e.nome);
    // Active stations come first, then the byte order of the name, which puts capitals before
    // lowercase: B, Caixa 2, a. Caixa 1 is last because it was removed.
    EXPECT_EQ(nomes, (std::vector<std::string>{"B", "Caixa 2", "a", "Caixa 1"}));

    EXPECT_EQ(ler(exigir_servidor_sem_estacoes).value(), std::nullopt);  // standalone: no check
    ASSERT_TRUE(executar("UPDATE rede_config SET papel = 'servidor', cert_der = x'00', chave_protegida = x'00'"));
    // Stations 2, 3 and 4 count; the removed 1 does not.
    EXPECT_EQ(ler(exigir_servidor_sem_estacoes).value(),
              "Este computador é o servidor de 3 estação(ões). Remova as estações da lista antes de mudar o papel "
              "dele.");
    auto id = ler(ler_identidade_rede);
    ASSERT_TRUE(id && *id);
    EXPECT_EQ((*id)->cert_der, Bytes{0});
}

TEST_F(RedeDados, PapeisGravadosGuardamOuEsquecemAIdentidade) {
    // The fallback -1 keeps a missing value from passing for version 0.
    auto versao = [&] {
        return ler([](const Conexao& c) { return um<std::int64_t>(c, "SELECT catalogo_versao FROM rede_config"); })
            .value()
            .value_or(-1);
    };
    ASSERT_TRUE(executar("UPDATE rede_config SET catalogo_versao = 5"));
    // A new pairing starts the catalogue again, whatever an earlier server left.
    NovoPareamento p{{1}, {2}, "10.0.0.1:47800", IMP_A, "Loja", "e1"};
    ASSERT_TRUE(ler([&](const Conexao& c) { return gravar_pareamento(c, p); }));
    EXPECT_EQ(versao(), 0);
    auto c = ler(ler_rede_config).value();
    EXPECT_EQ(c.papel, 2);
    EXPECT_EQ(c.servidor_endereco, "10.0.0.1:47800");
    // 24 characters is the length of a UTC time with milliseconds, such as
    // 2018-06-30T15:00:00.000Z.
    EXPECT_EQ(c.pareado_em->size(), 24u);

    // A station leaves without its identity; a server keeps its own, and a stored one is never replaced.
    ASSERT_TRUE(executar("UPDATE rede_config SET catalogo_versao = 3"));
    ASSERT_TRUE(ler(gravar_papel_sozinho));
    EXPECT_EQ(ler(ler_identidade_rede).value(), std::nullopt);
    // Unlike a pairing, going standalone keeps the catalogue version.
    EXPECT_EQ(versao(), 3);
    ASSERT_TRUE(ler([](const Conexao& c) { return gravar_papel_servidor(c, 8080, {7}, {8}); }));
    // The second call changes the port but not the stored identity, so {9} is dropped: the checks
    // below find {7}, {8} and 8081.
    ASSERT_TRUE(ler([](const Conexao& c) { return gravar_papel_servidor(c, 8081, {9}, {9}); }));
    EXPECT_EQ(ler(ler_identidade_rede).value()->cert_der, (Bytes{7}));
    ASSERT_TRUE(ler(gravar_papel_sozinho));
    EXPECT_EQ(ler(ler_identidade_rede).value()->chave_protegida, (Bytes{8}));
    EXPECT_EQ(ler(ler_rede_config).value().porta, 8081);
}
