// Making backups from the live database, the store key, restoring into
// another data folder and finishing the restore at the next start.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "app/backup/backup_apoio.hpp"
#include "app/backup/backup_app.hpp"
#include "app/preparacao.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dados/selo.hpp"

using namespace balcora;
using namespace balcora::app;
using teste::LojaEmArquivo;
namespace fs = std::filesystem;

namespace {

// Returns bare file names in sorted order; a folder that does not exist gives an empty list
// instead of an exception.
std::vector<fs::path> arquivos(const fs::path& pasta) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta, ec)) r.push_back(e.path().filename());
    std::sort(r.begin(), r.end());
    return r;
}

// The store's key, made and saved on first use; value() throws if the vault cannot open it, which
// fails the test at that point.
backup::Chave chave(LojaEmArquivo& l) {
    return chave_do_backup(l.pool(), *l.meios.cofre).value();
}

// A backup file holding the store's database under a manifest the test changes.
fs::path backup_com(LojaEmArquivo& l, const std::function<void(backup::Manifesto&)>& mudar,
                    const std::string& nome = "mudado.pmbk") {
    // The name is the same on each call, so the copy left by an earlier call is removed before the
    // snapshot.
    const auto copia = l.pasta / "copia.db";
    fs::remove(copia);
    EXPECT_TRUE(dados::com_conexao(l.pool(), dados::fotografar_banco, copia));
    std::ifstream in(copia, std::ios::binary);
    backup::Bytes banco((std::istreambuf_iterator<char>(in)), {});
    const auto k = chave(l);
    // Size and hash come from the very bytes written below, and the key id from the key used, so a
    // refusal can be traced to what mudar changed. The fields are filled by position and must keep
    // the order of the struct.
    backup::Manifesto m{"balcora",
                        "2025-03-14T09:00:00Z",
                        "1.2.1",
                        dados::versao_do_programa(),
                        "OUTRO",
                        "Loja",
                        banco.size(),
                        backup::sha256_hex(banco),
                        backup::id_da_chave(k)};
    mudar(m);
    backup::EntradaMemoria e(banco);
    const auto destino = l.pasta / nome;
    EXPECT_TRUE(backup::gravar_arquivo_backup(e, m, destino, k, nullptr));
    return destino;
}

}  // namespace

// Eight threads ask for a key that does not exist yet. Whichever creates it, they must all receive
// the same one, its id must be the one stored, and a later call must return it again; otherwise
// some backups would be sealed with a key the store no longer has.
TEST(ChaveDoBackup, FeitaUmaVezMesmoComUsosSimultaneos) {
    LojaEmArquivo l;
    std::vector<backup::Chave> vistas(8);
    std::vector<std::thread> fios;
    for (auto& v : vistas) fios.emplace_back([&] { v = chave(l); });
    for (auto& f : fios) f.join();
    for (const auto& v : vistas) EXPECT_EQ(v, vistas[0]);
    EXPECT_EQ(l.texto("SELECT chave_id FROM backup_config"), backup::id_da_chave(vistas[0]));
    EXPECT_EQ(chave(l), vistas[0]);

    // Another computer's vault cannot open it; a stored key of the wrong size is refused.
    cofre::CofreLocal outro(l.pasta / "outro-cofre", "maquina-b", "1000");
    EXPECT_EQ(chave_do_backup(l.pool(), outro).error(), FRASE_CHAVE_NAO_ABRE);
    // Sealed by the right vault, so opening it succeeds and the refusal comes from the length, 31
    // bytes. The empty blob further down fails earlier, at opening, and so gives the other
    // sentence.
    auto curta = l.meios.cofre->proteger_no_cofre(std::vector<std::uint8_t>(31, 1), true).value();
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_chave_backup, curta, std::string(16, 'a')));
    EXPECT_EQ(chave_do_backup(l.pool(), *l.meios.cofre).error(),
              "Chave de recuperação inválida: confira as letras e os números.");
    l.sql("UPDATE backup_config SET chave_protegida = zeroblob(0) WHERE id = 1");
    EXPECT_EQ(chave_do_backup(l.pool(), *l.meios.cofre).error(), FRASE_CHAVE_NAO_ABRE);
}

