// The owner's password recovery by a code sent to the account's phone.
#include <gtest/gtest.h>

#include "nuvem_apoio.hpp"

using namespace balcora;
using namespace balcora::app;
using nlohmann::json;
using teste::LojaNaNuvem;

namespace {

// Ends two of the unavailable reasons, the missing proven phone and the missing active owner; the
// station and demonstration reasons go without it.
const std::string SUPORTE = "Fale com o suporte da Pellmar pelo WhatsApp (11) 94000-1234.";
const std::string BLOQUEADO = "Muitos códigos errados. Aguarde 15 minutos e peça um código novo.";

// The users cover each case of the owner list: two active owners, an active manager and an owner
// switched off after being created.
struct Recuperacao : LojaNaNuvem {
    Recuperacao() {
        teste::criar_usuario(estado->banco, "zeca", "dono", "segredo1");
        teste::criar_usuario(estado->banco, "ana", "dono", "segredo1");
        teste::criar_usuario(estado->banco, "bia", "gerente", "segredo1");
        teste::criar_usuario(estado->banco, "velho", "dono", "segredo1");
        sql("UPDATE usuarios SET ativo = 0 WHERE login = 'velho'");
    }
    // Gives "ok" or the refusal sentence. The default login has spaces and capitals on purpose, so
    // tests that leave it out also prove that it is matched to "ana".
    std::string confirmar(const std::string& codigo, const std::string& login = " ANA ",
                          const std::string& senha = "nova-senha") {
        return erro("senha_recuperar_confirmar", {{"codigo", codigo}, {"login", login}, {"senha", senha}});
    }
    // Only the newest row is read, so call this right after the command being checked, before
    // another one writes to the audit.
    std::string ultima_auditoria() {
        return texto("SELECT usuario || ' ' || acao || ' ' || detalhe FROM auditoria ORDER BY id DESC LIMIT 1");
    }
};

}  // namespace

TEST(RecuperacaoSenha, Situacao) {
    Recuperacao l;
    // An unavailable answer keeps all four keys, with a null phone and an empty list, so the whole
    // object is compared.
    auto indisponivel = [](const std::string& motivo) {
        return Json{{"disponivel", false}, {"motivo", motivo}, {"celular", nullptr}, {"donos", Json::array()}};
    };
    EXPECT_EQ(*l.chamar("senha_recuperar_situacao"),
              indisponivel("Este computador ainda não tem uma conta PM com celular comprovado. " + SUPORTE));
    l.entrar_na_conta("5511987654321");
    // Comparing the text also fixes the key order. The phone loses its 55 and shows only the area
    // code, the first digit and the last four. The owners come by login, though zeca was created
    // first; bia and velho are left out.
    EXPECT_EQ(l.chamar("senha_recuperar_situacao")->dump(),
              R"({"disponivel":true,"motivo":null,"celular":"(11) 9****-4321","donos":[{"login":"ana","nome":"Nome de ana"},{"login":"zeca","nome":"Nome de zeca"}]})");
    // The trigger is dropped ahead of the update that leaves no owner at all. The account stays
    // connected, so only the reason changes.
    l.sql("DROP TRIGGER usuarios_ultimo_dono; UPDATE usuarios SET perfil = 'gerente' WHERE perfil = 'dono'");
    EXPECT_EQ(*l.chamar("senha_recuperar_situacao"), indisponivel("Não há usuário com perfil de dono ativo. " + SUPORTE));
    (void)l.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
    // The earlier conditions are not undone: the store still has no owner, yet the station reason
    // wins, and below the demonstration wins over both.
    const std::string estacao = "Este computador é uma estação da rede. Recupere a senha no computador principal (o servidor).";
    EXPECT_EQ(*l.chamar("senha_recuperar_situacao"), indisponivel(estacao));
    EXPECT_EQ(l.erro("senha_recuperar_pedir"), estacao);
    l.estado->demonstracao = true;
    EXPECT_EQ(*l.chamar("senha_recuperar_situacao"), indisponivel("Na demonstração não há recuperação de senha."));
    EXPECT_EQ(l.confirmar("123456"), "Na demonstração não há recuperação de senha.");
}

