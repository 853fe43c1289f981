#include "dados/relogio_banco.hpp"

#include <gtest/gtest.h>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"

namespace balcora::dados {
namespace {

std::chrono::system_clock::time_point em(const char* iso) {
    std::tm tm{};
    strptime(iso, "%Y-%m-%dT%H:%M:%S", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// SQLite's 'now' follows the program's clock; the business date is local (TZ fixed by the tests).
TEST(RelogioDoBanco, HojeEAgoraSeguemORelogioDoPrograma) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    struct Caso {
        const char* utc;
        const char* hoje;
    };
    const Caso casos[] = {
        {"2026-03-01T02:59:59", "2026-02-28"},  // still the evening before in São Paulo
        {"2026-03-01T03:00:00", "2026-03-01"},
        {"2027-01-01T02:30:00", "2026-12-31"},
        {"2028-02-29T12:00:00", "2028-02-29"},
    };
    std::chrono::system_clock::time_point agora;
    definir_relogio_do_banco([&] { return agora; });
    for (const auto& c : casos) {
        agora = em(c.utc);
        auto r = com_conexao(*banco->pool, [](const Conexao& cx) { return hoje(cx); });
        EXPECT_EQ(r.value_or("?"), c.hoje) << c.utc;
    }
    agora = em("2026-12-17T01:02:03") + std::chrono::milliseconds(456);
    auto carimbo = com_conexao(*banco->pool, [](const Conexao& cx) {
        return um<std::string>(cx, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
    });
    EXPECT_EQ(carimbo.value().value_or("?"), "2026-12-17T01:02:03.456Z");

    // Without a clock of its own, the system's.
    definir_relogio_do_banco({});
    auto ano = com_conexao(*banco->pool, [](const Conexao& cx) { return um<std::int64_t>(cx, "SELECT strftime('%Y', 'now') + 0"); });
    EXPECT_GE(ano.value().value_or(0), 2026);
}

}  // namespace
}  // namespace balcora::dados