TEST(FazerBackup, ArquivoDoBancoVivoSemSobras) {
    LojaEmArquivo l;
    l.sql("INSERT INTO loja (id, nome) VALUES (1, 'Arvoredo Variedades')");
    auto feito =
        fazer_backup(*l.estado->pasta_dados, "CAIXA-1", l.pool(), backup::MotivoBackup::manual, l.meios);
    ASSERT_TRUE(feito) << feito.error();
    // The name joins the store's name, the clock's time and the reason. The space in 'Arvoredo
    // Variedades' becomes a hyphen here, while the manifest below keeps the name as typed.
    EXPECT_EQ(feito->arquivo,
              l.pasta / "backups" / "Balcora_Arvoredo-Variedades_2025-03-14_09-00-00_manual.pmbk");
    EXPECT_EQ(feito->aviso, std::nullopt);
    EXPECT_EQ(arquivos(l.pasta / "backups").size(), 1u);  // no ".copia-" or ".parcial" left

    backup::Bytes banco;
    // The callback gets the database in pieces and returns true to go on; their total must equal
    // the size the manifest states.
    auto m = backup::abrir_e_ler_backup(feito->arquivo, chave(l), [&](auto p) {
        banco.insert(banco.end(), p.begin(), p.end());
        return true;
    });
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->produto, "balcora");
    EXPECT_EQ(m->criado_em, "2025-03-14T09:00:00Z");
    EXPECT_EQ(m->app, "1.2.1");
    EXPECT_EQ(m->schema, dados::versao_do_programa());
    EXPECT_EQ(m->computador, "CAIXA-1");
    EXPECT_EQ(m->loja, "Arvoredo Variedades");
    EXPECT_EQ(m->tamanho_banco, banco.size());
}

// Resident pages of `arquivo` mapped into this process, over all its mappings.
static std::int64_t kb_mapeados(const fs::path& arquivo) {
    std::ifstream smaps("/proc/self/smaps");
    std::int64_t kb = 0;
    bool dele = false;
    for (std::string linha; std::getline(smaps, linha);) {
        // A mapping's header starts with its address range, as in 7f12a000-7f12b000, and ends with
        // the path. A hexadecimal first letter is not enough to know it, since attribute lines
        // such as Anonymous: also start with one; the hyphen within the first 16 characters tells
        // them apart. The Rss line that follows belongs to the last header seen.
        if (!linha.empty() && std::isxdigit(static_cast<unsigned char>(linha[0])) && linha.find('-') < 16)
            dele = linha.ends_with(" " + arquivo.string());
        else if (dele && linha.starts_with("Rss:"))
            kb += std::stoll(linha.substr(4));
    }
    return kb;
}

// The snapshot reads the whole store: not through the connection's memory
// map, which would keep every page of it mapped into the program, nor into a
// cache the connection keeps afterwards; the connection gets its own settings
// back.
TEST(FazerBackup, CopiaNaoDeixaOBancoMapeado) {
    LojaEmArquivo l;
    // 600 blobs of 8192 bytes make 4,915,200 bytes, well over the 1024 kB margin allowed below, so
    // a map left in place would show.
    l.sql("CREATE TABLE lastro (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
          "INSERT INTO lastro SELECT randomblob(8192) FROM n");
    // The test holds one connection throughout, because the memory map and the page cache belong
    // to a connection and would be missed if another one were measured.
    auto c = l.pool().emprestar();
    const auto ler = [&](const char* pragma) {
        auto st = (*c)->preparar(pragma);
        EXPECT_TRUE(st && *st->passo());
        return st->inteiro(0);
    };
    const auto mapa = ler("PRAGMA mmap_size"), cache = ler("PRAGMA cache_size");
    // With the memory map turned off the check on mapped pages would pass without proving
    // anything.
    ASSERT_GT(mapa, 0);
    const auto antes = kb_mapeados(l.pasta / "loja.db");
    // What the filling left cached goes first: only the copy's own pages count.
    ASSERT_TRUE((*c)->executar_script("PRAGMA shrink_memory"));
    // uordblks is the number of heap bytes in use, so a page cache kept by the connection after
    // the copy would raise it.
    const auto heap_antes = mallinfo2().uordblks;
    ASSERT_TRUE(dados::fotografar_banco(**c, l.pasta / "copia.db"));
    EXPECT_LT(kb_mapeados(l.pasta / "loja.db"), antes + 1024);  // the store is about 5 MB
    EXPECT_LT(mallinfo2().uordblks, heap_antes + 512 * 1024);    // the copy's cache is 2 MB
    EXPECT_EQ(ler("PRAGMA mmap_size"), mapa);
    EXPECT_EQ(ler("PRAGMA cache_size"), cache);
    EXPECT_EQ(teste::despejo(l.pasta / "copia.db")["lastro"].size(), 600u);
}

