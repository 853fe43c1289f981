/*
 * Checks the gate that decides whether the logged-in user may carry out an action, and the idle
 * time-out it applies. A test sets session, machine role and time-out on a test state, moves a
 * fake clock by hand, and compares the answer with ok or the exact refusal sentence. The refusals
 * have a fixed order: no session or an expired one, then the missing permission, then the network
 * station. Calls to the gate change state, since a pass renews the activity time and an expiry
 * ends the session, so the steps within a test depend on those before them.
 */
#include <gtest/gtest.h>

#include "app/gestao.hpp"
#include "app/guarda.hpp"
#include "app/usuarios_apoio.hpp"
#include "dados/loja.hpp"

using namespace balcora;
using namespace balcora::app;
using namespace std::chrono_literals;
using teste::resultado;

namespace {

constexpr const char* SEM_SESSAO = "Entre com seu usuário e senha.";
constexpr const char* EXPIROU = "Sua sessão expirou. Entre de novo.";
constexpr const char* SEM_PERMISSAO = "Seu usuário não tem permissão para esta ação.";
constexpr const char* ESTACAO =
    "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";

// The fake clock and the session both live in t, so time passes only when a test moves it.
struct Guarda : ::testing::Test {
    teste::EstadoDeTeste t;
    // Writes the limit straight into the state, without the owner check and the range check of
    // sessao_definir_tempo; nullopt means no time-out.
    void tempo(std::optional<std::chrono::seconds> s) { (void)t.estado.tempo_sessao.trocar(s); }
    std::string passar(Permissao p) {
        auto r = exigir_sessao(t.estado, p);
        return r ? "ok" : r.error();
    }
};

}  // namespace

// A state whose lock was made unusable must end in a refusal, not in a pass: an unreadable role
// counts as a station, and an unreadable session or time-out asks for a new login.
TEST(GuardaTabela, RecusasNaOrdemFixa) {
    using E = teste::EstadoDeTeste;
    // The owner holds the permissions asked for in these cases, so a refusal here can come only
    // from the station role.
    auto dono_na_estacao = [](E& t) { t.sessao("dona", Perfil::dono); t.papel(Papel::caixa); };
    auto operador = [](E& t) { t.sessao("caixa", Perfil::operador); };
    struct Caso {
        const char* nome;
        std::function<void(E&)> preparar;
        Permissao permissao;
        const char* esperado;
    } casos[] = {
        {"sem sessão", [](E&) {}, Permissao::vender, SEM_SESSAO},
        {"operador pede gerência de usuários", operador, Permissao::gerenciar_usuarios, SEM_PERMISSAO},
        {"operador vende", operador, Permissao::vender, "ok"},
        {"dono na estação: gerência passa", dono_na_estacao, Permissao::acessar_gerencia, "ok"},
        {"dono na estação: rede passa", dono_na_estacao, Permissao::configurar_rede, "ok"},
        {"dono na estação: loja não", dono_na_estacao, Permissao::configurar_loja, ESTACAO},
        {"dono na estação: usuários não", dono_na_estacao, Permissao::gerenciar_usuarios, ESTACAO},
        {"operador sem rede na estação: a permissão vem antes",
         [](E& t) { t.sessao("caixa", Perfil::operador); t.papel(Papel::caixa); }, Permissao::configurar_rede,
         SEM_PERMISSAO},
        {"trava da rede inutilizada conta como estação",
         [](E& t) { t.sessao("dona", Perfil::dono); t.estado.estado_rede->inutilizar(); }, Permissao::vender, ESTACAO},
        {"trava da sessão inutilizada",
         [](E& t) { t.sessao("dona", Perfil::dono); t.estado.sessao_equipe.inutilizar(); }, Permissao::vender,
         "A sessão ficou indisponível. Entre de novo."},
        {"trava do tempo inutilizada",
         [](E& t) { t.sessao("dona", Perfil::dono); t.estado.tempo_sessao.inutilizar(); }, Permissao::vender,
         "A sessão ficou indisponível. Entre de novo."},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new state for each case, so that a role or an unusable lock set by one does not reach
        // the next.
        E t;
        c.preparar(t);
        auto r = exigir_sessao(t.estado, c.permissao);
        EXPECT_EQ(r ? "ok" : r.error(), c.esperado);
    }
}

