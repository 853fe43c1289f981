// The seal key is never destroyed because this start could not open it: under
// another account's vault, or with the vault's key file missing, the users
// sealed under it are refused; when the right vault comes back, they log in
// again, and a row changed by hand is still refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
namespace fs = std::filesystem;

namespace {

const std::string SELO =
    R"({"erro":"Este usuário foi alterado por fora do programa e não pode entrar. Peça ao dono para falar com a Pellmar: (11) 94000-1234."})";

// One start of the program with the given vault folder, one request.
std::string pedir(const PastaTemporaria& dados, const fs::path& cofre, const std::string& linha) {
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {},
               {{"BALCORA_PASTA_DADOS", dados.caminho().string()}, {"XDG_CONFIG_HOME", cofre.string()}});
    return p.pedir(linha);
}

const std::string ENTRAR = R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})";

bool entrou(const std::string& r) { return r.starts_with(R"({"ok":)"); }

}  // namespace

TEST(ChaveDoSelo, VoltaComOCofreCerto) {
    PastaTemporaria dados, cofre_a, cofre_b;
    ASSERT_TRUE(entrou(pedir(dados, cofre_a.caminho(),
                             R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})")));
    ASSERT_TRUE(entrou(pedir(dados, cofre_a.caminho(), ENTRAR)));

    // Another account's vault, twice, then the right one again, twice.
    EXPECT_EQ(pedir(dados, cofre_b.caminho(), ENTRAR), SELO);
    EXPECT_EQ(pedir(dados, cofre_b.caminho(), ENTRAR), SELO);
    EXPECT_TRUE(entrou(pedir(dados, cofre_a.caminho(), ENTRAR)));
    EXPECT_TRUE(entrou(pedir(dados, cofre_a.caminho(), ENTRAR)));

    // The vault's own key file missing for one start, then put back.
    const auto arquivo = cofre_a / "balcora" / "cofre.chave";
    const auto de_lado = cofre_a / "cofre.chave.copia";
    fs::rename(arquivo, de_lado);
    EXPECT_EQ(pedir(dados, cofre_a.caminho(), ENTRAR), SELO);
    fs::remove(arquivo);
    fs::rename(de_lado, arquivo);
    EXPECT_TRUE(entrou(pedir(dados, cofre_a.caminho(), ENTRAR)));

    // Alternating vaults keep one key aside each, not one per start.
    std::size_t guardadas = 0;
    for (const auto& e : fs::directory_iterator(dados.caminho()))
        guardadas += e.path().filename().string().starts_with("usuarios.selo.");
    EXPECT_EQ(guardadas, 2u);

    // A row changed by hand still fails under the key that came back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dados / "loja.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE usuarios SET permissoes = '[]'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(pedir(dados, cofre_a.caminho(), ENTRAR), SELO);
}
