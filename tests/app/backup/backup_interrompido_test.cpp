// Backups killed half-way, as a power cut would: the snapshot of the store they
// were reading is private to this user while it exists, and the next start and
// the next backup leave none behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> copias(const fs::path& pasta) {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(pasta))
        if (e.path().filename().string().starts_with(".copia-")) v.push_back(e.path());
    return v;
}

// The folder's events, one at a time.
class Observador {
public:
    explicit Observador(const fs::path& pasta) : fd_(inotify_init1(IN_CLOEXEC)) {
        inotify_add_watch(fd_, pasta.c_str(), IN_CREATE | IN_MODIFY | IN_DELETE);
    }
    ~Observador() { ::close(fd_); }
    void observar(const fs::path& pasta) { inotify_add_watch(fd_, pasta.c_str(), IN_MODIFY); }
    struct Evento {
        std::uint32_t mascara;
        std::string nome;
    };
    // None when nothing happens for a long while (a host that ended or hangs).
    std::optional<Evento> proximo() {
        while (lido_ >= fim_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 60'000) <= 0) return std::nullopt;
            auto n = ::read(fd_, buf_, sizeof buf_);
            if (n <= 0) return std::nullopt;
            lido_ = 0;
            fim_ = static_cast<std::size_t>(n);
        }
        auto* e = reinterpret_cast<inotify_event*>(buf_ + lido_);
        lido_ += sizeof(inotify_event) + e->len;
        return Evento{e->mask, e->len ? std::string(e->name) : std::string()};
    }

private:
    int fd_;
    alignas(inotify_event) char buf_[64 * 1024];
    std::size_t lido_ = 0, fim_ = 0;
};

// Nothing of the snapshot is open to anyone but this user: its folder (and what is in it) shut to the others.
void privada(const fs::path& copia) {
    struct stat st{};
    if (::lstat(copia.c_str(), &st) != 0) return;  // already gone
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << copia;
    EXPECT_EQ(st.st_mode & 077, 0u) << copia;
    if (::lstat((copia / "banco.db").c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 0777, 0600u) << copia;
    }
}

}  // namespace

TEST(BackupInterrompido, CopiaPrivadaEAPartidaEOBackupSeguintesNaoDeixamNenhuma) {
    std::signal(SIGPIPE, SIG_IGN);
    PastaTemporaria dados, cofre;
    const std::map<std::string, std::string> ambiente = {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
                                                         {"XDG_CONFIG_HOME", cofre.caminho().string()},
                                                         {"COMPUTERNAME", "CAIXA-1"}};
    const std::string programa = std::string(BALCORA_BIN) + "/balcora-cmd";
    const fs::path backups = dados / "backups";
    const std::string entrar = R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})";
    {
        Processo p(programa, {}, ambiente);
        ASSERT_TRUE(p.pedir(R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})")
                        .starts_with(R"({"ok":)"));
    }
    fs::create_directories(backups);

    // Killed at its creation, or after one, two or three writes into it.
    int deixadas = 0;
    for (int vez = 0; vez < 12; ++vez) {
        Processo p(programa, {}, ambiente);
        ASSERT_TRUE(p.pedir(entrar).starts_with(R"({"ok":)"));
        Observador observador(backups);
        p.escrever_linha(R"({"comando":"backup_fazer_agora"})");
        std::string copia;
        int escritas = 0;
        while (auto ev = observador.proximo()) {
            if (copia.empty()) {
                if (!(ev->mascara & IN_CREATE) || !ev->nome.starts_with(".copia-")) continue;
                copia = ev->nome;
                privada(backups / copia);
                observador.observar(backups / copia);
            } else if ((ev->mascara & IN_DELETE) && ev->nome == copia) {
                break;  // finished before the kill
            } else if (ev->mascara & IN_MODIFY) {
                ++escritas;
            }
            if (escritas >= vez % 4) break;
        }
        ASSERT_FALSE(copia.empty()) << vez;
        p.sinalizar(SIGKILL);
        p.esperar();
        for (const auto& c : copias(backups)) {
            ++deixadas;
            privada(c);
        }
    }
    EXPECT_GT(deixadas, 0);  // the kills did land while the snapshot existed

    Processo p(programa, {}, ambiente);
    ASSERT_TRUE(p.pedir(R"({"comando":"info_app"})").starts_with(R"({"ok":)"));
    EXPECT_EQ(copias(backups).size(), 0u);
    // One left by another way (an older version, say) goes before the next backup.
    std::ofstream(backups / ".copia-deixada.db") << "SQLite format 3";
    ASSERT_TRUE(p.pedir(entrar).starts_with(R"({"ok":)"));
    const auto feito = p.pedir(R"({"comando":"backup_fazer_agora"})");
    EXPECT_TRUE(feito.starts_with(R"({"ok":)")) << feito;
    EXPECT_EQ(copias(backups).size(), 0u);
}
