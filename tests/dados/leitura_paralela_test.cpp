#include "dados/leitura_paralela.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace balcora::dados;

namespace {

std::vector<Conexao> conexoes(std::size_t n) {
    std::vector<Conexao> cs;
    for (std::size_t i = 0; i < n; ++i)
        cs.push_back(std::move(*Conexao::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
    return cs;
}

}  // namespace

// On one connection or several: a task starts only after the ones it waits
// for; the first failure in list order is the answer, an exception is one,
// and nothing starts after a failure that waits on it.
TEST(ExecutarTarefas, OrdemFalhasEExcecoes) {
    for (std::size_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        auto cs = conexoes(n);
        std::vector<const Conexao*> ps;
        for (const auto& c : cs) ps.push_back(&c);

        // A chain and a fan: each task sees every task it waits for done.
        constexpr std::size_t N = 40;
        std::vector<std::atomic<bool>> feitas(N);
        std::atomic<int> fora_de_ordem = 0;
        std::vector<Tarefa> tarefas;
        for (std::size_t i = 0; i < N; ++i) {
            std::vector<std::size_t> antes;
            if (i % 10 != 0) antes.push_back(i - 1);
            if (i >= 10) antes.push_back(i % 10);
            tarefas.push_back({[&, i, antes](const Conexao&) -> Resultado<void> {
                                   for (auto a : antes)
                                       if (!feitas[a]) ++fora_de_ordem;
                                   feitas[i] = true;
                                   return {};
                               },
                               antes});
        }
        EXPECT_TRUE(executar_tarefas(ps, tarefas));
        EXPECT_EQ(fora_de_ordem.load(), 0);
        for (const auto& f : feitas) EXPECT_TRUE(f);

        std::atomic<bool> depois_da_falha = false;
        std::vector<Tarefa> com_falhas = {
            {[](const Conexao&) -> Resultado<void> { return {}; }},
            {[](const Conexao&) -> Resultado<void> { return std::unexpected(ErroDados::consulta("primeira")); }},
            {[](const Conexao&) -> Resultado<void> { throw std::runtime_error("segunda"); }},
            {[&](const Conexao&) -> Resultado<void> {
                 depois_da_falha = true;
                 return {};
             },
             {1}},
        };
        auto r = executar_tarefas(ps, com_falhas);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().causa, "primeira");
        EXPECT_FALSE(depois_da_falha);

        std::vector<Tarefa> so_excecao = {{[](const Conexao&) -> Resultado<void> { throw std::runtime_error("x"); }}};
        auto e = executar_tarefas(ps, so_excecao);
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().causa, "x");

        std::vector<Tarefa> espera_posterior = {{[&](const Conexao&) -> Resultado<void> {
                                                     depois_da_falha = true;
                                                     return {};
                                                 },
                                                 {1}},
                                                {[](const Conexao&) -> Resultado<void> { return {}; }}};
        EXPECT_FALSE(executar_tarefas(ps, espera_posterior));
        EXPECT_FALSE(depois_da_falha);
    }
}

// The slices run at nice 10 (a year's report takes every core; the till's
// window comes first), or at the caller's own when that is lower already (a
// report run in the background): never lower still. The caller keeps its own.
TEST(ExecutarTarefas, FatiasRodamAbaixoDeQuemChama) {
    auto prioridade = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
    auto cs = conexoes(3);
    std::vector<const Conexao*> ps;
    for (const auto& c : cs) ps.push_back(&c);
    for (const int acrescimo : {0, 12}) {
        std::thread([&] {
            const auto eu = static_cast<id_t>(gettid());
            (void)setpriority(PRIO_PROCESS, eu, std::min(19, prioridade() + acrescimo));
            const int antes = prioridade();
            std::vector<int> vistas(6, -100);
            std::vector<Tarefa> tarefas;
            for (std::size_t i = 0; i < vistas.size(); ++i)
                tarefas.push_back({[&, i](const Conexao&) -> Resultado<void> {
                                       vistas[i] = prioridade();
                                       return {};
                                   },
                                   {}});
            ASSERT_TRUE(executar_tarefas(ps, tarefas));
            for (int v : vistas) EXPECT_EQ(v, std::max(10, antes)) << "chamador em " << antes;
            EXPECT_EQ(prioridade(), antes);
        }).join();
    }
}
