/*
 * Checks the printer test page in three layouts against a golden file, then its width ruler on its
 * own. The ruler lets someone see on paper whether the configured columns fit.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

TEST(PaginaDeTeste, Dourado) {
    conferir_dourado("pagina_de_teste.txt",
                     {
                         {"32 colunas, cp860", montar_pagina_de_teste(config(PaginaDeCodigo::cp860, 32), "Ateliê Açaí", "CAIXA-1")},
                         {"42 colunas, cp850", montar_pagina_de_teste(config(PaginaDeCodigo::cp850, 42), "Ateliê Açaí", "CAIXA-1")},
                         {"48 colunas, sem acento, sem guilhotina",
                          montar_pagina_de_teste(config(PaginaDeCodigo::sem_acento, 48, false), "Loja", "PC")},
                     });
}

TEST(PaginaDeTeste, ReguaDaLargura) {
    for (auto [colunas, fim] : {std::pair{32, "12\n"}, std::pair{42, "90123456789012\n"}, std::pair{48, "12345678\n"}}) {
        auto b = montar_pagina_de_teste(config(PaginaDeCodigo::cp860, static_cast<std::uint8_t>(colunas)), "L", "C");
        std::string t(b.begin(), b.end());
        std::string regua;
        // Each column shows the last digit of its position, so a 32-column ruler ends in "9012".
        for (int i = 1; i <= colunas; ++i) regua += static_cast<char>('0' + i % 10);
        // The length 3 is needed because the left-align command ends in a zero byte, where a plain
        // C string would stop.
        EXPECT_NE(t.find(std::string("\x1B" "a\x00", 3) + regua + "\n"), std::string::npos) << colunas;
        // fim ends with a line feed that regua lacks, so its last character is removed first.
        EXPECT_TRUE(regua.ends_with(std::string(fim).substr(0, std::string(fim).size() - 1)));
    }
}

}  // namespace
}  // namespace balcora::teste
