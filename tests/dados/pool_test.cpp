#include "dados/pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoio/pasta_temporaria.hpp"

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

// A reservation sets an idle connection aside for this thread's next borrow:
// never waiting, never opening one, taken by no other thread, and back among
// the idle ones when it ends untaken.
TEST(Pool, ReservaDeOciosaParaOProximoEmprestimoDestaLinha) {
    std::atomic<int> fabricadas = 0;
    Pool pool(memoria(&fabricadas), LimitesPool{.maximo = 1, .espera = 20ms});
    EXPECT_FALSE(pool.reservar_ociosa());  // nothing idle: none, and none opened
    EXPECT_EQ(fabricadas.load(), 0);
    ASSERT_TRUE(pool.abrir_primeira());
    {
        auto reserva = pool.reservar_ociosa();
        ASSERT_TRUE(reserva);
        EXPECT_FALSE(pool.reservar_ociosa());  // one per thread
        std::thread outra([&] { EXPECT_FALSE(pool.emprestar()); });  // waits out its limit
        outra.join();
        auto e = pool.emprestar();
        ASSERT_TRUE(e);
        sqlite3* reservada = (*e)->bruto();
        { auto solta = std::move(*e); }
        auto de_novo = pool.emprestar();  // the reservation was taken: an ordinary borrow
        ASSERT_TRUE(de_novo);
        EXPECT_EQ((*de_novo)->bruto(), reservada);
    }
    {
        auto reserva = pool.reservar_ociosa();
        ASSERT_TRUE(reserva);
    }  // ends untaken
    std::thread outra([&] { EXPECT_TRUE(pool.emprestar()); });
    outra.join();
    auto emprestada = pool.emprestar();
    ASSERT_TRUE(emprestada);
    EXPECT_FALSE(pool.reservar_ociosa());  // the only one is in use
    EXPECT_EQ(fabricadas.load(), 1);
}

// A reserved connection never waits on another connection's lock: the read
// that meets one fails at once and the reservation says so; back in the pool
// the connection waits on locks again, as every other one does.
TEST(Pool, ReservadaNaoEsperaPorTrava) {
    balcora::teste::PastaTemporaria pasta;
    const std::string arquivo = (pasta / "loja.db").string();
    const LimitesPool limites{.maximo = 1};
    Pool pool(
        [&]() -> Resultado<Conexao> {
            auto c = Conexao::abrir(arquivo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            if (c) sqlite3_busy_timeout(c->bruto(), static_cast<int>(limites.trava.count()));
            return c;
        },
        limites);
    ASSERT_TRUE(pool.abrir_primeira());
    ASSERT_TRUE((*pool.emprestar())->executar_script("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
    auto outra = Conexao::abrir(arquivo, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(outra);
    ASSERT_TRUE(outra->executar_script("BEGIN EXCLUSIVE"));  // no reader of this journal passes it
    {
        auto reserva = pool.reservar_ociosa();
        ASSERT_TRUE(reserva);
        EXPECT_FALSE(reserva->esperaria());
        auto e = pool.emprestar();
        ASSERT_TRUE(e);
        const auto antes = std::chrono::steady_clock::now();
        auto r = (*e)->executar_script("SELECT * FROM t");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().codigo & 0xff, SQLITE_BUSY);
        EXPECT_LT(std::chrono::steady_clock::now() - antes, limites.trava / 2);
        EXPECT_TRUE(reserva->esperaria());
    }
    auto e = pool.emprestar();
    ASSERT_TRUE(e);
    auto st = (*e)->preparar("PRAGMA busy_timeout");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->passo().value_or(false));
    EXPECT_EQ(sqlite3_column_int64(st->bruto(), 0), limites.trava.count());
}

// Several at once: all that were asked for (up to the most wanted) when the
// pool can give them now, idle ones before opening new ones; otherwise none,
// with nothing opened, taken or waited for.
TEST(Pool, VariasDeUmaVezSemEsperar) {
    struct Caso {
        const char* nome;
        std::size_t maximo, ociosas, ocupadas, pedido_minimo, pedido_maximo;
        bool abrir_falha;
        std::size_t dadas, abertas_novas;
    };
    const Caso casos[] = {
        {"ociosas bastam", 4, 4, 0, 2, 3, false, 3, 0},
        {"ociosas e abrir até o máximo", 4, 1, 1, 3, 3, false, 3, 2},
        {"menos que o mínimo: nenhuma", 4, 1, 2, 3, 3, false, 0, 0},
        {"todas em uso", 4, 0, 4, 1, 3, false, 0, 0},
        {"demonstração: a única não basta para duas", 1, 1, 0, 2, 3, false, 0, 0},
        {"demonstração: a única quando basta uma", 1, 1, 0, 1, 3, false, 1, 0},
        {"falha ao abrir devolve as já dadas", 4, 1, 0, 3, 3, true, 0, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::atomic<int> fabricadas = 0;
        auto falhar = std::make_shared<std::atomic<bool>>(false);
        Pool pool(
            [&fabricadas, falhar]() -> Resultado<Conexao> {
                if (*falhar) return std::unexpected(ErroDados::abrir("recusada"));
                return memoria(&fabricadas)();
            },
            LimitesPool{.maximo = caso.maximo, .espera = 1s});
        std::vector<Emprestimo> ocupadas;
        {
            std::vector<Emprestimo> soltas;
            for (std::size_t i = 0; i < caso.ociosas + caso.ocupadas; ++i) {
                auto e = pool.emprestar();
                ASSERT_TRUE(e);
                (i < caso.ocupadas ? ocupadas : soltas).push_back(std::move(*e));
            }
        }
        *falhar = caso.abrir_falha;
        const int antes = fabricadas.load();
        const auto abertas_antes = pool.abertas();
        {
            auto dadas = pool.emprestar_sem_esperar(caso.pedido_minimo, caso.pedido_maximo);
            EXPECT_EQ(dadas.size(), caso.dadas);
            EXPECT_EQ(static_cast<std::size_t>(fabricadas.load() - antes), caso.abertas_novas);
            EXPECT_EQ(pool.abertas(), abertas_antes + caso.abertas_novas);
        }
        // Whatever was not given stays idle: every one not in use can be borrowed again at once.
        *falhar = false;
        auto de_novo = pool.emprestar_sem_esperar(caso.ociosas + caso.abertas_novas, caso.maximo);
        EXPECT_EQ(de_novo.size(), caso.maximo - caso.ocupadas);
    }
}
