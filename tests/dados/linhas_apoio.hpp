/*
 * Both overloads end in the same loop: the pool one borrows a connection, kept until the rows are
 * collected, and passes it on.
 */
#pragma once
// Reads the first column of every row a query answers, as text, for tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dados/pool.hpp"

namespace balcora::teste {

inline std::vector<std::string> linhas(const dados::Conexao& c, const std::string& sql, const std::string& arg = {}) {
    std::vector<std::string> saida;
    auto st = c.preparar(sql);
    EXPECT_TRUE(st) << sql << ": " << (st ? "" : st.error().depuracao());
    if (!st) return saida;
    if (!arg.empty()) st->com(arg);
    for (;;) {
        auto r = st->passo();
        // A failed step records a test failure and ends the loop; rows read before it are still
        // returned.
        EXPECT_TRUE(r) << sql;
        if (!r || !*r) break;
        saida.push_back(st->texto(0));
    }
    return saida;
}

inline std::vector<std::string> linhas(dados::Pool& pool, const std::string& sql) {
    auto c = pool.emprestar();
    EXPECT_TRUE(c);
    if (!c) return {};
    return linhas(**c, sql);
}

}  // namespace balcora::teste