// Four threads make the same kind of backup with the clock standing still, so they compete for one
// file name. Each must end with a file of its own.
TEST(FazerBackup, MesmoSegundoMesmoTipoNaoSobrescreve) {
    LojaEmArquivo l;  // no store row: the default slug and an empty store name
    // Each slot starts as an error, so one that no thread filled fails the check below instead of
    // passing as an empty result.
    std::vector<std::expected<BackupFeito, std::string>> feitos(4, std::unexpected(std::string()));
    std::vector<std::thread> fios;
    for (auto& f : feitos)
        fios.emplace_back([&] {
            f = fazer_backup(*l.estado->pasta_dados, "CAIXA-1", l.pool(), backup::MotivoBackup::manual,
                             l.meios);
        });
    for (auto& f : fios) f.join();
    std::set<fs::path> nomes;
    for (const auto& f : feitos) {
        ASSERT_TRUE(f) << f.error();
        nomes.insert(f->arquivo);
        // The prefix stops before the last digit of the seconds, which leaves the names free to
        // differ from there on.
        EXPECT_TRUE(f->arquivo.filename().string().starts_with("Balcora_loja_2025-03-14_09-00-0"));
    }
    EXPECT_EQ(nomes.size(), 4u);
    const auto lista = backup::listar_backups(l.pasta / "backups", std::nullopt);
    ASSERT_EQ(lista.size(), 4u);
    for (const auto& a : lista) EXPECT_EQ(a.loja, "");
}

TEST(FazerBackup, PastaExtraDesligadaDaAviso) {
    LojaEmArquivo l;
    std::ofstream(l.pasta / "arquivo") << "x";
    // A path below a plain file cannot be created by any user, so the extra copy fails the same
    // way on each machine.
    const auto extra = (l.pasta / "arquivo" / "pen").string();
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_config_backup, true, 4, extra));
    auto feito =
        fazer_backup(*l.estado->pasta_dados, "CAIXA-1", l.pool(), backup::MotivoBackup::automatico, l.meios);
    ASSERT_TRUE(feito);
    // The main backup counts as done even though the extra copy failed; the failure is told in the
    // warning, not as an error.
    EXPECT_TRUE(fs::exists(feito->arquivo));
    EXPECT_EQ(feito->aviso, "O backup foi feito, mas não foi possível copiar para " + extra +
                                " (pen drive ou disco desligado?).");
}

