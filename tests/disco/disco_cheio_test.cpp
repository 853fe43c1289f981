// The data folder on a small disk of the test's own (a tmpfs with a size
// limit, mounted inside a private mount namespace) filled to the last byte: a
// sale, a start and a restore preparation each say that the disk is full and
// what to do, nothing is left half-written, and once room is made the store
// goes on. Exit code 77 (skipped) where namespaces may not be made.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "apoio/namespace_privado.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "dados/banco.hpp"
#include "dados/erro.hpp"
#include "dados/linhas_apoio.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace teste = balcora::teste;

namespace {

const std::string PROGRAMA = std::string(BALCORA_BIN) + "/balcora-cmd";
const std::string CHEIO(balcora::dados::FRASE_DISCO_CHEIO);

// An 8 MiB disk holding the data folder; the vault and the backups kept aside live off it.
struct DiscoPequeno : ::testing::Test {
    PastaTemporaria base;
    fs::path disco = base / "disco", dados = base / "disco" / "dados", cofre = base / "cofre";
    void SetUp() override {
        fs::create_directories(disco);
        fs::create_directories(cofre);
        ASSERT_EQ(::mount("tmpfs", disco.c_str(), "tmpfs", 0, "size=8m,mode=0700"), 0)
            << std::strerror(errno);
    }
    void TearDown() override { ::umount2(disco.c_str(), MNT_DETACH); }

