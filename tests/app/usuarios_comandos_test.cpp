/*
 * Runs the commands that create, change and list staff users, reset their passwords and check the
 * audit trail, against an in-memory store. A case puts a staff session in the slot with `como`,
 * calls the command on the shared state, and compares the string made by `resultado`: the refusal
 * sentence, or "ok:" and the JSON. An actor's rights come from its `Ator`, not from its table row.
 * Rows changed by one case stay for the next within a test, while each test starts with a new
 * store and the same five users.
 */
#include <gtest/gtest.h>

#include "app/gestao.hpp"
#include "app/guarda.hpp"
#include "app/usuarios.hpp"
#include "app/usuarios_apoio.hpp"

using namespace balcora;
using namespace balcora::app;
using teste::resultado;

namespace {

// A text of n copies of one character, which may take several bytes.
std::string repetir(const std::string& c, int n) {
    // `n` counts copies, not bytes: 64 of "ç" are 128 bytes in UTF-8.
    std::string t;
    for (int i = 0; i < n; ++i) t += c;
    return t;
}

const std::string PERFIL_GERENTES = "Seu perfil não pode cadastrar nem alterar usuários gerentes.";
const std::string PERFIL_DONOS = "Seu perfil não pode cadastrar nem alterar usuários donos.";
const std::string PROPRIO =
    "Você não pode mudar o seu próprio perfil nem se desativar. Peça a outro gerente ou ao dono.";
const std::string ACESSOS = "Você só pode dar acessos que o seu usuário também tem.";
const std::string LOGIN = "Login: de 2 a 40 letras minúsculas, números, ponto, hífen ou sublinhado (sem espaço).";
const std::string NOME = "Informe o nome (até 80 letras).";

struct Ator {
    std::string login;
    Perfil perfil;
    // Empty means the default permissions of the profile; a list replaces them, even with fewer
    // rights than the profile normally has.
    std::optional<std::vector<Permissao>> lista;
};
const Ator DONA{"dona", Perfil::dono, {}};
const Ator GER{"ger", Perfil::gerente, {}};
// A manager whose list leaves out the large discount.
const Ator GER_SEM_DESCONTO{"ger", Perfil::gerente, std::vector{Permissao::gerenciar_usuarios, Permissao::vender}};

// The ids are filled by inserting rows through `t`, which therefore has to be declared first.
struct Usuarios : ::testing::Test {
    teste::EstadoDeTeste t;
    std::int64_t dona = teste::criar_usuario(t.estado.banco, "dona", "dono", "123456");
    std::int64_t ger = teste::criar_usuario(t.estado.banco, "ger", "gerente", "123456");
    std::int64_t ger2 = teste::criar_usuario(t.estado.banco, "ger2", "gerente", "123456");
    std::int64_t fisc = teste::criar_usuario(t.estado.banco, "fisc", "fiscal", "1234");
    std::int64_t op = teste::criar_usuario(t.estado.banco, "op", "operador", "1234");

    // Replaces the session only. The login should match a row where the command looks the actor
    // up, but the profile and list given here are not written to the table.
    void como(const Ator& a) { t.sessao(a.login, a.perfil, a.lista); }
    std::string ultima_auditoria() {
        return t.texto("SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria ORDER BY id DESC LIMIT 1");
    }
};

// The default password has 6 characters, enough for every profile's minimum (4 for operador and
// fiscal, 6 for gerente and dono), so a case fails only for the value it changes.
NovoUsuario novo(std::string login, Perfil perfil, std::string senha = "123456",
                 std::optional<std::vector<Permissao>> lista = std::nullopt, std::string nome = "Fulano") {
    return {std::move(login), std::move(nome), perfil, std::move(senha), std::move(lista), std::nullopt};
}

}  // namespace