TEST(Restaurar, CemIdasEVoltasSemPerderNada) {
    teste::PastaTemporaria modelo;
    {
        auto b = dados::abrir_banco((modelo / "loja.db").string());
        ASSERT_TRUE(b);
        auto c = b->pool->emprestar();
        // Moves what is still in the write-ahead log into loja.db and empties the log. The stores
        // below copy just that one file and would otherwise start without the latest migrations.
        ASSERT_TRUE((*c)->executar_script("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // These two columns are sealed for one computer, so their bytes differ after a correct restore
    // and are left out of the comparison.
    const std::set<std::string> locais = {"usuarios.selo", "backup_config.chave_protegida"};
    // Four stores side by side, 25 round trips each; the disk flush of the
    // files is left out here (it is the same code either way) to keep the test quick.
    auto voltas = [&](int fio) {
        LojaEmArquivo origem("maquina-a", modelo / "loja.db");
        origem.meios.gravacao.forcar_disco = false;
        teste::criar_usuario(origem.estado->banco, "dono", "dono", "segredo1");
        // Seeded with the thread's number, so a failing trip comes back with the same values in
        // the next run.
        std::mt19937 g(fio);
        for (int volta = 0; volta < 25; ++volta) {
            origem.sql(
                "INSERT INTO loja (id, nome) VALUES (1, 'Loja') ON CONFLICT(id) DO UPDATE SET nome = 'Loja " +
                std::to_string(g()) + "'");
            // The trip's number comes first, so two names in the same store differ even when the
            // random part repeats.
            const auto cat = "cat " + std::to_string(volta) + "-" + std::to_string(g() % 100000);
            origem.sql("INSERT INTO categorias (nome, chave) VALUES ('" + cat + "', '" + cat + "')");
            // One second later on each trip, so the backup gets a new time in its name and
            // manifest.
            origem.relogio->agora += std::chrono::seconds(1);
            auto feito = fazer_backup(*origem.estado->pasta_dados, "CAIXA-1", origem.pool(),
                                      backup::MotivoBackup::manual, origem.meios);
            // Leaves just this thread's trips; the other stores carry on.
            if (!feito) return ADD_FAILURE() << feito.error();

            // A vault of another computer, so the store key cannot come along inside the database
            // as it is: it has to travel through the restore's key file.
            LojaEmArquivo destino("maquina-b", modelo / "loja.db");
            destino.meios.gravacao.forcar_disco = false;
            const auto k = chave(origem);
            auto m = restaurar_backup(feito->arquivo, destino.pool(), "NOVO", destino.pasta.caminho(), k,
                                      destino.meios);
            if (!m) return ADD_FAILURE() << m.error();
            // Closes the database before its file is moved. From here destino.pool() must not be
            // used, since it reads from the state just released.
            destino.estado.reset();  // the program ends; the next start swaps and finishes
            EXPECT_TRUE(trocar_banco_restaurado(destino.pasta.caminho(), origem.relogio->agora));
            auto banco = dados::abrir_banco((destino.pasta / "loja.db").string());
            if (!banco) return ADD_FAILURE() << banco.error().depuracao();
            // The last argument says that the swap happened in this start, so the key file belongs
            // to the database now open and is installed without comparing ids.
            aplicar_restauracao_pendente(destino.pasta.caminho(), *banco->pool, *destino.meios.cofre, true);
            EXPECT_FALSE(fs::exists(destino.pasta / "loja.db.restaurar.chave"));
            EXPECT_EQ(chave_do_backup(*banco->pool, *destino.meios.cofre).value(), k);
            banco->pool.reset();
            // The seal key id is this computer's by design (the users are sealed anew).
            auto restaurado = teste::despejo(destino.pasta / "loja.db", locais);
            auto original = teste::despejo(origem.pasta / "loja.db", locais);
            restaurado.erase("selo_usuarios");
            original.erase("selo_usuarios");
            // Compared before the loop, because restaurado[tabela] adds a missing table as an
            // empty one, and a table lost while empty would then pass unseen.
            EXPECT_EQ(restaurado.size(), original.size());
            for (const auto& [tabela, linhas] : original)
                if (restaurado[tabela] != linhas)
                    return ADD_FAILURE() << "volta " << volta << ", tabela " << tabela;
        }
    };
    std::vector<std::thread> fios;
    for (int f = 0; f < 4; ++f) fios.emplace_back(voltas, f);
    for (auto& f : fios) f.join();
}

TEST(Restaurar, PreparaOsArquivosAjustadosAEsteComputador) {
    LojaEmArquivo origem;
    teste::criar_usuario(origem.estado->banco, "dono", "dono", "segredo1");
    // The same setting holds 01 in the backup and 02 at the destination, so the value read after
    // the restore tells whose row was kept.
    origem.sql("INSERT INTO config_protegida (chave, valor) VALUES ('sessao_pm', x'01')");
    auto feito = fazer_backup(*origem.estado->pasta_dados, "CAIXA-1", origem.pool(),
                              backup::MotivoBackup::manual, origem.meios);
    ASSERT_TRUE(feito);

    LojaEmArquivo destino("maquina-b");
    destino.sql("INSERT INTO config_protegida (chave, valor) VALUES ('sessao_pm', x'02')");
    // Leftovers of an earlier restore under the three names the new one uses; their content would
    // be useless as a database or key if it were not replaced.
    std::ofstream(destino.pasta / "loja.db.restaurar.tmp") << "sobra";
    std::ofstream(destino.pasta / "loja.db.restaurar") << "pendente antigo";
    std::ofstream(destino.pasta / "loja.db.restaurar.chave") << "chave antiga";
    auto m = restaurar_backup(feito->arquivo, destino.pool(), "NOVO", destino.pasta.caminho(), chave(origem),
                              destino.meios);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->computador, "CAIXA-1");
    EXPECT_TRUE(fs::exists(destino.pasta / "loja.db.restaurar"));
    EXPECT_FALSE(fs::exists(destino.pasta / "loja.db.restaurar.tmp"));
    EXPECT_FALSE(fs::exists(destino.pasta / "loja.db.restaurar-wal"));
    EXPECT_FALSE(fs::exists(destino.pasta / "loja.db.restaurar-journal"));
    // The safety copy of the database being replaced.
    auto lista = backup::listar_backups(destino.pasta / "backups", std::nullopt);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].motivo, "antes-de-restaurar");

    auto c = dados::Conexao::abrir((destino.pasta / "loja.db.restaurar").string(), SQLITE_OPEN_READONLY);
    auto texto = [&](const char* sql) {
        auto st = c->preparar(sql);
        return *st->passo() ? st->texto(0) : std::string();
    };
    // Outside write-ahead mode the prepared database is complete in one file, so moving that file
    // at the next start moves all of it.
    EXPECT_EQ(texto("PRAGMA journal_mode"), "delete");
    // The destination's own row wins: protected settings stay with the computer and do not come
    // from the backup.
    EXPECT_EQ(texto("SELECT hex(valor) FROM config_protegida"), "02");
    // The user rows come from the other store but must be sealed with this computer's key, or they
    // would count as tampered with here. Both the key id and each seal are checked.
    auto selo = dados::chave_do_selo(destino.pasta.caminho(), *destino.meios.cofre).value();
    EXPECT_EQ(texto("SELECT chave_id FROM selo_usuarios"), dados::id_da_chave_do_selo(selo));
    auto linhas = dados::ler_usuarios_do_selo(*c, std::nullopt).value();
    EXPECT_TRUE(dados::usuarios_violados(selo, linhas).empty());

    std::ifstream f(destino.pasta / "loja.db.restaurar.chave");
    std::string json((std::istreambuf_iterator<char>(f)), {});
    auto lida = backup::ler_chave_restaurada(json).value();
    EXPECT_EQ(lida.id, backup::id_da_chave(chave(origem)));
    // With true proteger_no_cofre seals, with false it opens. The destination's vault must open
    // the stored key, which shows it was sealed anew for this computer.
    auto aberta = destino.meios.cofre->proteger_no_cofre(lida.protegida, false).value();
    EXPECT_TRUE(std::equal(aberta.begin(), aberta.end(), chave(origem).begin()));
}