TEST(RecuperacaoSenha, PedirEConfirmar) {
    Recuperacao l;
    l.entrar_na_conta();
    // A manager is logged in throughout, yet the audit rows name "sem-login" as the user.
    l.entrar(Perfil::gerente);
    auto pedido = l.chamar("senha_recuperar_pedir");
    ASSERT_TRUE(pedido) << pedido.error();
    EXPECT_EQ(*pedido, "(11) 9****-4321");
    EXPECT_EQ(l.ultima_auditoria(), R"(sem-login senha_dono_codigo_pedido {"celular":"(11) 9****-4321"})");
    // Each row breaks one rule: a code of five digits, a manager, an inactive owner, then
    // passwords one character under 6 and one over 64.
    struct Recusa {
        std::string codigo, login, senha, frase;
    } recusas[] = {
        {"12345", "ana", "nova-senha", "Digite os 6 números do código que chegou no WhatsApp."},
        {"123456", "bia", "nova-senha", "Escolha o usuário do dono na lista."},
        {"123456", "velho", "nova-senha", "Escolha o usuário do dono na lista."},
        {"123456", "ana", "12345", "A senha de dono precisa ter de 6 a 64 caracteres."},
        {"123456", "ana", std::string(65, 'a'), "A senha de dono precisa ter de 6 a 64 caracteres."},
    };
    for (const auto& r : recusas) EXPECT_EQ(l.confirmar(r.codigo, r.login, r.senha), r.frase) << r.frase;
    // All five were refused locally, before the code was sent for verification.
    EXPECT_TRUE(l.nuvem.pedidos_em("/auth/v1/verify").empty());
    // The space inside the code is dropped, leaving six digits.
    ASSERT_EQ(l.confirmar("123 456"), "ok");
    EXPECT_EQ(l.ultima_auditoria(), R"(sem-login senha_dono_recuperada {"celular":"(11) 9****-4321","login":"ana"})");
    // A successful recovery also ends the manager's session opened at the start.
    EXPECT_FALSE(l.estado->sessao_equipe.ler()->has_value());
    EXPECT_EQ(l.erro("gestao_entrar", {{"login", "ana"}, {"senha", "nova-senha"}}), "ok");
}

TEST(RecuperacaoSenha, CincoCodigosRecusadosBloqueiamQuinzeMinutos) {
    Recuperacao l;
    l.entrar_na_conta();
    const std::string errado = "Código errado ou vencido. Peça um código novo.";
    // A lost connection or a server fault is not a wrong code: audited, not counted.
    l.nuvem.falha("/auth/v1/verify", {{"derrubar", true}});
    EXPECT_EQ(l.confirmar("111111"), "Sem conexão com a Pellmar. Confira a internet e tente de novo.");
    EXPECT_EQ(l.ultima_auditoria(), R"(sem-login senha_dono_codigo_recusado {"login":"ana"})");
    l.nuvem.falha("/auth/v1/verify", {{"status", 500}, {"vezes", 3}});
    // Had these four failures counted, the second wrong code below would already meet the block.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.confirmar("111111"), "A Pellmar recusou o pedido. Tente de novo.");
    // Wrong codes at 0, 100, 200 and 300 s; the fifth falls at 400 s.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.confirmar("111111"), errado);
        l.relogio->mono += std::chrono::seconds(100);
    }
    // The fifth within 900 seconds of the first blocks until 900 seconds after the first.
    EXPECT_EQ(l.confirmar("111111"), errado);
    // Clears the recorded requests, so the empty list below proves that a blocked call, even with
    // the right code, never reaches the server.
    l.nuvem.limpar();
    EXPECT_EQ(l.confirmar("123456"), BLOQUEADO);
    EXPECT_EQ(l.erro("senha_recuperar_pedir"), BLOQUEADO);
    EXPECT_TRUE(l.nuvem.pedidos().empty());
    l.relogio->mono += std::chrono::seconds(499);  // 899 s after the first
    EXPECT_EQ(l.confirmar("123456"), BLOQUEADO);
    l.relogio->mono += std::chrono::seconds(1);
    ASSERT_TRUE(l.chamar("senha_recuperar_pedir"));
    EXPECT_EQ(l.confirmar("123456"), "ok");
}

TEST(RecuperacaoSenha, NovaJanelaQuandoOQuintoChegaDepois) {
    Recuperacao l;
    l.entrar_na_conta();
    for (int i = 0; i < 4; ++i) {
        (void)l.confirmar("111111");
        l.relogio->mono += std::chrono::seconds(300);
    }
    // The fifth comes 1200 s after the first: a new window at 1.
    EXPECT_EQ(l.confirmar("111111"), "Código errado ou vencido. Peça um código novo.");
    // This sixth failure is the telling one: the fifth gets the plain sentence even when it starts
    // a block.
    EXPECT_EQ(l.confirmar("111111"), "Código errado ou vencido. Peça um código novo.");
    // Four failures, then a success: the limiter is free again.
    ASSERT_TRUE(l.chamar("senha_recuperar_pedir"));
    EXPECT_EQ(l.confirmar("123456"), "ok");
    for (int i = 0; i < 4; ++i) (void)l.confirmar("111111");
    // The clock has not moved since the failures before the success, so if those were still
    // counted, this call would be blocked.
    EXPECT_NE(l.confirmar("111111"), BLOQUEADO);
}