// Several cases break two rules at once to fix the order of the checks: the one with password "12"
// and a forbidden access must answer ACESSOS, so access comes before password length. Limits are
// tried one step outside: 3, 5 and 65 characters for passwords, 1 and 41 for logins, 81 for names.
// "  OP " is valid once normalised to "op", and it is then the existing row that stops it.
TEST_F(Usuarios, RecusasAoCriar) {
    struct Caso {
        Ator ator;
        NovoUsuario usuario;
        std::string esperado;
    } casos[] = {
        {GER, novo("novo", Perfil::gerente), PERFIL_GERENTES},
        {GER, novo("novo", Perfil::dono), PERFIL_DONOS},
        {GER, novo("x", Perfil::gerente), PERFIL_GERENTES},  // the profile is checked before the login
        {{"op", Perfil::operador, std::vector{Permissao::gerenciar_usuarios}}, novo("novo", Perfil::operador),
         "Seu perfil não pode cadastrar nem alterar usuários operadores."},
        {{"fisc", Perfil::fiscal, {}}, novo("novo", Perfil::operador), "Seu usuário não tem permissão para esta ação."},
        {GER_SEM_DESCONTO, novo("novo", Perfil::operador, "12", std::vector{Permissao::desconto_alto}), ACESSOS},
        {GER, novo("novo", Perfil::operador, "123"), "A senha de operador precisa ter de 4 a 64 caracteres."},
        {DONA, novo("novo", Perfil::dono, "12345"), "A senha de dono precisa ter de 6 a 64 caracteres."},
        {DONA, novo("novo", Perfil::fiscal, std::string(65, 'a')), "A senha de fiscal precisa ter de 4 a 64 caracteres."},
        {DONA, novo("a", Perfil::operador), LOGIN},
        {DONA, novo(std::string(41, 'a'), Perfil::operador), LOGIN},
        {DONA, novo("caixa dois", Perfil::operador), LOGIN},
        {DONA, novo("joão", Perfil::operador), LOGIN},
        {DONA, novo("a@b", Perfil::operador), LOGIN},
        {DONA, novo("novo", Perfil::operador, "1234", {}, "   "), NOME},
        {DONA, novo("novo", Perfil::operador, "1234", {}, std::string(81, 'n')), NOME},
        {DONA, novo("novo", Perfil::operador, "1234", {}, "Ana\tMaria"), NOME},
        {DONA, [] { auto n = novo("novo", Perfil::operador); n.vendedor_id = 999; return n; }(),
         "Vendedor não encontrado."},
        {DONA, novo("  OP ", Perfil::operador), "Os dados gravados estão inválidos: já existe um usuário com este login"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.usuario.login + " / " + c.esperado);
        como(c.ator);
        EXPECT_EQ(resultado(usuarios_criar(t.estado, c.usuario)), c.esperado);
    }
    // Still the five users of the fixture: no refusal left a row behind.
    EXPECT_EQ(t.texto("SELECT count(*) FROM usuarios"), "5");
}

TEST_F(Usuarios, CriarNormalizaEAudita) {
    como(GER_SEM_DESCONTO);
    // The password has the maximum of 64 letters but 128 bytes, so it passes only if characters
    // are counted. This manager may give `vender` because it is on its own list.
    auto r = usuarios_criar(t.estado, novo(" Caixa.Dois ", Perfil::operador, repetir("ç", 64),
                                           std::vector{Permissao::vender}, "  Caixa Dois "));
    ASSERT_TRUE(r) << r.error();
    auto id = r->get<std::int64_t>();
    // The login is trimmed and put in lower case, while the name is trimmed but keeps its
    // capitals.
    EXPECT_EQ(t.texto("SELECT login || '|' || nome || '|' || permissoes FROM usuarios WHERE id = " +
                      std::to_string(id)),
              "caixa.dois|Caixa Dois|[\"vender\"]");
    EXPECT_EQ(ultima_auditoria(), "ger usuario_criado {\"acessos\":[\"vender\"],\"login\":\"caixa.dois\","
                                  "\"perfil\":\"operador\",\"usuario_id\":" + std::to_string(id) +
                                  ",\"vendedor_id\":null}");
}