TEST(Restaurar, RecusasNaoDeixamArquivos) {
    LojaEmArquivo l;
    const auto versao = dados::versao_do_programa();
    struct Caso {
        std::function<void(backup::Manifesto&)> mudar;
        std::string frase;  // empty: accepted
    };
    // A schema one above the program's is refused, the program's own and the older 1 are accepted,
    // and the product name must match. The database inside is the same valid one each time; just
    // the manifest changes.
    const Caso casos[] = {
        {[&](auto& m) { m.schema = versao + 1; },
         "Este backup é de uma versão mais nova do programa. Atualize o programa antes de restaurar."},
        {[&](auto& m) { m.schema = versao; }, ""},
        {[&](auto& m) { m.schema = 1; }, ""},
        {[](auto& m) { m.produto = "outro"; }, "Este backup não é do Balcora."},
    };
    for (const auto& c : casos) {
        const auto arquivo = backup_com(l, c.mudar);
        auto r = restaurar_backup(arquivo, l.pool(), "PC", l.pasta.caminho(), chave(l), l.meios);
        EXPECT_EQ(r ? std::string() : r.error(), c.frase);
        EXPECT_FALSE(fs::exists(l.pasta / "loja.db.restaurar.tmp"));
        // The prepared file exists exactly when the case has no error sentence. It is removed
        // afterwards, so that the next case cannot pass on this one's file.
        EXPECT_EQ(fs::exists(l.pasta / "loja.db.restaurar"), c.frase.empty());
        fs::remove(l.pasta / "loja.db.restaurar");
    }
    const auto bom = backup_com(l, [](auto&) {});
    backup::Chave outra{};
    // This backup is otherwise valid and names the store's key, so the refusal comes from the key
    // given.
    EXPECT_EQ(
        restaurar_backup(bom, l.pool(), "PC", l.pasta.caminho(), outra, l.meios).error(),
        "Este backup foi feito com outra chave. Informe a chave de recuperação da loja que fez o backup.");
    // The key is again another one, yet the answer speaks of the file: a file that cannot be
    // opened is reported before the key is looked at.
    EXPECT_EQ(
        restaurar_backup(l.pasta / "nada.pmbk", l.pool(), "PC", l.pasta.caminho(), outra, l.meios).error(),
        "O arquivo não abre.");
    // A database that opens but fails its integrity check: an index that
    // misses rows added while the schema did not name it.
    const auto k = chave(l);
    const auto ruim = (l.pasta / "ruim.db").string();
    {
        // In this new file the table t takes page 2 and the index i page 3. Deleting the index's
        // row from the schema hides it but leaves its page, with entries for 1 and 2, in the file.
        auto c = dados::Conexao::abrir(ruim, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(
            c->executar_script("CREATE TABLE t (x); CREATE INDEX i ON t (x); INSERT INTO t VALUES (1), (2);"
                               "PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE name = 'i';"));
    }
    {
        // A new connection is needed because the first one still has the index in its loaded
        // schema. This one does not know it, so the row 3 goes into the table alone; the index is
        // then named again at page 3, with two entries for three rows.
        auto c = dados::Conexao::abrir(ruim, SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(c->executar_script(
            "INSERT INTO t VALUES (3); PRAGMA writable_schema = ON; INSERT INTO sqlite_schema "
            "VALUES ('index', 'i', 't', 3, 'CREATE INDEX i ON t (x)');"));
    }
    std::ifstream in_ruim(ruim, std::ios::binary);
    const backup::Bytes lixo((std::istreambuf_iterator<char>(in_ruim)), {});
    // Size, hash and key id match the damaged bytes, so the backup file itself opens correctly and
    // the refusal has to come from the database's integrity check.
    backup::Manifesto m{"balcora",
                        "2025-03-14T09:00:00Z",
                        "1.2.1",
                        1,
                        "PC",
                        "L",
                        lixo.size(),
                        backup::sha256_hex(lixo),
                        backup::id_da_chave(k)};
    backup::EntradaMemoria e(lixo);
    ASSERT_TRUE(backup::gravar_arquivo_backup(e, m, l.pasta / "lixo.pmbk", k, nullptr));
    auto r = restaurar_backup(l.pasta / "lixo.pmbk", l.pool(), "PC", l.pasta.caminho(), k, l.meios);
    ASSERT_FALSE(r);
    // Compares just the start of the sentence, since what follows is the detail of the damage
    // found.
    EXPECT_TRUE(r.error().starts_with("Os dados gravados estão inválidos: banco danificado: ")) << r.error();
    EXPECT_FALSE(fs::exists(l.pasta / "loja.db.restaurar.tmp"));
}

TEST(AplicarRestauracao, ChaveERede) {
    LojaEmArquivo l;
    auto& cofre = *l.meios.cofre;
    const backup::Chave k{7};
    const auto id = backup::id_da_chave(k);
    auto escrever_chave = [&](const std::string& texto) {
        std::ofstream(l.pasta / "loja.db.restaurar.chave") << texto;
    };
    auto protegida = cofre.proteger_no_cofre(k, true).value();
    auto hex = backup::hex(protegida);
    // The program writes its own hexadecimal; this makes sure the reader does not depend on the
    // case of the letters.
    for (auto& c : hex) c = static_cast<char>(std::toupper(c));

    // Upper-case hexadecimal is read; the key is installed and the file removed.
    escrever_chave(R"({"id":")" + id + R"(","protegida":")" + hex + "\"}");
    aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, true);
    EXPECT_EQ(chave(l), k);
    EXPECT_FALSE(fs::exists(l.pasta / "loja.db.restaurar.chave"));

    // Files that can never be stored stay for the next start.
    const backup::Chave k2{9};
    // An odd number of hexadecimal digits, an id that is too short and a text that is not JSON. In
    // each case the file stays and the key installed above remains the store's key.
    for (const std::string& ruim : {R"({"id":")" + id + R"(","protegida":"abc"})",
                                   std::string(R"({"id":"curto","protegida":"00"})"), std::string("nada")}) {
        escrever_chave(ruim);
        aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, true);
        EXPECT_TRUE(fs::exists(l.pasta / "loja.db.restaurar.chave")) << ruim;
        EXPECT_EQ(chave(l), k);
    }
    // At a later start the file is installed only into the database that names its key.
    escrever_chave(backup::escrever_chave_restaurada(
        {backup::id_da_chave(k2), cofre.proteger_no_cofre(k2, true).value()}));
    // The last argument is false, as in a start without a swap: the file names k2 but the database
    // names k, so k must stay. Installing k2 would leave the store unable to open its own backups.
    aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, false);
    EXPECT_EQ(chave(l), k);
    // The same call with a file for k, the key the database names, is accepted and the file goes
    // away.
    escrever_chave(backup::escrever_chave_restaurada({id, cofre.proteger_no_cofre(k, true).value()}));
    aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, false);
    EXPECT_FALSE(fs::exists(l.pasta / "loja.db.restaurar.chave"));

    // The network identity: kept when it opens here, dropped when it does not.
    auto identidade = [&](const backup::Bytes& chave_rede) {
        auto c = l.pool().emprestar();
        ASSERT_TRUE((*c)->executar(
            "UPDATE rede_config SET papel = 'servidor', cert_der = x'01', chave_protegida = ?1, "
            "porta = 48000, estacao_id = 'e1', catalogo_versao = 5 WHERE id = 1",
            chave_rede));
    };
    // Sealed by the vault passed to the call, so the identity opens and the role stays 'servidor'.
    identidade(cofre.proteger_no_cofre(std::vector<std::uint8_t>{1, 2}, true).value());
    aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, false);
    EXPECT_EQ(l.texto("SELECT papel FROM rede_config"), "servidor");
    cofre::CofreLocal outro(l.pasta / "outro", "maquina-b", "1000");
    // Sealed for another computer, as after restoring a backup from elsewhere.
    identidade(outro.proteger_no_cofre(std::vector<std::uint8_t>{1, 2}, true).value());
    aplicar_restauracao_pendente(l.pasta.caminho(), l.pool(), cofre, false);
    // Joins five columns into one text; coalesce is needed because a NULL would make the whole
    // text NULL. The expected value reads sozinho, 48000, 5, nulo, nulo: the role falls back and
    // the certificate and station id are cleared, while the port and the catalogue version stay.
    EXPECT_EQ(l.texto("SELECT papel || porta || catalogo_versao || coalesce(cert_der, 'nulo') || "
                      "coalesce(estacao_id, 'nulo') FROM rede_config"),
              "sozinho480005nulonulo");
}

