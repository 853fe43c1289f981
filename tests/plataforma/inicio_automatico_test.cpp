/*
 * Checks the desktop autostart entry: switching it on and off, repeating either step, and how the
 * program path is quoted in its Exec line.
 */
#include "plataforma/inicio_automatico.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::plataforma;

TEST(InicioAutomatico, LigaEDesligaAEntradaDoDesktop) {
    balcora::teste::PastaTemporaria pasta;
    InicioAutomaticoXdg inicio("/opt/balcora/bin/balcora", pasta / "autostart");
    EXPECT_FALSE(inicio.ativo());
    ASSERT_TRUE(inicio.ativar());
    EXPECT_TRUE(inicio.ativo());
    std::ifstream f(inicio.arquivo());
    std::stringstream texto;
    texto << f.rdbuf();
    EXPECT_NE(texto.str().find("\nExec=\"/opt/balcora/bin/balcora\" --bandeja\n"), std::string::npos);
    ASSERT_TRUE(inicio.ativar());  // again: same entry, no error
    ASSERT_TRUE(inicio.desativar());
    EXPECT_FALSE(inicio.ativo());
    EXPECT_TRUE(inicio.desativar());  // already off
}

TEST(InicioAutomatico, CaminhoComCaracteresEspeciaisFicaCitado) {
    EXPECT_EQ(linha_exec("/home/ana maria/bin/balcora"), "\"/home/ana maria/bin/balcora\" --bandeja");
    // Two layers: $, the quote and the backtick take a backslash for the quoting, which the
    // entry's string escaping doubles; % becomes %% because a lone one starts a field code.
    EXPECT_EQ(linha_exec("/x/$HOME\"`a`/100%"), "\"/x/\\\\$HOME\\\\\"\\\\`a\\\\`/100%%\" --bandeja");
    // A raw newline would end the Exec line and turn the rest into a Hidden key.
    EXPECT_EQ(linha_exec("/x\nHidden=true/b"), "\"/x\\nHidden=true/b\" --bandeja");
}