// The profile rule looks at both the current and the new profile: a manager can neither raise a
// fiscal to gerente nor lower an owner to operador, and cannot edit even its own row. The allowed
// cases stay last because they change rows the refusals rely on: ger2 becomes dono, then inactive.
TEST_F(Usuarios, RecusasAoAlterar) {
    struct Caso {
        Ator ator;
        std::int64_t alvo;
        AlteracaoUsuario alteracao;
        std::string esperado;
    } casos[] = {
        {GER, ger, {"Outro nome", Perfil::gerente, true, {}, {}}, PERFIL_GERENTES},
        {GER, fisc, {"Fiscal", Perfil::gerente, true, {}, {}}, PERFIL_GERENTES},
        {GER, fisc, {"Fiscal", Perfil::dono, true, {}, {}}, PERFIL_DONOS},
        {GER, dona, {"Dona", Perfil::operador, true, {}, {}}, PERFIL_DONOS},
        {GER, ger2, {"Ger", Perfil::operador, true, {}, {}}, PERFIL_GERENTES},
        {DONA, dona, {"Dona", Perfil::gerente, true, {}, {}}, PROPRIO},
        {DONA, dona, {"Dona", Perfil::dono, false, {}, {}}, PROPRIO},
        {DONA, 999, {"X", Perfil::operador, true, {}, {}}, "Usuário não encontrado."},
        {DONA, op, {"", Perfil::operador, true, {}, {}}, NOME},
        {GER_SEM_DESCONTO, op, {"Op", Perfil::operador, true, std::vector{Permissao::desconto_alto}, {}}, ACESSOS},
        {DONA, op, {"Op", Perfil::operador, true, {}, 999}, "Vendedor não encontrado."},
        // Allowed ones.
        {GER, fisc, {"Fiscal", Perfil::operador, true, {}, {}}, "ok:null"},
        {DONA, dona, {"Dona Maria", Perfil::dono, true, std::vector{Permissao::vender}, {}}, "ok:null"},
        {DONA, ger2, {"Ger", Perfil::dono, true, {}, {}}, "ok:null"},
        {DONA, ger2, {"Ger", Perfil::dono, false, {}, {}}, "ok:null"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.alvo) + " / " + c.esperado);
        como(c.ator);
        EXPECT_EQ(resultado(usuarios_alterar(t.estado, c.alvo, c.alteracao)), c.esperado);
    }
    // perfil_antes is already "dono" because the case before the last promoted ger2; the last one
    // only deactivated it.
    EXPECT_EQ(ultima_auditoria(), "dona usuario_alterado {\"acessos\":null,\"ativo\":false,\"login\":\"ger2\","
                                  "\"perfil\":\"dono\",\"perfil_antes\":\"dono\",\"usuario_id\":" +
                                      std::to_string(ger2) + ",\"vendedor_id\":null}");
    // The last active owner cannot go: the database refuses.
    teste::sql(t.estado.banco, "UPDATE usuarios SET ativo = 1 WHERE login = 'ger2'");
    // Done after ger2 is active again. In the opposite order the store would be left for a moment
    // without an active owner, which the database refuses.
    teste::sql(t.estado.banco, "UPDATE usuarios SET ativo = 0 WHERE login = 'dona'");
    como({"ger2", Perfil::dono, {}});
    // An owner may edit its own row as long as profile and active state stay the same.
    EXPECT_EQ(resultado(usuarios_alterar(t.estado, ger2, {"Ger", Perfil::dono, true, {}, {}})), "ok:null");
    como(DONA);  // a session left open after its row was deactivated
    // The actor is not the target, so the rule about one's own profile does not apply, and ger2 is
    // now the only active owner. The refusal comes from the store, with the same opening words as
    // the duplicate login.
    EXPECT_EQ(resultado(usuarios_alterar(t.estado, ger2, {"Ger", Perfil::gerente, true, {}, {}})),
              "Os dados gravados estão inválidos: a loja precisa de pelo menos um dono ativo");
}

// A manager may reset its own password, so the first case gets as far as the length check, while
// another manager's row is refused by profile.
TEST_F(Usuarios, RedefinirSenha) {
    struct Caso {
        Ator ator;
        std::int64_t alvo;
        std::string senha;
        std::string esperado;
    } casos[] = {
        {GER, ger, "12345", "A senha de gerente precisa ter de 6 a 64 caracteres."},
        {GER, ger2, "123456", PERFIL_GERENTES},
        {GER, dona, "123456", PERFIL_DONOS},
        {GER, 999, "123456", "Usuário não encontrado."},
        {DONA, op, "4321", "ok:null"},  // the minimum follows the user's profile
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        como(c.ator);
        EXPECT_EQ(resultado(usuarios_redefinir_senha(t.estado, c.alvo, c.senha)), c.esperado);
    }
    // The audit row names the user but carries no password, neither the old nor the new.
    EXPECT_EQ(ultima_auditoria(), "dona senha_redefinida {\"login\":\"op\",\"usuario_id\":" + std::to_string(op) + "}");
    // Proves that the new password was stored, by authorising with it rather than by reading the
    // table.
    EXPECT_TRUE(autorizar_credencial(t.estado, {"op", "4321"}, Permissao::vender, "x"));
}

// Both halves matter after the change: the open session still answers for "ger", and the new
// password is already the one that authorises.
TEST_F(Usuarios, QuemTrocaAPropriaSenhaContinuaNaSessao) {
    como(GER);
    EXPECT_EQ(resultado(usuarios_redefinir_senha(t.estado, ger, "654321")), "ok:null");
    auto r = exigir_sessao(t.estado, Permissao::acessar_gerencia);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->login, "ger");
    EXPECT_TRUE(autorizar_credencial(t.estado, {"ger", "654321"}, Permissao::acessar_gerencia, "x"));

    // A change that keeps what the session may do leaves it open.
    como(DONA);
    EXPECT_EQ(resultado(usuarios_alterar(t.estado, dona, {"Dona", Perfil::dono, true, {}, {}})), "ok:null");
    EXPECT_TRUE(exigir_sessao(t.estado, Permissao::acessar_gerencia));
}