TEST(AplicarRestauracao, TrocaQueFalhaMantemBancoEChaveAntigos) {
    LojaEmArquivo l;
    // Asking for the key also creates it, so the old database has one of its own that must still
    // open at the end.
    const auto antiga = chave(l);
    // A prepared restore whose key is another.
    const backup::Chave nova{5};
    std::ofstream(l.pasta / "loja.db.restaurar.chave") << backup::escrever_chave_restaurada(
        {backup::id_da_chave(nova), l.meios.cofre->proteger_no_cofre(nova, true).value()});
    fs::copy_file(l.pasta / "loja.db", l.pasta / "loja.db.restaurar");
    l.estado.reset();
    // The first move fails: a folder already holds the name the old database would take.
    const auto agora = l.relogio->agora;
    // The name is stamped with the same clock that is passed to preparar_aplicacao below. The two
    // stamps must agree, or the folder would not stand in the way and the swap would succeed.
    fs::create_directories(l.pasta / ("loja.db.antes-da-restauracao-" + carimbo_restauracao(agora)) / "x");

    Runtime runtime{2, 1};
    JanelasSemTela janelas;
    Subsistemas sub;
    int chamadas = 0;
    auto cofre = l.meios.cofre;
    // Takes the place of the program's own step, to count its calls and to use this store's vault.
    sub.aplicar_restauracao_pendente = [&](Estado& e, const fs::path& pasta, bool posto) {
        ++chamadas;
        aplicar_restauracao_pendente(pasta, *e.banco.pool, *cofre, posto);
    };
    auto amb = Ambiente::de({"balcora"}, {{"BALCORA_PASTA_DADOS", l.pasta.caminho().string()}});
    auto e = preparar_aplicacao(amb, sub, janelas, runtime, l.relogio);
    ASSERT_TRUE(e) << e.error();
    // Without a swap the step that installs the key must not run: with the old database still in
    // place it would pair it with the restored store's key.
    EXPECT_EQ(chamadas, 0);
    // The program starts on the old database with its old key, and both prepared files below
    // remain where they were.
    EXPECT_EQ(chave_do_backup(*(*e)->banco.pool, *cofre).value(), antiga);
    EXPECT_TRUE(fs::exists(l.pasta / "loja.db.restaurar"));
    EXPECT_TRUE(fs::exists(l.pasta / "loja.db.restaurar.chave"));
    runtime.parar();
}