    std::unique_ptr<Processo> programa() {
        return std::make_unique<Processo>(
            PROGRAMA, std::vector<std::string>{},
            std::map<std::string, std::string>{{"BALCORA_PASTA_DADOS", dados.string()},
                                               {"XDG_CONFIG_HOME", cofre.string()},
                                               {"COMPUTERNAME", "CAIXA-1"}});
    }
    static ordered_json pedir(Processo& p, const std::string& comando,
                              const ordered_json& args = ordered_json::object()) {
        auto linha = p.pedir(ordered_json{{"comando", comando}, {"args", args}}.dump());
        return ordered_json::parse(linha.empty() ? "null" : linha);
    }
    // A store with its owner logged in and a shift open.
    std::unique_ptr<Processo> loja() {
        auto p = programa();
        EXPECT_TRUE(pedir(*p, "instalacao_criar_dono",
                          {{"nome", "Ana"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}})
                        .contains("ok"));
        EXPECT_TRUE(pedir(*p, "caixa_abrir", {{"fundo", 10000}}).contains("ok"));
        return p;
    }
    static ordered_json vender(Processo& p, const std::string& chave) {
        return pedir(p, "caixa_vender",
                     {{"pedido",
                       {{"chave", chave},
                        {"itens", ordered_json::array()},
                        {"avulsos", ordered_json::array({ordered_json::array({"Ajuste", 1000})})},
                        {"pagamentos", ordered_json::array({ordered_json::array({"dinheiro", 1000})})}}}});
    }
    // Takes every byte the disk has left but `folga`, into one file that `esvaziar` removes.
    void encher(std::size_t folga = 0) {
        if (folga) {
            std::ofstream reserva(disco / "reserva", std::ios::binary);
            reserva << std::string(folga, 'r');
        }
        const int fd = ::open((disco / "enche").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> bloco(65536, 'x');
        for (std::size_t tam = bloco.size(); tam > 0;) {
            if (::write(fd, bloco.data(), tam) < 0) {
                ASSERT_EQ(errno, ENOSPC);
                tam /= 2;
            }
        }
        ::close(fd);
        fs::remove(disco / "reserva");
    }
    void esvaziar() { fs::remove(disco / "enche"); }
};

}  // namespace

TEST_F(DiscoPequeno, VendaComODiscoCheioDizQueEstaCheioENadaFicaPelaMetade) {
    std::signal(SIGPIPE, SIG_IGN);
    auto p = loja();
    ASSERT_TRUE(vender(*p, "venda-antes").contains("ok"));
    encher();
    // The log may still hold room of its own: sales go on until the disk refuses one.
    std::vector<std::string> confirmadas{"venda-antes"};
    std::optional<std::string> recusada;
    for (int i = 0; i < 2000 && !recusada; ++i) {
        const std::string chave = "venda-cheia-" + std::to_string(i);
        auto r = vender(*p, chave);
        if (r.contains("ok")) {
            confirmadas.push_back(chave);
            continue;
        }
        EXPECT_EQ(r["erro"], "Erro ao ler ou gravar no banco de dados. " + CHEIO) << r.dump();
        recusada = chave;
    }
    ASSERT_TRUE(recusada) << "the disk never refused a sale";
    esvaziar();
    {
        auto banco = balcora::dados::abrir_banco((dados / "loja.db").string());
        ASSERT_TRUE(banco);
        auto c = banco->pool->emprestar();
        EXPECT_EQ(teste::linhas(**c, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(teste::linhas(**c, "SELECT count(*) FROM vendas WHERE chave = ?1", *recusada),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(teste::linhas(**c, "SELECT count(*) FROM vendas"),
                  std::vector<std::string>{std::to_string(confirmadas.size())});
    }
    // With room again the refused sale is made, as a new one.
    auto de_novo = vender(*p, *recusada);
    ASSERT_TRUE(de_novo.contains("ok")) << de_novo.dump();
    EXPECT_FALSE(de_novo["ok"]["venda"]["repetida"]);
}

TEST_F(DiscoPequeno, PartidaComODiscoCheioDizQueEstaCheio) {
    std::signal(SIGPIPE, SIG_IGN);
    { auto p = loja(); }
    // The program's own files at start (the log, its shared memory) find no room.
    fs::remove(dados / "loja.db-wal");
    fs::remove(dados / "loja.db-shm");
    encher();
    auto p = programa();
    auto r = p->pedir(R"({"comando":"info_app"})");
    EXPECT_EQ(r, "");
    EXPECT_NE(p->erro_inteiro().find("Não foi possível abrir o banco de dados da loja. " + CHEIO),
              std::string::npos);
    p->esperar();
    esvaziar();
    auto q = programa();
    EXPECT_TRUE(q->pedir(R"({"comando":"info_app"})").starts_with(R"({"ok":)"));
}

TEST_F(DiscoPequeno, RestauracaoComODiscoCheioNaoDeixaCopiaPelaMetade) {
    std::signal(SIGPIPE, SIG_IGN);
    auto p = loja();
    auto feito = pedir(*p, "backup_fazer_agora");
    ASSERT_TRUE(feito.contains("ok")) << feito.dump();
    const fs::path fora = base / "fora.pmbk";
    fs::copy_file(feito["ok"]["backups"][0]["arquivo"].get<std::string>(), fora);
    std::size_t tamanho = 0;  // of the database the backup holds, as the copy takes it
    {
        auto banco = balcora::dados::abrir_banco((dados / "loja.db").string());
        ASSERT_TRUE(banco);
        auto c = banco->pool->emprestar();
        tamanho = std::stoull(
            teste::linhas(**c, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")[0]);
    }
    // Room for the password check's few writes: the copy stops half-way. Room
    // for the copy too: the safety backup of the store in use stops instead.
    constexpr std::size_t poucos = 256 * 1024;
    ASSERT_GT(tamanho, 2 * poucos);
    struct Caso {
        std::size_t folga;
        std::string inicio;
    };
    for (const auto& c : {Caso{poucos, "Não foi possível preparar a restauração. "},
                          Caso{tamanho + poucos, "Erro ao ler ou gravar no banco de dados. "}}) {
        encher(c.folga);
        auto r = pedir(*p, "backup_restaurar",
                       {{"arquivo", fora.string()}, {"chaveRecuperacao", nullptr}, {"senha", "segredo1"}});
        EXPECT_EQ(r["erro"], c.inicio + CHEIO) << c.folga << ": " << r.dump();
        for (const char* nome : {"loja.db.restaurar.tmp", "loja.db.restaurar", "loja.db.restaurar.chave"})
            EXPECT_FALSE(fs::exists(dados / nome)) << c.folga << ": " << nome;
        esvaziar();
        EXPECT_TRUE(vender(*p, "venda-depois-" + std::to_string(c.folga)).contains("ok"));
    }
}

int main(int argc, char** argv) {
    if (int r = teste::entrar_no_namespace(argc, argv, {"-m"}, {teste::UNSHARE}, "util-linux"); r >= 0)
        return r;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