TEST_F(Usuarios, NomesDesconhecidosRecusamALeitura) {
    // Reads only the shape of the request. The login "a" passes here, although creating the user
    // would refuse it as too short.
    auto ler = [](const char* texto) {
        auto r = ler_novo_usuario(Json::parse(texto));
        return r ? std::string("ok") : r.error();
    };
    EXPECT_EQ(ler(R"({"login":"a","nome":"b","perfil":"Gerente","senha":"c"})"),
              "unknown variant `Gerente`, expected one of `operador`, `fiscal`, `gerente`, `dono`");
    // Only the start is compared, so the test pins the first two names and not the whole list of
    // permissions. Profile names are case-sensitive, as "Gerente" above shows.
    EXPECT_TRUE(ler(R"({"login":"a","nome":"b","perfil":"gerente","senha":"c","permissoes":["voar"]})")
                    .starts_with("unknown variant `voar`, expected one of `configurar_loja`, `acessar_gerencia`, "));
    EXPECT_EQ(ler(R"({"login":"a","nome":"b","perfil":"gerente"})"), "missing field `senha`");
    // A null list is accepted like an absent choice of accesses, whereas a missing `senha` just
    // above is an error.
    EXPECT_EQ(ler(R"({"login":"a","nome":"b","perfil":"gerente","senha":"c","permissoes":null,"vendedor_id":2})"),
              "ok");
}

TEST_F(Usuarios, ListaComBloqueioEAcessos) {
    // Written straight to the table to get states the commands would not give at once. A block
    // counts only while its date is ahead: 2999 leaves "op" blocked, 2000 leaves "ger" free.
    teste::sql(t.estado.banco,
               "UPDATE usuarios SET ativo = 0 WHERE login = 'ger2';"
               "UPDATE usuarios SET permissoes = '[]' WHERE login = 'fisc';"
               "UPDATE usuarios SET bloqueado_ate = '2999-01-01T00:00:00.000Z' WHERE login = 'op';"
               "UPDATE usuarios SET bloqueado_ate = '2000-01-01T00:00:00.000Z' WHERE login = 'ger';");
    como({"op", Perfil::operador, {}});
    EXPECT_EQ(resultado(usuarios_listar(t.estado)), "Seu usuário não tem permissão para esta ação.");
    como(GER);
    auto l = *usuarios_listar(t.estado);
    std::vector<std::string> ordem;
    for (const auto& u : l) ordem.push_back(u["login"]);
    // Active users come first, from owner down to operator, and the inactive ger2 goes last
    // although its profile ranks above fisc and op.
    EXPECT_EQ(ordem, (std::vector<std::string>{"dona", "ger", "fisc", "op", "ger2"}));
    EXPECT_EQ(l[0].dump(), "{\"id\":" + std::to_string(dona) +
                               ",\"login\":\"dona\",\"nome\":\"Nome de dona\",\"perfil\":\"dono\",\"ativo\":true,"
                               "\"bloqueado\":false,\"vendedorId\":null,\"acessos\":" +
                               escrever_campo_acessos(permissoes_do_usuario(Perfil::dono, {})).dump() +
                               ",\"personalizado\":false}");
    EXPECT_EQ(l[1]["bloqueado"], false);
    // The empty list stored for fisc does not mean no access: acessar_gerencia still shows, and
    // the user counts as personalised because a list exists.
    EXPECT_EQ(l[2]["acessos"].dump(), "[\"acessar_gerencia\"]");
    EXPECT_EQ(l[2]["personalizado"], true);
    EXPECT_EQ(l[3]["bloqueado"], true);
    EXPECT_EQ(l[4]["ativo"], false);
}

// A null answer means that no altered row is reported; otherwise the answer is the id of the row
// that no longer matches.
TEST_F(Usuarios, ConferirAuditoria) {
    for (auto acao : {"a", "b", "c"}) ASSERT_TRUE(registrar_auditoria_usuario(t.estado, {{}, "dona", "", {}, Perfil::dono}, acao, nlohmann::json::object()));
    como(GER);
    EXPECT_EQ(resultado(auditoria_conferir(t.estado)), "ok:null");
    // The trigger blocks updates to the audit table, so it has to go before row 2 can be altered.
    teste::sql(t.estado.banco, "DROP TRIGGER auditoria_sem_update; UPDATE auditoria SET usuario = 'x' WHERE id = 2;");
    EXPECT_EQ(resultado(auditoria_conferir(t.estado)), "ok:2");
    // Row 2 is still altered, yet a fiscal gets null, so null does not tell this profile that the
    // trail is intact.
    como({"fisc", Perfil::fiscal, {}});
    EXPECT_EQ(resultado(auditoria_conferir(t.estado)), "ok:null");
}