TEST(FazerBackup, InterrompidoNuncaDeixaArquivoComNomeDeBackupQueNaoAbre) {
    LojaEmArquivo l;
    // 600 blobs of 4000 bytes make 2,400,000 bytes, enough for the kill to fall at many different
    // points of the writing.
    l.sql(
        "CREATE TABLE volume (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
        "i < 600) "
        "INSERT INTO volume SELECT randomblob(4000) FROM n");
    const auto copia = l.pasta / "copia.db";
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::fotografar_banco, copia));
    std::ifstream in(copia, std::ios::binary);
    const backup::Bytes banco((std::istreambuf_iterator<char>(in)), {});
    const auto k = chave(l);
    const backup::Manifesto m{"balcora",
                              "2025-03-14T09:00:00Z",
                              "1.2.1",
                              1,
                              "PC",
                              "L",
                              banco.size(),
                              backup::sha256_hex(banco),
                              backup::id_da_chave(k)};
    const auto padrao = l.pasta / "backups", extra = l.pasta / "pen";
    fs::create_directories(padrao);

    // The child stops dead (SIGKILL) after a chosen number of bytes read from
    // the database copy, or in the middle of finishing (retention, extra copy).
    class EntradaQueMorre : public backup::Entrada {
      public:
        EntradaQueMorre(const backup::Bytes& b, std::size_t limite) : dados_(b), limite_(limite) {}
        std::optional<std::size_t> ler(std::span<std::uint8_t> d) override {
            if (pos_ >= limite_) ::raise(SIGKILL);
            // The last term lets a read pass the limit by one byte, so the next call kills the
            // process. With a limit of 1000 and a larger buffer, the first read gives 1001 bytes
            // and the second never returns.
            auto n = std::min({d.size(), dados_.size() - pos_, limite_ - pos_ + 1});
            std::copy_n(dados_.data() + pos_, n, d.data());
            pos_ += n;
            return n;
        }

      private:
        const backup::Bytes& dados_;
        std::size_t limite_, pos_ = 0;
    };
    // A fixed seed, so the kill points are the same in each run.
    std::mt19937 g(7);
    for (int i = 0; i < 24; ++i) {
        // Every fourth round gets a limit beyond the end of the data, so the reading finishes and
        // the kill falls in the finishing callback: 6 rounds of the 24. The other 18 stop during
        // the reading.
        const std::size_t limite = i % 4 == 3 ? banco.size() + 10 : g() % banco.size();
        const bool na_conclusao = i % 4 == 3;
        // 10 + i gives 10 to 33, two digits and a name of its own for each round, so no round
        // writes over the file of another.
        const auto destino =
            padrao / ("Balcora_L_2025-03-14_09-00-" + std::to_string(10 + i) + "_manual.pmbk");
        pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        // The child works on its own copy of the memory and must leave through _exit if it is not
        // killed; returning would run the rest of the test and the parent's destructors a second
        // time.
        if (filho == 0) {
            EntradaQueMorre e(banco, limite);
            (void)backup::gravar_arquivo_backup(e, m, destino, k, [&](const fs::path& arquivo) {
                fs::create_directories(extra);
                // Leaves the extra copy under its partial name, as if the process stopped before
                // giving it the final one.
                fs::copy_file(arquivo, backup::caminho_parcial(extra / arquivo.filename()));
                if (na_conclusao) ::raise(SIGKILL);
                return std::optional<std::string>();
            });
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(filho, &status, 0);
        // A child that got as far as _exit(0) fails here, since its round would have proved
        // nothing about an interruption.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // Partial files may remain in either folder, but whatever carries the .pmbk extension must
    // open and read to its end. The callback returns true for each piece so that the reading does
    // not stop early.
    for (const auto& pasta : {padrao, extra}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(pasta, ec)) {
            if (e.path().extension() != ".pmbk") continue;
            auto lido = backup::abrir_e_ler_backup(e.path(), k, [](auto) { return true; });
            EXPECT_TRUE(lido) << e.path() << ": " << lido.error();
        }
    }
}
