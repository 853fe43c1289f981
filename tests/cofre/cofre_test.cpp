/*
 * Exercises a local vault whose single call protects a secret when its flag is true and opens the
 * resulting blob when it is false. The tests build vaults from a folder, a machine name and a user
 * id, then change one of these at a time to show that a blob opens again under the same three.
 * They also cover the mode of the key file kept in the folder, the user-facing error sentences and
 * the fixed entropy text.
 */
#include "cofre/cofre.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::cofre;
using balcora::teste::PastaTemporaria;

namespace {
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
}  // namespace

TEST(Cofre, GuardaEAbreNoMesmoComputadorEUsuario) {
    PastaTemporaria pasta;
    CofreLocal cofre(pasta.caminho(), "maquina-a", "1000");
    // An empty secret is valid input: it must still give a blob that differs from it and opens
    // back to zero bytes.
    for (auto segredo : {bytes(""), bytes("chave do selo"), Bytes(4096, 0xAB)}) {
        auto blob = cofre.proteger_no_cofre(segredo, true);
        ASSERT_TRUE(blob);
        EXPECT_NE(*blob, segredo);
        auto aberto = cofre.proteger_no_cofre(*blob, false);
        ASSERT_TRUE(aberto);
        EXPECT_EQ(*aberto, segredo);
    }
    struct stat st {};
    ASSERT_EQ(::stat((pasta.caminho() / "cofre.chave").c_str(), &st), 0);
    // The mask drops the file type bits that stat also returns, leaving owner read and write
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST(Cofre, BlobNaoAbreEmOutroComputadorOutroUsuarioOuDanificado) {
    PastaTemporaria pasta, outra;
    CofreLocal aqui(pasta.caminho(), "maquina-a", "1000");
    auto blob = aqui.proteger_no_cofre(bytes("csc secreto"), true);
    ASSERT_TRUE(blob);

    // Same key file, other machine or user: the bound key differs.
    EXPECT_FALSE(CofreLocal(pasta.caminho(), "maquina-b", "1000").proteger_no_cofre(*blob, false));
    EXPECT_FALSE(CofreLocal(pasta.caminho(), "maquina-a", "1001").proteger_no_cofre(*blob, false));
    // Another user's key file on the same machine.
    EXPECT_FALSE(CofreLocal(outra.caminho(), "maquina-a", "1000").proteger_no_cofre(*blob, false));

    auto danificado = *blob;
    // Flipping one bit keeps the length, so the refusal has to come from the content.
    danificado.back() ^= 1;
    EXPECT_FALSE(aqui.proteger_no_cofre(danificado, false));
    EXPECT_FALSE(aqui.proteger_no_cofre(bytes("não é um blob"), false));
    EXPECT_FALSE(aqui.proteger_no_cofre(Bytes{}, false));
}

TEST(Cofre, ArquivoDeChaveAbertoParaOutrosERecusado) {
    PastaTemporaria pasta;
    CofreLocal cofre(pasta.caminho(), "m", "u");
    // The first call must come before the chmod, since it leaves the key file in place; it also
    // shows that the same input worked before the mode changed.
    ASSERT_TRUE(cofre.proteger_no_cofre(bytes("x"), true));
    ::chmod((pasta.caminho() / "cofre.chave").c_str(), 0644);
    EXPECT_FALSE(cofre.proteger_no_cofre(bytes("x"), true));
}

TEST(Cofre, Frases) {
    EXPECT_EQ(mensagem(ErroCofre::Guardar), "Não foi possível guardar o segredo no cofre deste computador.");
    EXPECT_EQ(mensagem(ErroCofre::AbrirSegredo),
              "Não foi possível abrir o segredo guardado (foi gravado em outro computador ou por outro usuário "
              "deste computador). Cadastre de novo.");
    EXPECT_EQ(mensagem(ErroCofre::SemCofre), "O cofre deste computador não está disponível.");
}

TEST(Cofre, EntropiaNomeiaOProdutoOFabricanteEAVersao) {
    EXPECT_EQ(ENTROPIA.size(), 44u);
    // The range is printable ASCII; a byte of an accented letter fails it whether char is signed
    // or not.
    for (char c : ENTROPIA) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
    for (std::string_view nome : {"Balcora", "Pellmar", "1"}) EXPECT_NE(ENTROPIA.find(nome), std::string_view::npos) << nome;
    // The maker is Pellmar, as everywhere else in the program.
    EXPECT_EQ(ENTROPIA.find("Sistemas"), std::string_view::npos);
}
