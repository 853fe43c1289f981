// File names, the time text, listing and retention of the backup folders.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "backup/chave.hpp"
#include "backup/pastas.hpp"

using namespace balcora::backup;
using balcora::teste::PastaTemporaria;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

const Chave CHAVE{};

// A real backup file of a tiny "database" with the given moment and store.
void gravar(const fs::path& caminho, const std::string& criado_em, const std::string& loja = "Loja") {
    Bytes banco(10, 'b');
    Manifesto m{"balcora",    criado_em,         "1.2.1",           16, "PC", loja,
                banco.size(), sha256_hex(banco), id_da_chave(CHAVE)};
    EntradaMemoria e(banco);
    fs::create_directories(caminho.parent_path());
    // ASSERT leaves only this helper, not the test that called it. No closing function is passed,
    // so the file is written without a copy or a retention step.
    ASSERT_TRUE(gravar_arquivo_backup(e, m, caminho, CHAVE, nullptr));
}

std::string dia(int d) {
    return "2025-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "T10:00:00Z";
}

// The same moment that dia gives as text: em(3) is 10:00 UTC on 3 March 2025.
system_clock::time_point em(int d) {
    return sys_days{2025y / March / d} + 10h;
}

}  // namespace

TEST(PastasBackup, DataHora) {
    EXPECT_EQ(data_hora_de_filetime(FILETIME_1970), "1970-01-01T00:00:00Z");
    // Values before 1970 are held at the start of 1970 instead of giving a negative time.
    EXPECT_EQ(data_hora_de_filetime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(data_hora_de_filetime(FILETIME_1970 + 9'999'999), "1970-01-01T00:00:00Z");  // fractions dropped
    EXPECT_EQ(data_hora(sys_days{2025y / March / 14} + 9h + 5min + 7s + 999ms), "2025-03-14T09:05:07Z");
    EXPECT_EQ(data_hora(sys_days{2024y / February / 29} + 23h + 59min + 59s), "2024-02-29T23:59:59Z");
    // The year 2100 is not a leap year, so 1 March follows 28 February.
    EXPECT_EQ(data_hora(sys_days{2100y / March / 1}), "2100-03-01T00:00:00Z");
}

TEST(PastasBackup, NomesELojas) {
    EXPECT_EQ(nome_do_arquivo_backup("Arvoredo Variedades", "2025-03-14T09:05:07Z", MotivoBackup::manual),
              "Balcora_Arvoredo-Variedades_2025-03-14_09-05-07_manual.pmbk");
    // Accented letters in the table lose their accent, and each other character becomes one dash,
    // even if it takes two bytes like Å. Outer dashes are dropped and the result is cut at 30
    // characters; if nothing is left, it is "loja". So "Loja São João & Cia." becomes
    // "Loja-Sao-Joao---Cia-" and then loses the last dash.
    const std::pair<std::string, std::string> casos[] = {
        {"Loja São João & Cia.", "Loja-Sao-Joao---Cia"},
        {"", "loja"},
        {"&&& ...", "loja"},
        {std::string(40, 'a'), std::string(30, 'a')},
        {"ÇÉ Åx", "CE--x"},
        {"-- ab  --", "ab"},
        {"abcdefghijklmnopqrstuvwxyz abc-def", "abcdefghijklmnopqrstuvwxyz-abc"},
    };
    for (const auto& [loja, slug] : casos) EXPECT_EQ(slug_da_loja(loja), slug) << loja;
    // The motive is the part after the last underscore, without the ending. A name with no
    // underscore counts whole.
    EXPECT_EQ(motivo_do_nome("Balcora_x_2025-03-14_09-05-07_antes-de-restaurar.pmbk"), "antes-de-restaurar");
    EXPECT_EQ(motivo_do_nome("copia.pmbk.pmbk"), "copia");
}

TEST(PastasBackup, ListaAsDuasPastasDaMaisNova) {
    PastaTemporaria pasta;
    const auto padrao = pasta / "backups", extra = pasta / "pen";
    gravar(padrao / "Balcora_Loja_a.pmbk", dia(1));
    gravar(padrao / "Balcora_Loja_b.pmbk", dia(3));
    // Same name and same moment in both folders: both must be listed, and the tie puts the extra
    // folder first.
    gravar(extra / "Balcora_Loja_b.pmbk", dia(3));
    gravar(extra / "copia.pmbk", dia(2));
    // Left out: other endings, a newer format, a damaged header, a folder.
    gravar(padrao / "x.PMBK", dia(4));
    std::ofstream(padrao / "novo.pmbk") << "PMBK\x02";
    std::ofstream(padrao / "ruim.pmbk") << "lixo";
    fs::create_directories(padrao / "pasta.pmbk");

    auto lista = listar_backups(padrao, extra);
    ASSERT_EQ(lista.size(), 4u);
    EXPECT_EQ(lista[0].local, "extra");
    EXPECT_EQ(lista[1].local, "padrao");
    EXPECT_EQ(lista[1].nome, "Balcora_Loja_b.pmbk");
    EXPECT_EQ(lista[2].nome, "copia.pmbk");
    EXPECT_EQ(lista[2].motivo, "copia");
    EXPECT_EQ(lista[3].criado_em, dia(1));
    // This is the size of the file on disk, not the database size given in the manifest.
    EXPECT_EQ(lista[3].tamanho, fs::file_size(padrao / "Balcora_Loja_a.pmbk"));
    EXPECT_EQ(lista[3].chave_id, id_da_chave(CHAVE));
    // A missing folder gives an empty list and no error.
    EXPECT_TRUE(listar_backups(pasta / "nao-existe", std::nullopt).empty());
}

TEST(PastasBackup, RetencaoGuardaCincoEOsRecentes) {
    PastaTemporaria pasta;
    // The dates are in the manifests; on disk the files are all written during the test. Age must
    // therefore be counted from the manifest.
    for (int d = 1; d <= 7; ++d) gravar(pasta / ("Balcora_L_" + std::to_string(d) + ".pmbk"), dia(d));
    gravar(pasta / "copia.pmbk", dia(1));
    // On 17 March the files are 10 to 16 days old, so nothing goes, although there are more than
    // five.
    aplicar_retencao(pasta.caminho(), em(7) + days(10));  // all young
    EXPECT_EQ(listar_pasta_de_backups(pasta.caminho(), "").size(), 8u);
    aplicar_retencao(pasta.caminho(), em(7) + days(60));  // all old
    auto restantes = listar_pasta_de_backups(pasta.caminho(), "");
    // Now all are at least 60 days old, and only the five newest automatic names stay, 3 to 7. The
    // sixth file is copia.pmbk: as old as number 1, but kept because its name does not follow the
    // pattern.
    EXPECT_EQ(restantes.size(), 6u);
    EXPECT_FALSE(fs::exists(pasta / "Balcora_L_1.pmbk"));
    EXPECT_FALSE(fs::exists(pasta / "Balcora_L_2.pmbk"));
    EXPECT_TRUE(fs::exists(pasta / "copia.pmbk"));
}

TEST(PastasBackup, ConclusaoCopiaParaAExtraOuAvisa) {
    PastaTemporaria pasta;
    const auto novo = pasta / "backups" / "Balcora_L_1.pmbk";
    gravar(novo, dia(1));
    fs::create_directories(pasta / "pen" / "sub");
    // The extra folder already exists, as the copy requires. An empty result means that there is
    // nothing to warn about.
    EXPECT_EQ(concluir_gravacao(novo, pasta / "backups", pasta / "pen" / "sub", em(1)), std::nullopt);
    EXPECT_TRUE(fs::exists(pasta / "pen" / "sub" / "Balcora_L_1.pmbk"));
    EXPECT_FALSE(fs::exists(pasta / "pen" / "sub" / "Balcora_L_1.parcial"));
    // A pen drive that is not plugged in: its folder is missing (nothing is made
    // in its place), or a file stands where a folder should be.
    std::ofstream(pasta / "arquivo") << "x";
    for (const auto& desligada : {pasta / "media" / "pendrive" / "Backup", pasta / "arquivo" / "pen"}) {
        EXPECT_EQ(concluir_gravacao(novo, pasta / "backups", desligada, em(1)),
                  "O backup foi feito, mas não foi possível copiar para " + desligada.string() +
                      " (pen drive ou disco desligado?).");
    }
    // Looking at the topmost missing folder also catches a path that was created only in part.
    EXPECT_FALSE(fs::exists(pasta / "media"));
}

// A snapshot being written is held: a sweep (of this program or of another on
// the same folder) passes over it, and takes only what no one holds any more.
TEST(PastasBackup, VarreduraPoupaACopiaEmUso) {
    PastaTemporaria pasta;
    std::ofstream(pasta / ".copia-antiga.db") << "x";  // a left-over of an older version
    fs::create_directory(pasta / ".copia-velha");
    std::ofstream(pasta / ".copia-velha" / "banco.db") << "x";
    std::ofstream(pasta / "outro.db") << "x";
    {
        // The object holds the folder while it lives. The inner block sets the moment when it lets
        // go, which the last check depends on.
        auto copia = CopiaDoBanco::criar(pasta.caminho(), "nova");
        ASSERT_TRUE(copia);
        EXPECT_EQ(copia->arquivo(), pasta / ".copia-nova" / "banco.db");
        // Only the owner of the process may enter the folder or read the file, since the copy
        // holds the whole database.
        EXPECT_EQ(fs::status(copia->pasta()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(copia->arquivo()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::file_size(copia->arquivo()), 0u);
        EXPECT_FALSE(CopiaDoBanco::criar(pasta.caminho(), "nova"));  // never one that already exists
        std::ofstream(copia->arquivo()) << "x";
        // Takes the two left-overs, a single file and a folder, but leaves the copy in use and the
        // database whose name lacks the prefix.
        apagar_copias_esquecidas(pasta.caminho());
        EXPECT_TRUE(fs::exists(copia->arquivo()));
        EXPECT_FALSE(fs::exists(pasta / ".copia-antiga.db"));
        EXPECT_FALSE(fs::exists(pasta / ".copia-velha"));
        EXPECT_TRUE(fs::exists(pasta / "outro.db"));
    }
    // Leaving the block destroyed the object, and the folder went with it, without a sweep.
    EXPECT_FALSE(fs::exists(pasta / ".copia-nova"));
}
