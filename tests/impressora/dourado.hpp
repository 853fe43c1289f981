/*
 * Turns print jobs into readable text and compares them with stored files. legivel walks the bytes
 * once, recognising the printer commands it knows and passing every other byte to its text rule,
 * so no input byte is skipped silently. conferir_dourado joins all cases of a layout into one
 * text, then either rewrites the file or compares the whole of it.
 */
#pragma once
// Golden print jobs: the bytes of a document written as readable text (commands
// in braces, bytes outside printable ASCII as <XX>, each LF as a line break),
// one file per layout holding its cases. BALCORA_ATUALIZAR_DOURADOS=1 rewrites
// the files; review the diff before keeping it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "impressora/cupom.hpp"

namespace balcora::teste {

inline std::string legivel(const impressora::Bytes& b) {
    std::string r;
    auto hex = [&](std::uint8_t x) {
        static const char* d = "0123456789ABCDEF";
        r += '<';
        r += d[x >> 4];
        r += d[x & 15];
        r += '>';
    };
    auto texto = [&](std::uint8_t x) {
        // "{" and "<" are written in hex because they open the notation for commands and bytes;
        // printed as they are, they could be mistaken for it.
        if (x == '\n')
            r += '\n';
        else if (x >= 0x20 && x < 0x7F && x != '{' && x != '<')
            r += static_cast<char>(x);
        else
            hex(x);
    };
    auto comando = [&](std::string nome, std::size_t i, std::size_t n) {
        r += "{" + nome;
        for (std::size_t k = 0; k < n; ++k) r += " " + std::to_string(b[i + k]);
        r += "}";
    };
    std::size_t i = 0;
    while (i < b.size()) {
        auto resta = b.size() - i;
        if (b[i] == 0x1B && resta >= 2) {
            char op = static_cast<char>(b[i + 1]);
            // Argument bytes for each ESC command, with 99 marking an unknown one. The drawer
            // pulse has three, so it reads {ESC p 0 25 250}.
            std::size_t args = op == '@' ? 0 : op == 'p' ? 3 : (op == 't' || op == 'E' || op == 'a' || op == 'd') ? 1 : 99;
            // An unknown command or one cut off by the end of the job falls through to the text
            // rule, so its bytes appear one by one.
            if (args != 99 && resta >= 2 + args) {
                comando(std::string("ESC ") + op, i + 2, args);
                i += 2 + args;
                continue;
            }
        }
        if (b[i] == 0x1D && resta >= 2) {
            char op = static_cast<char>(b[i + 1]);
            if ((op == '!' && resta >= 3) || (op == 'V' && resta >= 4)) {
                comando(std::string("GS ") + op, i + 2, op == '!' ? 1 : 2);
                i += op == '!' ? 3 : 4;
                continue;
            }
            if (op == '(' && resta >= 5 && b[i + 2] == 'k') {
                // Little-endian count of the bytes after the five-byte header. At least two are
                // needed because b[i + 6] is read to tell the QR functions apart.
                std::size_t n = b[i + 3] + 256u * b[i + 4];
                if (resta >= 5 + n && n >= 2) {
                    if (b[i + 6] == 80) {  // stored QR data, shown as text
                        // Shows the length and the three bytes before the data; the loop then
                        // starts at 3 to print the data itself.
                        comando("GS ( k", i + 3, 5);
                        for (std::size_t k = 3; k < n; ++k) texto(b[i + 5 + k]);
                        r += "{/QR}";
                    } else {
                        // The two length bytes plus n: a module size command reads {GS ( k 3 0 49
                        // 67 4}.
                        comando("GS ( k", i + 3, 2 + n);
                    }
                    i += 5 + n;
                    continue;
                }
            }
        }
        texto(b[i]);
        ++i;
    }
    return r;
}

// Compares every case of one layout with its file tests/impressora/dourados/<arquivo>.
inline void conferir_dourado(const std::string& arquivo,
                             const std::vector<std::pair<std::string, impressora::Bytes>>& casos) {
    std::string atual;
    for (const auto& [nome, bytes] : casos) atual += "=== " + nome + " ===\n" + legivel(bytes) + "\n";
    auto caminho = std::filesystem::path(BALCORA_TESTES) / "impressora" / "dourados" / arquivo;
    // In rewrite mode the function returns before any comparison, so such a run cannot fail on a
    // changed layout.
    if (const char* a = std::getenv("BALCORA_ATUALIZAR_DOURADOS"); a && std::string(a) == "1") {
        std::filesystem::create_directories(caminho.parent_path());
        std::ofstream(caminho, std::ios::binary) << atual;
        return;
    }
    // Binary mode here and in the writer keeps line ends from being translated, which would break
    // the comparison on Windows.
    std::ifstream f(caminho, std::ios::binary);
    // The assertion leaves this function alone; the calling test goes on.
    ASSERT_TRUE(f) << "falta o arquivo " << caminho;
    std::stringstream esperado;
    esperado << f.rdbuf();
    EXPECT_EQ(esperado.str(), atual) << caminho;
}

}  // namespace balcora::teste
