/*
 * Covers opening the store's database, from a new file to a damaged one, and the migrations that
 * build its structure. Most tests work on a file in a temporary folder: they open it through
 * abrir_banco, alter it over a plain connection and then open or migrate it again to see what is
 * refused, undone or left alone. Others use the in-memory database to check table rules and the
 * life of its single connection. The last one holds several pooled connections at once to control
 * when the write-ahead log can shrink.
 */
#include "dados/banco.hpp"
#include "dados/diario.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "apoio/pasta_temporaria.hpp"
#include "dados/migracoes.hpp"

using namespace balcora::dados;
using balcora::teste::PastaTemporaria;

namespace {

// Reads the first column of the first row, and a query without rows counts as a test failure.
// EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
// that returns one.
std::int64_t contar(const Conexao& c, const std::string& sql) {
    auto st = c.preparar(sql);
    EXPECT_TRUE(st) << (st ? "" : st.error().depuracao());
    auto r = st->passo();
    EXPECT_TRUE(r && *r);
    return st->inteiro(0);
}

std::string texto(const Conexao& c, const std::string& sql) {
    auto st = c.preparar(sql);
    EXPECT_TRUE(st);
    auto r = st->passo();
    EXPECT_TRUE(r && *r);
    return st->texto(0);
}

// Opens the file without the pool and without running the embedded migrations, so a test can
// tamper with the tables between two openings or apply a migration list of its own.
Resultado<Conexao> abrir_simples(const std::filesystem::path& p) {
    return Conexao::abrir(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace

TEST(Banco, ArquivoNovoRecebeTodasAsMigracoesEAsConfiguracoes) {
    PastaTemporaria pasta;
    auto banco = abrir_banco((pasta / "loja.db").string());
    ASSERT_TRUE(banco) << banco.error().depuracao();
    auto c = banco->pool->emprestar();
    ASSERT_TRUE(c);
    EXPECT_EQ(texto(**c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(contar(**c, "PRAGMA foreign_keys"), 1);
    // In SQLite 2 means FULL: the log is synced to disk at each commit.
    EXPECT_EQ(contar(**c, "PRAGMA synchronous"), 2);
    // A negative cache size is counted in KiB rather than pages, so this is 32 MiB.
    EXPECT_EQ(contar(**c, "PRAGMA cache_size"), -32768);
    EXPECT_EQ(contar(**c, "PRAGMA journal_size_limit"), LIMITE_DIARIO);
    EXPECT_EQ(contar(**c, "SELECT count(*) FROM migracoes_aplicadas WHERE sucesso = 1"),
              static_cast<std::int64_t>(migracoes_embutidas().size()));
    // Holds as long as the embedded list ends with its highest version; a new migration goes at
    // the end.
    EXPECT_EQ(*versao_esquema(**c), migracoes_embutidas().back().versao);
    EXPECT_FALSE(banco->chave_selo->ler());
}

TEST(Banco, ReabrirNaoMudaNadaEAplicaSoAQueFalta) {
    PastaTemporaria pasta;
    const auto caminho = pasta / "loja.db";
    ASSERT_TRUE(abrir_banco(caminho.string()));
    {
        auto c = abrir_simples(caminho);
        ASSERT_TRUE(c);
        // Mark the time of every record so a re-run that touched them would show.
        ASSERT_TRUE(c->executar("UPDATE migracoes_aplicadas SET tempo_execucao_ms = 12345"));
    }
    ASSERT_TRUE(abrir_banco(caminho.string()));
    {
        auto c = abrir_simples(caminho);
        EXPECT_EQ(contar(*c, "SELECT count(*) FROM migracoes_aplicadas WHERE tempo_execucao_ms <> 12345"), 0);
    }

    // A program with one more migration runs only that one.
    auto lista = migracoes_embutidas();
    // Taking the last version plus one keeps the list in ascending order whatever number of
    // migrations the program has.
    lista.push_back({lista.back().versao + 1, "teste extra", "CREATE TABLE extra_teste (x INTEGER) STRICT;"});
    auto c = abrir_simples(caminho);
    ASSERT_TRUE(c);
    ASSERT_TRUE(aplicar_migracoes(*c, lista));
    // The new record has its own measured time, so it alone lacks the 12345 mark; a count above 1
    // would mean that older ones were written again.
    EXPECT_EQ(contar(*c, "SELECT count(*) FROM migracoes_aplicadas WHERE tempo_execucao_ms <> 12345"), 1);
    EXPECT_EQ(contar(*c, "SELECT count(*) FROM sqlite_schema WHERE name = 'extra_teste'"), 1);
}

TEST(Banco, RecusasDaMigracaoDizemAFraseDeMigrar) {
    struct Caso {
        const char* nome;
        const char* alteracao;
    };
    // Each case spoils one thing in the record of applied migrations: a version the program does
    // not have, a checksum that no longer matches the embedded text, or a migration marked as not
    // finished. Each gets a fresh folder, so one change cannot hide another.
    const Caso casos[] = {
        {"versao desconhecida",
         "INSERT INTO migracoes_aplicadas (versao, descricao, sucesso, checksum) VALUES (99999, 'futura', 1, x'00')"},
        {"checksum alterado", "UPDATE migracoes_aplicadas SET checksum = x'0102' WHERE versao = 1"},
        {"migracao inacabada", "UPDATE migracoes_aplicadas SET sucesso = 0 WHERE versao = 1"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PastaTemporaria pasta;
        const auto caminho = pasta / "loja.db";
        ASSERT_TRUE(abrir_banco(caminho.string()));
        {
            auto c = abrir_simples(caminho);
            ASSERT_TRUE(c->executar(caso.alteracao));
        }
        auto banco = abrir_banco(caminho.string());
        ASSERT_FALSE(banco);
        EXPECT_EQ(banco.error().tipo, ErroDados::Tipo::Migrar);
        EXPECT_EQ(banco.error().mensagem(), "Não foi possível atualizar a estrutura do banco de dados.");
    }
}

TEST(Banco, MigracaoQueFalhaDesfazSoElaMesma) {
    PastaTemporaria pasta;
    auto c = abrir_simples(pasta / "loja.db");
    ASSERT_TRUE(c);
    // SQLite keeps this setting per connection and not in the file, so it is turned on here to
    // give a known state for the check at the end.
    ASSERT_TRUE(c->executar_script("PRAGMA foreign_keys = ON"));
    // The second migration fails halfway: table b is created before the insert into a missing
    // table. Rolling back must remove b as well, while a and the record of version 1, already
    // committed, stay.
    std::vector<MigracaoEmbutida> lista = {
        {1, "um", "CREATE TABLE a (x INTEGER);"},
        {2, "dois", "CREATE TABLE b (x INTEGER); INSERT INTO nao_existe VALUES (1);"},
    };
    auto r = aplicar_migracoes(*c, lista);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Migrar);
    // One of the two names is found, and it is a.
    EXPECT_EQ(contar(*c, "SELECT count(*) FROM sqlite_schema WHERE name IN ('a', 'b')"), 1);
    EXPECT_EQ(contar(*c, "SELECT count(*) FROM migracoes_aplicadas"), 1);
    // The connection goes back to the pool with its foreign keys on again.
    EXPECT_EQ(contar(*c, "PRAGMA foreign_keys"), 1);
}

TEST(Banco, ChaveEstrangeiraConfereSoOQueAMigracaoQuebrou) {
    // An old orphan row in an unrelated table, written with the references off.
    struct Caso {
        const char* nome;
        const char* sql;
        bool aplicada;
    };
    // The orphan 99 is already in filha in all three cases, so a check that refused any orphan in
    // the file would refuse the first one too. The second adds a child 7 without a parent, and the
    // third deletes parent 1 while a child still points to it; these are new breaks and must be
    // refused.
    const Caso casos[] = {
        {"tabela nova sem relacao", "CREATE TABLE c (x INTEGER);", true},
        {"filha nova sem pai", "CREATE TABLE c (p INTEGER REFERENCES pai(id)); INSERT INTO c VALUES (7);", false},
        {"pai refeito sem a linha", "DELETE FROM pai;", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PastaTemporaria pasta;
        auto c = abrir_simples(pasta / "loja.db");
        ASSERT_TRUE(c);
        std::vector<MigracaoEmbutida> lista = {
            {1, "um", "CREATE TABLE pai (id INTEGER PRIMARY KEY); CREATE TABLE filha (p INTEGER REFERENCES pai(id));"
                      "INSERT INTO pai VALUES (1); INSERT INTO filha VALUES (1);"},
        };
        ASSERT_TRUE(aplicar_migracoes(*c, lista));
        // The references have to be off for this insert, since 99 has no parent and would be
        // rejected otherwise.
        ASSERT_TRUE(c->executar_script("PRAGMA foreign_keys = OFF; INSERT INTO filha VALUES (99);"));
        lista.push_back({2, "dois", caso.sql});
        auto r = aplicar_migracoes(*c, lista);
        EXPECT_EQ(r.has_value(), caso.aplicada);
        // A refused migration leaves no record behind, so the count stays at version 1 alone.
        EXPECT_EQ(contar(*c, "SELECT count(*) FROM migracoes_aplicadas"), caso.aplicada ? 2 : 1);
    }
}

TEST(Banco, ArquivoQueNaoEBancoDizAFraseDeAbrir) {
    PastaTemporaria pasta;
    const auto caminho = pasta / "loja.db";
    {
        // The text must not be empty: SQLite takes a zero-length file for a new database. At 31
        // bytes a repetition this writes 15872, well past the 100-byte header. The block closes
        // the stream, so everything is on file before the opening.
        std::ofstream f(caminho, std::ios::binary);
        for (int i = 0; i < 512; ++i) f << "isto não é um banco de dados ";
    }
    auto banco = abrir_banco(caminho.string());
    ASSERT_FALSE(banco);
    EXPECT_EQ(banco.error().tipo, ErroDados::Tipo::Abrir);
    EXPECT_EQ(banco.error().mensagem(), "Não foi possível abrir o banco de dados da loja.");

    // SQLite creates a missing file but not the folders above it, so this fails on opening and not
    // in a migration.
    auto pasta_inexistente = abrir_banco((pasta / "nao" / "existe" / "loja.db").string());
    ASSERT_FALSE(pasta_inexistente);
    EXPECT_EQ(pasta_inexistente.error().tipo, ErroDados::Tipo::Abrir);
}

TEST(Banco, TextosDoErro) {
    // The cause given to consulta stays out of the sentence shown to the user; invalido appends
    // its text and regra shows it alone.
    EXPECT_EQ(ErroDados::consulta("x").mensagem(), "Erro ao ler ou gravar no banco de dados.");
    EXPECT_EQ(ErroDados::invalido("login repetido").mensagem(), "Os dados gravados estão inválidos: login repetido");
    EXPECT_EQ(ErroDados::regra("Frase da regra.").mensagem(), "Frase da regra.");
    EXPECT_EQ(ErroDados::regra("Frase da regra.").depuracao(), "Regra(Frase da regra.)");
}

TEST(Banco, TabelasBaseRecusamOQueAsRegrasProibem) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    auto c = banco->pool->emprestar();
    ASSERT_TRUE(c);
    // Lines are applied in order; each refusal must leave its sentence.
    struct Caso {
        const char* sql;
        const char* frase;
    };
    // The word CHECK does not say which rule refused the row, so each insert has one bad value: an
    // id other than 1 with a good name, then id 1 with a name of blanks.
    const Caso casos[] = {
        {"DELETE FROM rede_config", "configuração da rede não pode ser apagada"},
        {"INSERT INTO loja (id, nome) VALUES (2, 'Outra')", "CHECK"},
        {"INSERT INTO loja (id, nome) VALUES (1, '   ')", "CHECK"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql);
        auto r = (*c)->executar(caso.sql);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().restricao());
        EXPECT_NE(r.error().causa.find(caso.frase), std::string::npos) << r.error().causa;
        EXPECT_EQ(r.error().mensagem(), "Erro ao ler ou gravar no banco de dados.");
    }
}

// What the users' triggers and keys let through, beside what they refuse.
TEST(Banco, UsuariosAceitamOQueAsRegrasPermitem) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    auto c = banco->pool->emprestar();
    ASSERT_TRUE(c);
    // Two active owners are needed from the start, or the change of profile below would be
    // refused.
    ASSERT_TRUE((*c)->executar_script(
        "INSERT INTO usuarios (id, login, nome, perfil, senha_hash) VALUES (1, 'ana', 'Ana', 'dono', 'h'),"
        " (2, 'bia', 'Bia', 'dono', 'h')"));
    // A change of letter case only is no change of login.
    EXPECT_TRUE((*c)->executar("UPDATE usuarios SET login = 'Ana' WHERE id = 1"));
    // With another active owner present, one owner may step down.
    EXPECT_TRUE((*c)->executar("UPDATE usuarios SET perfil = 'gerente' WHERE id = 1"));
    // Ana is a manager by now, so Bia is the last active owner and cannot be switched off; this
    // step depends on the one above.
    auto ultimo = (*c)->executar("UPDATE usuarios SET ativo = 0 WHERE id = 2");
    ASSERT_FALSE(ultimo);
    EXPECT_EQ(ultimo.error().causa, "a loja precisa de pelo menos um dono ativo");
    // A login that differs only in letter case is taken.
    auto repetido = (*c)->executar(
        "INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('BIA', 'B', 'operador', 'h')");
    ASSERT_FALSE(repetido);
    EXPECT_TRUE(repetido.error().restricao());
    EXPECT_NE(repetido.error().causa.find("UNIQUE"), std::string::npos) << repetido.error().causa;
}

TEST(Banco, DemonstracaoTemUmaConexaoQueNuncaExpira) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    {
        // The block returns the connection before pruning, so it is idle when podar looks at it.
        auto c = banco->pool->emprestar();
        ASSERT_TRUE(c);
        ASSERT_TRUE((*c)->executar("CREATE TABLE marca (x INTEGER)"));
    }
    // An in-memory database lasts as long as its connection: were this one closed as idle, the
    // table would vanish with it, which the final count would show.
    banco->pool->podar();
    EXPECT_EQ(banco->pool->abertas(), 1u);
    auto c = banco->pool->emprestar();
    EXPECT_EQ(contar(**c, "SELECT count(*) FROM sqlite_schema WHERE name = 'marca'"), 1);
}

// A reader keeps the write-ahead log from starting over, so writes beside it
// make it grow past its limit; it is not emptied while anyone is on it (the
// reader, or a writer holding the write lock), and is emptied, without a
// write and without waiting, once they let go. Writes that go on cut it back
// to the limit as soon as the readers let go.
TEST(Banco, DiarioVoltaAoTamanhoQuandoNinguemOSegura) {
    for (const bool escritas_continuam : {false, true}) {
        SCOPED_TRACE(escritas_continuam ? "escritas continuam" : "sem mais escritas");
        PastaTemporaria pasta;
        auto banco = abrir_banco((pasta / "loja.db").string());
        ASSERT_TRUE(banco) << banco.error().depuracao();
        // Borrowed together and held to the end of the round, these are three different
        // connections, so reader, writer and lock holder can get in each other's way.
        auto escrita = banco->pool->emprestar().value();
        auto leitura = banco->pool->emprestar().value();
        auto outra = banco->pool->emprestar().value();
        // Measures the file anew at each call, since its size is what the test follows.
        const auto diario = [&] { return static_cast<std::int64_t>(std::filesystem::file_size(pasta / "loja.db-wal")); };
        // Each insert commits on its own. Forty of them put about 20 MB into the log, which must
        // exceed twice LIMITE_DIARIO; if that limit is raised, the number of writes has to follow.
        auto escrever = [&](int vezes) {
            for (int i = 0; i < vezes; ++i)
                ASSERT_TRUE(escrita->executar_script("INSERT INTO t VALUES (randomblob(500000))"));
        };
        ASSERT_TRUE(escrita->executar_script("CREATE TABLE t (x BLOB)"));
        ASSERT_TRUE(leitura->executar_script("BEGIN"));
        // BEGIN alone takes no snapshot in SQLite; this first read does, and it is what keeps the
        // log from starting over. Without it the writes below would meet no reader.
        EXPECT_EQ(contar(*leitura, "SELECT count(*) FROM t"), 0);
        escrever(40);
        EXPECT_GT(diario(), 2 * LIMITE_DIARIO);
        EXPECT_EQ(esvaziar_diario(*escrita), false);
        EXPECT_GT(diario(), 2 * LIMITE_DIARIO);
        ASSERT_TRUE(leitura->executar_script("COMMIT"));
        if (escritas_continuam) {
            // SQLite restarts the log on a write that finds its content already copied into the
            // database, so a single write after the reader leaves might not be enough.
            escrever(2);
            EXPECT_LE(diario(), LIMITE_DIARIO);
        } else {
            // Takes the write lock without changing anything, so what holds up the emptying here
            // is the lock and not new data in the log.
            ASSERT_TRUE(outra->executar_script("BEGIN IMMEDIATE"));
            EXPECT_EQ(esvaziar_diario(*escrita), false);
            ASSERT_TRUE(outra->executar_script("COMMIT"));
            EXPECT_EQ(esvaziar_diario(*escrita), true);
            EXPECT_EQ(diario(), 0);
        }
        // Emptying or shortening the log must lose no row: 40 writes, plus the 2 extra ones where
        // writing goes on.
        EXPECT_EQ(contar(*outra, "SELECT count(*) FROM t"), escritas_continuam ? 42 : 40);
        // In the round without more writes the log is already empty, and emptying it again still
        // reports true.
        EXPECT_EQ(esvaziar_diario(*escrita), true);
    }
}
