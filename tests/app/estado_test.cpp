/*
 * Checks the building blocks of the application state: a value behind a lock that stays unusable
 * once an exception escapes while it is held, a wake-up signal that coroutines wait on, and the
 * mapping between permission codes and names. The lock tests break a value in different ways and
 * then read it back, because the damage shows in later calls and not only in the failing one.
 * Tests that need an executor create their own io_context, declared first so that it outlives the
 * object using it.
 */
#include "app/estado.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <stdexcept>
#include <thread>

using namespace balcora::app;
namespace asio = boost::asio;

TEST(Protegido, FalhaDuranteOUsoInutilizaOTravaParaSempre) {
    Protegido<int> p("Valor indisponível.", 1);
    ASSERT_EQ(p.ler(), 1);
    // The explicit return type is needed because a body that only throws would deduce void. The
    // exception stops inside com(), which hands back the sentence given at construction and not
    // the exception's own text.
    auto r = p.com([](int& v) -> int {
        v = 2;
        throw std::runtime_error("meio caminho");
    });
    EXPECT_EQ(r, std::unexpected(std::string("Valor indisponível.")));
    EXPECT_EQ(p.ler(), std::unexpected(std::string("Valor indisponível.")));
    EXPECT_EQ(p.trocar(3), std::unexpected(std::string("Valor indisponível.")));
    EXPECT_FALSE(p.travar());
}

TEST(Protegido, AcessoAbandonadoPorExcecaoTambemInutiliza) {
    Protegido<int> p("Valor indisponível.", 1);
    try {
        // The accessor must live inside the try block: stack unwinding destroys it before the
        // catch runs, and that destruction marks the value unusable.
        auto a = p.travar();
        **a = 5;
        throw std::runtime_error("falhou segurando");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(p.indisponivel());
    EXPECT_FALSE(p.ler());
}

TEST(Protegido, UsoNormalNaoInutiliza) {
    Protegido<int> p("x", 1);
    {
        // The inner block ends the access normally, with no exception in flight, so the lock is
        // free again for the read that follows.
        auto a = p.travar();
        ASSERT_TRUE(a);
        **a = 7;
    }
    EXPECT_EQ(p.ler(), 7);
    EXPECT_FALSE(p.indisponivel());
}

TEST(Estado, CadaParteRespondeSuaFraseQuandoInutilizada) {
    asio::io_context io;
    Estado e(io.get_executor());
    e.sessao_equipe.inutilizar();
    e.tempo_sessao.inutilizar();
    e.situacao_selo.inutilizar();
    e.estado_atualizacao->inutilizar();
    e.estado_rede->inutilizar();
    EXPECT_EQ(e.sessao_equipe.ler().error(), "A sessão ficou indisponível. Entre de novo.");
    EXPECT_EQ(e.tempo_sessao.ler().error(), "A sessão ficou indisponível. Entre de novo.");
    EXPECT_EQ(e.situacao_selo.ler().error(), "Selo indisponível.");
    EXPECT_EQ(e.estado_atualizacao->ler().error(), "Atualização indisponível. Feche e abra o programa.");
    EXPECT_EQ(e.estado_rede->ler().error(), "A rede ficou indisponível. Feche e abra o programa.");
    // The guard's role reader treats an unusable network lock as a station.
    EXPECT_EQ(papel_na_rede(e), 2);
}

TEST(Estado, PapelNaRedeLeOByte) {
    asio::io_context io;
    Estado e(io.get_executor());
    EXPECT_EQ(papel_na_rede(e), 0);
    ASSERT_TRUE(e.estado_rede->com([](EstadoRede& r) { r.papel = 1; }));
    EXPECT_EQ(papel_na_rede(e), 1);
}

TEST(Sinal, VariosDespertaresContamComoUmEONinguemEspera) {
    asio::io_context io;
    Sinal s(io.get_executor());
    for (int i = 0; i < 100000; ++i) s.acordar();  // nobody waits: must return at once every time
    EXPECT_TRUE(s.consumir());
    EXPECT_FALSE(s.consumir());
}

TEST(Sinal, DespertarGuardadoEncerraAProximaEsperaNaHora) {
    asio::io_context io;
    Sinal s(io.get_executor());
    s.acordar();
    s.acordar();
    auto primeira = asio::co_spawn(io, s.esperar(std::chrono::hours(1)), asio::use_future);
    // Without the stored wake-up this call would block for the full hour.
    io.run();
    EXPECT_TRUE(primeira.get());
    // The second wake-up was merged into the first: the next wait runs to its limit.
    io.restart();
    auto segunda = asio::co_spawn(io, s.esperar(std::chrono::milliseconds(1)), asio::use_future);
    // A context that ran out of work stays stopped, so this second run depends on the restart
    // above.
    io.run();
    EXPECT_FALSE(segunda.get());
}

TEST(Sinal, DespertarDeOutraLinhaAcordaQuemEspera) {
    asio::io_context io;
    Sinal s(io.get_executor());
    auto espera = asio::co_spawn(io, s.esperar(std::chrono::hours(1)), asio::use_future);
    std::thread linha([&] { io.run(); });
    // Waking from this thread while the loop waits on the other one.
    while (espera.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        // Repeated wake-ups may fall before, during or after the wait, which exercises the
        // hand-over between the two threads.
        s.acordar();
        std::this_thread::yield();
    }
    linha.join();
    EXPECT_TRUE(espera.get());
}

TEST(Permissao, CodigosENomesNaOrdemDaLista) {
    const std::string_view nomes[] = {
        "configurar_loja",    "acessar_gerencia",     "gerenciar_usuarios",  "configurar_rede", "cadastrar_produtos",
        "criar_categoria",    "movimentar_estoque",   "vender",              "desconto_alto",   "autorizar_troca",
        "cancelar_venda",     "gerenciar_vendedores", "gerenciar_crediario", "ver_relatorios",  "contas_pagar",
    };
    for (std::uint8_t i = 0; i < 15; ++i) {
        // The array position is the numeric code, so code 7 must give "vender" and "vender" must
        // give 7 back.
        EXPECT_EQ(nome(static_cast<Permissao>(i)), nomes[i]);
        EXPECT_EQ(permissao_de_nome(nomes[i]), static_cast<Permissao>(i));
    }
    // Name lookup is case-sensitive.
    EXPECT_EQ(permissao_de_nome("Vender"), std::nullopt);
    EXPECT_EQ(nome(Perfil::dono), "dono");
    EXPECT_EQ(perfil_de_nome("gerente"), Perfil::gerente);
}
