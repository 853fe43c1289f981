/*
 * Runs the commands for the shop's name, the program's information and the opening of outside
 * addresses, and compares their answers with exact JSON or phrases. Each test builds its own
 * AppTeste, so a name, a session or an opened address does not pass from one to another. The shop
 * tests follow the name from its first setting to later changes, which need a session with
 * permission and leave an audit entry. The address tests replace the real opener with one that
 * records what it is given and can be told to fail.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ambiente_teste.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;

namespace {

struct Auditoria {
    std::string usuario, computador, acao, detalhe;
};

// Reads the table straight from the database, in the order of writing, so a test can also prove
// that a refused command left no entry.
std::vector<Auditoria> auditorias(AppTeste& app) {
    auto c = app.estado->banco.pool->emprestar();
    auto st = (*c)->preparar("SELECT usuario, computador, acao, detalhe FROM auditoria ORDER BY id");
    std::vector<Auditoria> r;
    while (*st->passo()) r.push_back({st->texto(0), st->texto(1), st->texto(2), st->texto(3)});
    return r;
}

// The inner quotes belong to the value: texto gives the answer as JSON, so a phrase arrives as a
// quoted string.
const std::string JA_CONFIGURADA =
    R"("A empresa já foi configurada. Para trocar o nome, entre como dono ou gerente em Configurações › Empresa.")";

}  // namespace

// The first setting needs no session, but it works only once. After that the same command refuses
// and the stored name stays as it was.
TEST(ComandosLoja, PrimeiraConfiguracaoNormalizaEDepoisRecusa) {
    AppTeste app;
    EXPECT_EQ(app.texto("obter_loja"), "null");
    const std::string esperado = R"({"nome":"Loja da Ana","razao_social":null,"cnpj":null,"telefone":null,"cep":null})";
    // Runs of spaces and the tab become one space and the ends are cut; the fields not asked for
    // yet are null.
    EXPECT_EQ(app.texto("configurar_nome_loja", {{"nome", "   Loja   da\tAna  "}}), esperado);
    EXPECT_EQ(app.texto("obter_loja"), esperado);
    EXPECT_EQ(app.texto("configurar_nome_loja", {{"nome", "Outra"}}), JA_CONFIGURADA);
    EXPECT_EQ(app.texto("obter_loja"), esperado);
    // An invalid name is refused by the name rule first.
    EXPECT_EQ(app.texto("configurar_nome_loja", {{"nome", " "}}), R"("Digite o nome da loja.")");
    // The first setting, unlike a later change of name, leaves no audit entry.
    EXPECT_TRUE(auditorias(app).empty());
}

TEST(ComandosLoja, RegraDoNome) {
    struct Caso {
        std::string nome;
        std::string resposta;
    };
    const std::string quarenta(40, 'a');
    const Caso casos[] = {
        {"", R"("Digite o nome da loja.")"},
        {" \t\u00a0 ", R"("Digite o nome da loja.")"},
        {quarenta + "b", R"("O nome da loja pode ter no máximo 40 caracteres.")"},
        {"Loja\x01Ana", R"("O nome da loja tem caracteres que não podem ser impressos.")"},
    };
    for (const auto& c : casos) {
        AppTeste app;
        auto r = app.chamar("configurar_nome_loja", {{"nome", c.nome}});
        // Takes the name or the refusal, whichever came, so that a name accepted by mistake shows
        // up in the failure message.
        std::string visto = r ? Json((*r)["nome"]).dump() : Json(r.error()).dump();
        EXPECT_EQ(visto, c.resposta) << c.nome;
    }
    AppTeste app;
    auto r = app.chamar("configurar_nome_loja", {{"nome", std::string(38, 'x') + "çã"}});
    ASSERT_TRUE(r) << r.error();  // 40 characters, 42 bytes
}

// The calls add one condition at a time: no session, a session without the permission, the
// permission but no shop yet, and at last a computer that is a station.
TEST(ComandosLoja, AlterarNomeExigeSessaoPermissaoENaoEstacao) {
    AppTeste app;
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Nova"}}), R"("Entre com seu usuário e senha.")");
    app.entrar({Permissao::vender});
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Nova"}}),
              R"("Seu usuário não tem permissão para esta ação.")");
    app.entrar({Permissao::configurar_loja});
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Nova"}}), R"("A loja ainda não foi configurada.")");
    EXPECT_TRUE(auditorias(app).empty());
    (void)app.estado->estado_rede->com([](EstadoRede& r) { r.papel = 2; });
    // The shop is still not configured, so this phrase also shows that the station is refused
    // before the shop is looked for.
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Nova"}}),
              R"("Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).")");
}

TEST(ComandosLoja, AlterarNomeGravaEAudita) {
    AppTeste app;
    ASSERT_TRUE(app.chamar("configurar_nome_loja", {{"nome", "Loja Velha"}}));
    app.entrar({Permissao::configurar_loja}, Perfil::gerente, "bia");
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", " Loja  Nova "}}),
              R"({"nome":"Loja Nova","razao_social":null,"cnpj":null,"telefone":null,"cep":null})");
    // The same name again is accepted and audited like any change, so before and after are equal
    // in the second entry.
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Loja Nova"}}),
              R"({"nome":"Loja Nova","razao_social":null,"cnpj":null,"telefone":null,"cep":null})");
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", std::string(41, 'x')}}),
              R"("O nome da loja pode ter no máximo 40 caracteres.")");
    auto a = auditorias(app);
    // Two accepted changes, two entries; the name of 41 characters left none.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].usuario, "bia");
    EXPECT_EQ(a[0].computador, "CAIXA-1");
    EXPECT_EQ(a[0].acao, "nome_empresa_alterado");
    EXPECT_EQ(a[0].detalhe, R"({"antes":"Loja Velha","depois":"Loja Nova"})");
    EXPECT_EQ(a[1].detalhe, R"({"antes":"Loja Nova","depois":"Loja Nova"})");
}

// A broken session has its own phrase, different from the one for nobody logged in.
TEST(ComandosLoja, SessaoIndisponivelRespondeSuaFrase) {
    AppTeste app;
    app.estado->sessao_equipe.inutilizar();
    EXPECT_EQ(app.texto("alterar_nome_empresa", {{"nome", "Nova"}}),
              R"("A sessão ficou indisponível. Entre de novo.")");
}

TEST(ComandosPrograma, InfoAppNosDoisModos) {
    AppTeste normal;
    EXPECT_EQ(normal.texto("info_app"), R"({"versao":"1.2.1","demonstracao":false})");
    AppTeste demo(true);
    EXPECT_EQ(demo.texto("info_app"), R"({"versao":"1.2.1","demonstracao":true})");
}

TEST(ComandosPrograma, AbrirExternoSoAbreOsEnderecosPermitidos) {
    const std::string recusa = "Este endereço não pode ser aberto pelo programa.";
    const std::string curto = "https://wa.me/";
    const std::string email = "mailto:contato@pellmar.com.br";
    struct Caso {
        std::string url;
        bool abre;
    };
    const Caso casos[] = {
        {curto, true},
        {curto + "5511999999999?text=Ol%C3%A1", true},
        {curto + "5511?text=Olá", true},  // accented letters pass as they are
        {curto + std::string(2048 - curto.size(), 'a'), true},
        {curto + std::string(2049 - curto.size(), 'a'), false},
        {"", false},
        {"https://api.whatsapp.com/send?phone=55", true},
        {"https://api.whatsapp.com/enviar?phone=55", false},
        {"https://api.whatsapp.com/send", false},
        {"http://wa.me/55", false},
        {"https://WA.me/55", false},
        {"https://wa.me.mal.com/55", false},
        {"https://wa.me", false},
        {curto + "55 11", false},
        {curto + "55\t11", false},
        {curto + "55\n11", false},
        {curto + "55\u00a011", false},
        {curto + "55\u200311", false},
        {curto + "55\u3000", false},
        {curto + "55\x7f", false},
        {curto + "55\u0085", false},
        {curto + "55%2011", true},
        {email, true},
        {email + "?subject=Ajuda", true},
        {email + "&subject=Ajuda", false},
        {email + "x", false},
        {"mailto:outro@pellmar.com.br", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : casos) {
        // A new app for each address, so that the list of opened ones starts empty and a refused
        // address can be seen to add nothing.
        AppTeste app;
        auto r = app.chamar("abrir_externo", {{"url", c.url}});
        if (c.abre) {
            // The second call for an accepted address: the list then holds it twice, and only the
            // last entry is compared.
            EXPECT_EQ(app.texto("abrir_externo", {{"url", c.url}}), "null") << c.url;
            ASSERT_FALSE(app.abridor.abertos.empty());
            EXPECT_EQ(app.abridor.abertos.back(), c.url);
        } else {
            EXPECT_EQ(r, std::unexpected(recusa)) << c.url;
            EXPECT_TRUE(app.abridor.abertos.empty()) << c.url;
        }
    }
}

TEST(ComandosPrograma, AbrirExternoQuandoNadaAbre) {
    AppTeste app;
    // The address itself is allowed, so the answer comes from the failed opening and not from the
    // list of permitted addresses.
    app.abridor.sucesso = false;
    EXPECT_EQ(app.texto("abrir_externo", {{"url", "https://wa.me/55"}}),
              R"("Não foi possível abrir o navegador. Fale com a PM: (11) 94000-1234.")");
}

TEST(ComandosPrograma, AbrirExternoRespondeForaDaLinhaDaJanela) {
    // Handing the address over may wait for the desktop's handler: the window
    // that asked must not wait with it.
    AppTeste app;
    std::promise<std::thread::id> linha;
    // The callback notes the thread it runs on, which is the one that delivers the reply.
    app.despachante->chamar(Pedido{"abrir_externo", {{"url", "https://wa.me/55"}}, "main", {}},
                            [&](Resposta) { linha.set_value(std::this_thread::get_id()); });
    // get waits for the reply, so the list of opened addresses is read only after the command has
    // finished. With no reply the test would wait here for good.
    EXPECT_NE(linha.get_future().get(), std::this_thread::get_id());
    EXPECT_EQ(app.abridor.abertos, std::vector<std::string>{"https://wa.me/55"});
}
