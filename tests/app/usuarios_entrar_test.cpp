/*
 * Drives the password check against a test store and compares the outcome as one text: ok and the
 * login, or the refusal sentence. The tests also read the failure count and the end of the block
 * straight from the usuarios row, so they pin the stored state as well as the answer. That state
 * carries over from one attempt to the next within a test, so the attempts must stay in the order
 * written. The later tests cover the manager session, which holds one user at a time, and the
 * reading of permission lists and credentials from JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "app/autorizar.hpp"
#include "app/gestao.hpp"
#include "app/usuarios_apoio.hpp"
#include "dados/selo.hpp"
#include "dados/senha.hpp"

using namespace balcora;
using namespace balcora::app;
using teste::resultado;

namespace {

// Members are initialised in declaration order, so t has to stay above caixa: creating the user
// needs the database that t already holds.
struct Entrar : ::testing::Test {
    teste::EstadoDeTeste t;
    // Id of the operator whose password is 1234; the seal test compares it with the ids reported
    // as violated and then seals that row.
    std::int64_t caixa = teste::criar_usuario(t.estado.banco, "caixa", "operador", "1234");

    // Folds success and refusal into one string that a test can compare. The last argument of the
    // call is the sentence returned when the password is right but the permission is missing,
    // which keeps that refusal apart from a wrong password.
    std::string autorizar(const std::string& login, const std::string& senha,
                          Permissao p = Permissao::acessar_gerencia) {
        auto r = autorizar_credencial(t.estado, {login, senha}, p, "recusado pelo chamador");
        return r ? "ok:" + r->login : r.error();
    }
    // Read from the row rather than from the answer, so a test can see whether an attempt was
    // counted, reset or left alone.
    std::string falhas() { return t.texto("SELECT tentativas_falhas FROM usuarios WHERE login = 'caixa'"); }
    // Moves the end of the block into the past instead of waiting five minutes. The failure count
    // stays as it was, and the checks made after expiry depend on that.
    void bloqueio_vencido() {
        teste::sql(t.estado.banco, "UPDATE usuarios SET bloqueado_ate = '2000-01-01T00:00:00.000Z'");
    }
};

constexpr const char* INCORRETOS = "Usuário ou senha incorretos.";
constexpr const char* BLOQUEADO = "Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos.";

}  // namespace

TEST_F(Entrar, LoginAparadoESemDiferencaDeCaixa) {
    EXPECT_EQ(autorizar("  CAIXA\u00a0", "1234"), "ok:caixa");
    // Only the login is trimmed: a trailing space makes a different password. This failure raises
    // the count to 1, so the 0 read further down proves a reset.
    EXPECT_EQ(autorizar("caixa", "1234 "), INCORRETOS);
    EXPECT_EQ(autorizar("ninguem", "1234"), INCORRETOS);
    EXPECT_EQ(autorizar("caixa", "1234", Permissao::cancelar_venda), "recusado pelo chamador");
    EXPECT_EQ(falhas(), "0");  // the refusal by permission comes after the reset

    // The limit counts characters: 64 two-byte letters are verified, 65 are a failure even when right.
    std::string s64, s65;
    // Each letter takes two bytes, so s64 is 128 bytes long and a limit of 64 bytes would refuse
    // it.
    for (int i = 0; i < 64; ++i) s64 += "ç";
    s65 = s64 + "ç";
    teste::criar_usuario(t.estado.banco, "longo", "operador", s64);
    // The stored password really is the 65-letter one, so the refusal below comes from the length
    // limit and not from a mismatch.
    teste::criar_usuario(t.estado.banco, "longo2", "operador", s65);
    EXPECT_EQ(autorizar("longo", s64), "ok:longo");
    EXPECT_EQ(autorizar("longo2", s65), INCORRETOS);
    EXPECT_EQ(t.texto("SELECT tentativas_falhas FROM usuarios WHERE login = 'longo2'"), "1");
}

TEST_F(Entrar, BloqueioDepoisDeCincoFalhasEDepoisDeVencer) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(autorizar("caixa", "errada"), INCORRETOS);
    EXPECT_EQ(autorizar("caixa", "1234"), "ok:caixa");  // four, a success, four: not blocked
    for (int i = 0; i < 4; ++i) EXPECT_EQ(autorizar("caixa", "errada"), INCORRETOS);
    EXPECT_EQ(falhas(), "4");
    // The fifth failure in a row, 4 + 1, starts the block but still gets the wrong-password
    // answer; the block sentence appears from the next attempt on.
    EXPECT_EQ(autorizar("caixa", std::string(65, 'x')), INCORRETOS);  // too long counts as a failure
    auto ate = t.texto("SELECT bloqueado_ate FROM usuarios WHERE login = 'caixa'");
    // The same length as 2000-01-01T00:00:00.000Z, the form bloqueio_vencido writes.
    EXPECT_EQ(ate.size(), 24u);
    // Five minutes from the failure that blocked, on the database's clock.
    EXPECT_NEAR(std::stod(t.texto("SELECT (julianday(bloqueado_ate) - julianday('now')) * 86400 FROM usuarios "
                                  "WHERE login = 'caixa'")),
                300.0, 5.0);
    EXPECT_EQ(autorizar("caixa", "1234"), BLOQUEADO);  // right password, still blocked, not extended
    EXPECT_EQ(t.texto("SELECT bloqueado_ate FROM usuarios WHERE login = 'caixa'"), ate);
    // An attempt refused by the block is not counted, so the value stays at 5 and does not reach
    // 6.
    EXPECT_EQ(falhas(), "5");

    bloqueio_vencido();
    EXPECT_EQ(autorizar("caixa", "errada"), INCORRETOS);  // the count stays: one more failure blocks again
    EXPECT_EQ(autorizar("caixa", "1234"), BLOQUEADO);
    bloqueio_vencido();
    EXPECT_EQ(autorizar("caixa", "1234"), "ok:caixa");
    // Expiry alone left the count at 5; the right password is what takes it back to 0.
    EXPECT_EQ(falhas(), "0");
}

TEST_F(Entrar, CadaTentativaCustaUmaConferenciaMenosOBloqueio) {
    // The answer's delay must not tell an unknown, inactive or too long try
    // from a wrong password: each costs one verification. Only the block, whose
    // own sentence names the user, answers without one.
    teste::criar_usuario(t.estado.banco, "inativo", "operador", "1234");
    teste::sql(t.estado.banco, "UPDATE usuarios SET ativo = 0 WHERE login = 'inativo'");
    // conferencias is how far one attempt may move the running total of password calculations, so
    // the test compares differences and not absolute values.
    struct Caso {
        const char* login;
        std::string senha;
        const char* resposta;
        std::uint64_t conferencias;
    };
    const Caso casos[] = {
        {"ninguem", "1234", INCORRETOS, 1},
        {"inativo", "1234", INCORRETOS, 1},
        {"caixa", "errada", INCORRETOS, 1},
        {"caixa", std::string(65, 'x'), INCORRETOS, 1},
        {"caixa", "1234", "ok:caixa", 1},
    };
    (void)autorizar("ninguem", "");  // the dummy hash is made once, at the first unknown login
    // The cases share one user row, so their order matters: two failures bring caixa to 2 and the
    // last case resets it to 0. The five failures after the loop therefore start from zero and end
    // in the block.
    for (const auto& c : casos) {
        auto antes = dados::calculos_de_senha();
        EXPECT_EQ(autorizar(c.login, c.senha), c.resposta) << c.login;
        EXPECT_EQ(dados::calculos_de_senha() - antes, c.conferencias) << c.login << " " << c.senha.size();
    }
    for (int i = 0; i < 5; ++i) (void)autorizar("caixa", "errada");
    // Taken after the five failures, so the difference covers the blocked attempt alone.
    auto antes = dados::calculos_de_senha();
    EXPECT_EQ(autorizar("caixa", "1234"), BLOQUEADO);
    EXPECT_EQ(dados::calculos_de_senha() - antes, 0u);
}

// Attempts sent together: a right password is never refused for the attempts
// still being checked beside it, and wrong ones still check at most five passwords.
TEST_F(Entrar, TentativasAoMesmoTempo) {
    // The owner's hash costs what a real one does, so that the checks overlap.
    auto hash = dados::proteger_senha("segredo1");
    ASSERT_TRUE(hash);
    ASSERT_TRUE(dados::inserir_usuario(t.estado.banco, dados::NovaLinhaUsuario{"dono", "Dona", "dono", *hash, {}, {}}));
    // Runs n attempts in n threads and returns the answers by index. The vector has its full size
    // before the first thread starts and each thread writes only its own element, so no lock is
    // needed; the joins make sure all answers are written before it is returned.
    auto juntas = [&](int n, const std::string& login, const std::string& senha, Permissao p) {
        std::vector<std::string> respostas(static_cast<std::size_t>(n));
        std::vector<std::thread> fios;
        for (int i = 0; i < n; ++i)
            fios.emplace_back([&, i] { respostas[static_cast<std::size_t>(i)] = autorizar(login, senha, p); });
        for (auto& f : fios) f.join();
        return respostas;
    };
    // Eight cancellations authorised with the owner's password, at once.
    EXPECT_EQ(juntas(8, "dono", "segredo1", Permissao::cancelar_venda), std::vector<std::string>(8, "ok:dono"));
    // Sixteen is well above the limit of five, so counting attempts still in progress as failures
    // would show up here as blocks.
    EXPECT_EQ(juntas(16, "caixa", "1234", Permissao::acessar_gerencia), std::vector<std::string>(16, "ok:caixa"));
    EXPECT_EQ(falhas(), "0");
    EXPECT_EQ(t.texto("SELECT tentativas_falhas FROM usuarios WHERE login = 'dono'"), "0");

    // The count is 0 at this point: of ten wrong passwords, five are calculated and refused as
    // incorrect, and the other five meet the block without a calculation.
    const auto antes = dados::calculos_de_senha();
    auto erradas = juntas(10, "caixa", "errada", Permissao::acessar_gerencia);
    EXPECT_EQ(dados::calculos_de_senha() - antes, 5u);
    EXPECT_EQ(std::ranges::count(erradas, std::string(INCORRETOS)), 5);
    EXPECT_EQ(std::ranges::count(erradas, std::string(BLOQUEADO)), 5);
    EXPECT_EQ(autorizar("caixa", "1234"), BLOQUEADO);
}

TEST_F(Entrar, InativoNaoEntraENadaEhContado) {
    // Even the right password gets the same sentence as a wrong one, and the attempt leaves the
    // count at 0.
    teste::sql(t.estado.banco, "UPDATE usuarios SET ativo = 0");
    EXPECT_EQ(autorizar("caixa", "1234"), INCORRETOS);
    EXPECT_EQ(falhas(), "0");
}

TEST_F(Entrar, SeloViolado) {
    // Without a key held the row is taken as it stands.
    EXPECT_EQ(autorizar("caixa", "1234"), "ok:caixa");
    teste::PastaTemporaria pasta;
    cofre::CofreLocal cofre(pasta.caminho(), "maquina-a", "1000");
    // From this call on the seal matters: the same login and password that entered a few lines
    // above are refused until the row is sealed.
    auto s = dados::conferir_selos(t.estado.banco, pasta.caminho(), "CAIXA-1", cofre);
    ASSERT_EQ(s.violados, std::vector<std::int64_t>{caixa});  // never sealed
    // The seal sentence is given only after the right password; a wrong one gets the ordinary
    // answer and raises the count to 1.
    EXPECT_EQ(autorizar("caixa", "errada"), INCORRETOS);
    EXPECT_EQ(autorizar("caixa", "1234"), frase_selo_violado());
    EXPECT_EQ(falhas(), "1");  // the seal refusal neither counts nor resets
    EXPECT_EQ(frase_selo_violado(),
              "Este usuário foi alterado por fora do programa e não pode entrar. Peça ao dono para falar com a "
              "Pellmar: (11) 94000-1234.");
    // Sealing the row is enough for the next attempt to enter, with no second run of
    // conferir_selos.
    ASSERT_TRUE(dados::selar_usuarios(t.estado.banco, caixa));
    EXPECT_EQ(autorizar("caixa", "1234"), "ok:caixa");
}

TEST_F(Entrar, EntrarSituacaoESair) {
    teste::criar_usuario(t.estado.banco, "dona", "dono", "123456");
    EXPECT_EQ(resultado(gestao_situacao(t.estado)), "ok:null");
    // The whole JSON text is compared, so a change in key names, key order or the order of acessos
    // breaks this test.
    EXPECT_EQ(resultado(gestao_entrar(t.estado, "caixa", "1234")),
              "ok:{\"nome\":\"Nome de caixa\",\"perfil\":\"operador\",\"acessos\":[\"vender\",\"acessar_gerencia\"],"
              "\"vendedorId\":null}");
    EXPECT_EQ(t.texto("SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria"), "caixa entrar_gerencia {}");
    // Another login replaces the session.
    ASSERT_TRUE(gestao_entrar(t.estado, "dona", "123456"));
    auto s = gestao_situacao(t.estado);
    EXPECT_EQ((*s)["perfil"], "dono");
    EXPECT_EQ((*s)["acessos"].size(), 15u);
    EXPECT_EQ(resultado(gestao_sair(t.estado)), "ok:null");
    // Leaving with nobody logged in is no error and gives the same null as the first time.
    EXPECT_EQ(resultado(gestao_sair(t.estado)), "ok:null");
    EXPECT_EQ(resultado(gestao_situacao(t.estado)), "ok:null");
}

TEST(ListaDePermissoes, LeituraEEscrita) {
    using L = std::optional<std::vector<Permissao>>;
    // No list and an empty list are different results: nullopt against a list that holds nothing.
    EXPECT_EQ(permissoes_de_json(std::nullopt), std::nullopt);
    EXPECT_EQ(permissoes_de_json("[]"), L(std::vector<Permissao>{}));
    // Inside a valid array, unknown names, other types and names in another letter case are
    // dropped one by one, while a repeated name is kept twice.
    EXPECT_EQ(permissoes_de_json(" [\"vender\", \"nada\", 3, \"Vender\", \"vender\"] "),
              L({Permissao::vender, Permissao::vender}));
    // Text that is not exactly one JSON array gives nullopt as a whole: a bare string, a trailing
    // comma, text after the array, or a byte order mark before it.
    for (auto t : {"\"vender\"", "[\"vender\",]", "[\"vender\"] x", "\xEF\xBB\xBF[\"vender\"]"})
        EXPECT_EQ(permissoes_de_json(t), std::nullopt);
    L lista({Permissao::contas_pagar, Permissao::configurar_loja});
    EXPECT_EQ(permissoes_em_json(lista), "[\"contas_pagar\",\"configurar_loja\"]");
    EXPECT_EQ(permissoes_de_json(permissoes_em_json(lista)), lista);
    // A stored list replaces the operator's defaults, so vender is gone, but acessar_gerencia is
    // added though the list lacks it. The result does not follow the order of the list.
    EXPECT_EQ(permissoes_do_usuario(Perfil::operador, L({Permissao::configurar_loja, Permissao::cancelar_venda})),
              (std::vector{Permissao::cancelar_venda, Permissao::configurar_loja, Permissao::acessar_gerencia}));
    // The owner's permissions ignore the stored list: an empty one still gives all 15.
    EXPECT_EQ(permissoes_do_usuario(Perfil::dono, L(std::vector<Permissao>{})).size(), 15u);
}

// Extra keys in an object are ignored, but a missing senha or an array of three texts is refused.
TEST(Credencial, ObjetoOuParDeTextos) {
    EXPECT_EQ(ler_credencial(Json::parse(R"({"login":"a","senha":"b","x":1})"))->senha, "b");
    EXPECT_EQ(ler_credencial(Json::parse(R"(["a","b"])"))->login, "a");
    EXPECT_FALSE(ler_credencial(Json::parse(R"({"login":"a"})")));
    EXPECT_FALSE(ler_credencial(Json::parse(R"(["a","b","c"])")));
}
