#include "dados/pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace balcora::dados;
using namespace std::chrono_literals;

namespace {

struct RelogioFalso {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    Pool::Relogio funcao() const {
        auto p = ms;
        return [p] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(p->load())); };
    }
    void avancar(std::chrono::milliseconds d) { *ms += d.count(); }
};

Pool::Fabrica memoria(std::atomic<int>* abertas) {
    return [abertas] {
        ++*abertas;
        return Conexao::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    };
}

}  // namespace

TEST(Pool, QuintoPedidoEsperaEFalhaComAFraseDeConsulta) {
    std::atomic<int> fabricadas = 0;
    Pool pool(memoria(&fabricadas), LimitesPool{.maximo = 4, .espera = 50ms});
    std::vector<Emprestimo> emprestadas;
    for (int i = 0; i < 4; ++i) {
        auto e = pool.emprestar();
        ASSERT_TRUE(e);
        emprestadas.push_back(std::move(*e));
    }
    auto quinto = pool.emprestar();
    ASSERT_FALSE(quinto);
    EXPECT_EQ(quinto.error().mensagem(), "Erro ao ler ou gravar no banco de dados.");

    // A connection given back serves the one waiting.
    Pool pool_longa(memoria(&fabricadas), LimitesPool{.maximo = 1, .espera = 5s});
    auto unica = pool_longa.emprestar();
    ASSERT_TRUE(unica);
    std::thread espera([&] {
        auto outra = pool_longa.emprestar();
        EXPECT_TRUE(outra);
    });
    { auto solta = std::move(*unica); }
    espera.join();
    EXPECT_EQ(fabricadas.load(), 5);
}

TEST(Pool, FechaOciosasEVelhas) {
    std::atomic<int> fabricadas = 0;
    RelogioFalso relogio;
    Pool pool(memoria(&fabricadas), LimitesPool{.maximo = 4, .espera = 1s, .ociosa = 600s, .vida = 1800s},
              relogio.funcao());
    ASSERT_TRUE(pool.abrir_primeira());
    EXPECT_EQ(pool.abertas(), 1u);
    relogio.avancar(599s);
    pool.podar();
    EXPECT_EQ(pool.abertas(), 1u);
    relogio.avancar(2s);
    pool.podar();
    EXPECT_EQ(pool.abertas(), 0u);

    // Age: kept in use every few minutes, it is still replaced after 30 minutes.
    for (int i = 0; i < 6; ++i) {
        { auto e = pool.emprestar(); ASSERT_TRUE(e); }
        relogio.avancar(300s);
    }
    const int antes = fabricadas.load();
    relogio.avancar(1s);
    { auto e = pool.emprestar(); ASSERT_TRUE(e); }
    EXPECT_EQ(fabricadas.load(), antes + 1);
}