TEST_F(Guarda, TempoOciosoNoRelogioMonotonico) {
    t.sessao("caixa", Perfil::operador);
    // No time-out: days idle still pass.
    t.relogio->avancar(72h);
    EXPECT_EQ(passar(Permissao::vender), "ok");

    // The pass above renewed the activity time even with no limit set; otherwise the 72 hours
    // would count against these 60 seconds.
    tempo(60s);
    t.relogio->avancar(60s);  // exactly the limit passes and counts as activity
    EXPECT_EQ(passar(Permissao::vender), "ok");
    t.relogio->avancar(60s);
    // 120 seconds after the limit was set, but only 60 since the last pass, which shows that the
    // previous call restarted the count.
    EXPECT_EQ(passar(Permissao::vender), "ok");

    // Refused calls are no activity: the session still runs out.
    t.relogio->avancar(40s);
    EXPECT_EQ(passar(Permissao::gerenciar_usuarios), SEM_PERMISSAO);
    // 40 + 21 = 61 seconds since the last pass, one more than the limit. Had the refused call
    // counted as activity, only 21 would have gone by.
    t.relogio->avancar(21s);
    EXPECT_EQ(passar(Permissao::gerenciar_usuarios), EXPIROU);  // expiry comes before the permission
    // The expiry sentence is given once: that call also ended the session, so the next one finds
    // nobody logged in.
    EXPECT_EQ(passar(Permissao::vender), SEM_SESSAO);
    EXPECT_EQ(resultado(gestao_situacao(t.estado)), "ok:null");

    // A clock that seems to go back counts as no idle time.
    t.sessao("caixa", Perfil::operador);
    // The 60-second limit still applies here, so a negative difference has to be taken as zero and
    // not as a huge idle time.
    t.relogio->agora -= 10min;
    EXPECT_EQ(passar(Permissao::vender), "ok");
}

TEST_F(Guarda, TempoDeSessaoSoODonoMuda) {
    ASSERT_TRUE(dados::gravar_nome_loja(*t.estado.banco.pool, "Loja"));
    t.sessao("gerente", Perfil::gerente);
    // Reading the time-out is open to a manager, and 0 stands for none; only changing it is kept
    // for the owner.
    EXPECT_EQ(resultado(sessao_tempo(t.estado)), "ok:0");
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 5)), "Só o dono muda o tempo de sessão.");

    t.sessao("dona", Perfil::dono);
    // One minute above the range is refused and 480 itself is accepted, so the upper limit is
    // inclusive.
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 481)),
              "Os dados gravados estão inválidos: tempo de sessão: de 0 (nunca) a 480 minutos");
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 480)), "ok:null");
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 5)), "ok:null");
    EXPECT_EQ(resultado(sessao_tempo(t.estado)), "ok:5");
    EXPECT_EQ(t.texto("SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria ORDER BY id DESC LIMIT 1"),
              "dona sessao_tempo {\"minutos\":5}");
    // The new limit applies to the session already open: 6 minutes idle against 5, with no new
    // login in between.
    t.relogio->avancar(6min);
    EXPECT_EQ(passar(Permissao::acessar_gerencia), EXPIROU);

    // The expiry above ended the owner's session, so a new one is needed before the limit can be
    // changed again.
    t.sessao("dona", Perfil::dono);
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 0)), "ok:null");
    // As long as the largest limit that can be set, and far beyond the 5 minutes in force before,
    // so the pass shows that 0 switched the time-out off.
    t.relogio->avancar(480min);
    EXPECT_EQ(passar(Permissao::acessar_gerencia), "ok");

    // The owner's session is still open and has just passed, so this refusal comes from the
    // station role alone.
    t.papel(Papel::caixa);
    EXPECT_EQ(resultado(sessao_definir_tempo(t.estado, 5)), ESTACAO);
}
