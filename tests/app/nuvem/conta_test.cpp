// The account client against the cloud stand-in: the session's renewal and
// saving, function calls, the device identifier, and code sign-in.
#include <gtest/gtest.h>

#include "app/nuvem/conta.hpp"
#include "app/nuvem/entrada.hpp"
#include "dados/nuvem/nuvem_dados.hpp"
#include "nuvem/enderecos.hpp"
#include "nuvem_apoio.hpp"

using namespace balcora;
using namespace balcora::app;
using nlohmann::json;
using teste::CELULAR;
using teste::LojaNaNuvem;

namespace {
// The saved session as text, opened with the current account's vault; an empty string when
// ler_protegido gives nothing back.
std::string linha_salva(LojaNaNuvem& l) {
    auto b = ler_protegido(l.pool(), *l.conta().cofre, "sessao_pm");
    return b ? std::string(b->begin(), b->end()) : std::string();
}
}  // namespace

TEST(ContaNuvem, RenovaSoComSessentaSegundosOuMenos) {
    LojaNaNuvem l;
    ASSERT_TRUE(l.nuvem.pronta());
    l.entrar_na_conta();
    const auto sessao = l.conta().conta.ler()->sessao.value();
    EXPECT_EQ(sessao.expira_em, l.agora() + 3600);
    EXPECT_EQ(sessao.celular, CELULAR);
    EXPECT_EQ(sessao.conta, "(11) 98765-4321");
    const std::string renovar = "/auth/v1/token?grant_type=refresh_token";
    // The limit is inclusive: with 61 seconds left the function call goes alone, with 60 a renewal
    // goes first, and at -5 the session has already expired and is renewed the same way.
    struct Caso {
        std::int64_t resta;
        bool renova;
    } casos[] = {{61, false}, {60, true}, {-5, true}};
    for (const auto& c : casos) {
        l.nuvem.limpar();
        // Read again each round, because the 60 second case replaces the session and the -5 case
        // must count from the new expira_em.
        auto atual = l.conta().conta.ler()->sessao.value();
        l.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(atual.expira_em - c.resta));
        auto r = chamar_funcao_nuvem(l.conta(), l.pool(), "backup-listar", json{{"dispositivoId", "x"}});
        ASSERT_TRUE(r) << r.error();
        const auto pedidos = l.nuvem.pedidos();
        ASSERT_EQ(pedidos.size(), c.renova ? 2u : 1u) << c.resta;
        if (c.renova) {
            EXPECT_EQ(pedidos[0]["caminho"], renovar);
            EXPECT_EQ(pedidos[0]["corpo"], (json{{"refresh_token", atual.refresh}}.dump()));
            EXPECT_FALSE(pedidos[0]["cabecalhos"].contains("authorization"));
            const auto nova = l.conta().conta.ler()->sessao.value();
            EXPECT_NE(nova.access, atual.access);
            EXPECT_EQ(linha_salva(l), nuvem::escrever_sessao(nova));  // saved before it is used
            EXPECT_EQ(pedidos[1]["cabecalhos"]["authorization"], "Bearer " + nova.access);
        }
        EXPECT_EQ(pedidos.back()["cabecalhos"]["apikey"], l.nuvem.apikey());
        EXPECT_EQ(pedidos.back()["cabecalhos"]["user-agent"], "Balcora/1.2.1");
    }
}

TEST(ContaNuvem, RenovacaoRecusadaGuardaASessao) {
    LojaNaNuvem l;
    l.entrar_na_conta();
    const auto salva = linha_salva(l);
    const auto expira = l.conta().conta.ler()->sessao->expira_em;
    // Zero seconds left, so token_nuvem has to try a renewal in every case below.
    l.relogio->agora = std::chrono::system_clock::time_point(std::chrono::seconds(expira));
    // A 400 or 401 asks for a new sign-in, whatever message the cloud adds (the x is not shown). A
    // 500 passes on the cloud's own mensagem, and a dropped connection has its own sentence.
    struct Caso {
        json falha;
        std::string frase;
    } casos[] = {
        {{{"status", 401}, {"corpo", {{"mensagem", "x"}}}}, "Entre de novo na conta PM."},
        {{{"status", 400}}, "Entre de novo na conta PM."},
        {{{"status", 500}, {"corpo", {{"mensagem", "Conta em manutenção."}}}}, "Conta em manutenção."},
        {{{"derrubar", true}}, "Sem conexão com a Pellmar. Confira a internet e tente de novo."},
    };
    for (const auto& c : casos) {
        l.nuvem.falha("/auth/v1/token", c.falha);
        EXPECT_EQ(token_nuvem(l.conta(), l.pool()).error(), c.frase);
        // The saved session survives even a 401, so a failed renewal does not sign the store out
        // and the next round starts from the same row.
        EXPECT_EQ(linha_salva(l), salva);
    }
}

TEST(ContaNuvem, ChamadaDeFuncao) {
    LojaNaNuvem l;
    auto a = l.ajustes();
    // Trailing slashes on the base must not reach the request path, which is checked below as
    // /functions/v1/backup-listar with a single slash in front.
    a.base += "//";
    l.preparar(a);
    EXPECT_EQ(chamar_funcao_nuvem(l.conta(), l.pool(), "backup-listar", json::object()).error(),
              "Entre na conta PM do dono da loja para ativar.");
    l.entrar_na_conta();
    // A 200 with an empty body holds no JSON, so it counts as a failure and not as an empty
    // answer.
    l.nuvem.falha("/functions/v1/backup-listar", {{"status", 200}, {"corpo_bruto", ""}});
    EXPECT_EQ(chamar_funcao_nuvem(l.conta(), l.pool(), "backup-listar", json::object()).error(),
              "Resposta inesperada da Pellmar. Tente de novo.");
    EXPECT_EQ(l.nuvem.pedidos()[0]["caminho"], "/functions/v1/backup-listar");
    // An empty API key goes as an empty header.
    a.apikey = "";
    l.preparar(a);
    (void)chamar_funcao_nuvem(l.conta(), l.pool(), "backup-listar", json::object());
    EXPECT_EQ(l.nuvem.pedidos().back()["cabecalhos"]["apikey"], "");
    // Demonstration: nothing is sent.
    l.nuvem.limpar();
    // Replaces the whole account state although a session is saved in the store, so the refusal
    // comes from the demonstration account itself.
    l.estado->estado_conta = conta_de_demonstracao();
    EXPECT_EQ(chamar_funcao_nuvem(l.conta(), l.pool(), "backup-listar", json::object()).error(), FRASE_DEMONSTRACAO_SEM_CONTA);
    EXPECT_EQ(token_nuvem(l.conta(), l.pool()).error(), FRASE_DEMONSTRACAO_SEM_CONTA);
    EXPECT_TRUE(l.nuvem.pedidos().empty());
}

TEST(ContaNuvem, PreparacaoSessaoGuardadaEIdentificador) {
    LojaNaNuvem l;
    for (std::string base : {"", "http://nuvem.pellmar.com.br", "http://127.0.0.10:9"}) {
        auto a = l.ajustes();
        a.base = base;
        l.preparar(a);
        EXPECT_EQ(contexto_da_conta(l.conta()).error(), FRASE_NUVEM_NAO_CONFIGURADA) << base;
    }
    l.preparar();
    l.entrar_na_conta();
    const auto sessao = l.conta().conta.ler()->sessao;
    const auto id = token_nuvem(l.conta(), l.pool()).value();
    EXPECT_TRUE(nuvem::uuid_valido(id));
    // The next start reads the saved session and the same identifier back.
    l.preparar();
    EXPECT_EQ(l.conta().conta.ler()->sessao, sessao);
    EXPECT_EQ(token_nuvem(l.conta(), l.pool()).value(), id);
    // A row that does not open (another computer's vault, a broken text) gives no session, unreported.
    cofre::CofreLocal outro(l.config / "outro", "maquina-b", "1000");
    const std::string texto = nuvem::escrever_sessao(*sessao);
    // The first value is a good session sealed by the other vault, so only the vault differs; the
    // second is sealed by the account's own vault, so only its text, a lone brace, is bad.
    for (auto valor : {outro.proteger_no_cofre({reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()}, true).value(),
                       l.conta().cofre->proteger_no_cofre(std::vector<std::uint8_t>{'{'}, true).value()}) {
        ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_protegido, std::string("sessao_pm"), valor));
        // The saved session is read at start-up, so the new row takes effect only after another
        // preparar.
        l.preparar();
        EXPECT_FALSE(l.conta().conta.ler()->sessao);
    }
}

TEST(ContaNuvem, GuardarProtegidoAteUmMebibyte) {
    LojaNaNuvem l;
    // The limit is 1024 * 1024 bytes of content and is inclusive; one byte more is refused.
    EXPECT_TRUE(guardar_protegido(l.pool(), *l.conta().cofre, "sessao_pm", std::vector<std::uint8_t>(1'048'576, 1)));
    EXPECT_EQ(guardar_protegido(l.pool(), *l.conta().cofre, "sessao_pm", std::vector<std::uint8_t>(1'048'577, 1)).error(),
              FRASE_COFRE_GUARDAR);
}

TEST(EntradaPorCodigo, PedidoDoCodigo) {
    LojaNaNuvem l;
    ASSERT_TRUE(pedir_codigo("tok/1", l.conta(), "(11) 98765-4321"));
    // Both spellings of the number end as +5511987654321: punctuation goes, and a country code
    // already there is not added twice. With no captcha token the whole gotrue_meta_security
    // object is left out, not sent empty.
    ASSERT_TRUE(pedir_codigo(std::nullopt, l.conta(), "5511987654321"));
    auto pedidos = l.nuvem.pedidos_em("/auth/v1/otp");
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0]["corpo"],
              R"({"create_user":true,"gotrue_meta_security":{"captcha_token":"tok/1"},"phone":"+5511987654321"})");
    EXPECT_EQ(pedidos[1]["corpo"], R"({"create_user":true,"phone":"+5511987654321"})");
    EXPECT_FALSE(pedidos[0]["cabecalhos"].contains("authorization"));
    const std::string nao_mandou =
        "Não foi possível mandar o código pelo WhatsApp agora. Confira o número e tente de novo em instantes.";
    // Of these statuses only 429 tells the owner to wait; the others share one sentence, and a
    // dropped connection is told apart from an answer.
    struct Caso {
        json falha;
        std::string frase;
    } casos[] = {
        {{{"status", 429}}, "Muitos pedidos de código. Aguarde alguns minutos."},
        {{{"status", 400}}, nao_mandou},
        {{{"status", 422}}, nao_mandou},
        {{{"status", 503}}, nao_mandou},
        {{{"derrubar", true}}, "Sem conexão com a Pellmar. Confira a internet e tente de novo."},
    };
    for (const auto& c : casos) {
        l.nuvem.falha("/auth/v1/otp", c.falha);
        EXPECT_EQ(pedir_codigo(std::nullopt, l.conta(), CELULAR).error(), c.frase) << c.falha.dump();
    }
    l.nuvem.limpar();
    // Ten digits instead of eleven: the mobile number is one digit short and is turned down before
    // a request is made.
    EXPECT_EQ(pedir_codigo(std::nullopt, l.conta(), "(11) 8765-4321").error(),
              "Digite o celular do dono com DDD e WhatsApp, ex.: (11) 98765-4321.");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
}

TEST(EntradaPorCodigo, ConferenciaDoCodigo) {
    LojaNaNuvem l;
    ASSERT_TRUE(pedir_codigo(std::nullopt, l.conta(), CELULAR));
    l.nuvem.limpar();
    // Five, seven or no digits are refused here with the same sentence as a code the cloud
    // rejects, but without a request.
    for (std::string curto : {"12345", "1234567", ""})
        EXPECT_EQ(confirmar_codigo(l.conta(), l.pool(), CELULAR, curto).error().frase, nuvem::FRASE_CODIGO_INVALIDO);
    EXPECT_TRUE(l.nuvem.pedidos().empty());
    struct Caso {
        json falha;
        std::string frase;
        // True when the cloud turned the code itself down (401, 403, 422); a server error, an
        // incomplete session or a lost connection leaves it false, since none of them says the
        // code is bad.
        bool recusado;
    } casos[] = {
        {{{"status", 401}}, std::string(nuvem::FRASE_CODIGO_INVALIDO), true},
        {{{"status", 403}}, std::string(nuvem::FRASE_CODIGO_INVALIDO), true},
        {{{"status", 422}}, std::string(nuvem::FRASE_CODIGO_INVALIDO), true},
        {{{"status", 500}, {"corpo", {{"mensagem", "Fora do ar."}}}}, "Fora do ar.", false},
        {{{"status", 200}, {"corpo", {{"access_token", "a"}}}}, "Resposta inesperada da Pellmar. Tente de novo.", false},
        {{{"derrubar", true}}, "Sem conexão com a Pellmar. Confira a internet e tente de novo.", false},
    };
    for (const auto& c : casos) {
        l.nuvem.falha("/auth/v1/verify", c.falha);
        auto r = confirmar_codigo(l.conta(), l.pool(), CELULAR, "123456");
        EXPECT_EQ(r.error().frase, c.frase) << c.falha.dump();
        EXPECT_EQ(r.error().recusado, c.recusado) << c.falha.dump();
    }
    // The 200 that carried only an access token must not leave a half-made session behind.
    EXPECT_FALSE(l.conta().conta.ler()->sessao);
    ASSERT_TRUE(confirmar_codigo(l.conta(), l.pool(), "(11) 98765-4321", "123 456"));
    EXPECT_EQ(l.nuvem.pedidos_em("/auth/v1/verify").back()["corpo"],
              R"({"phone":"+5511987654321","token":"123456","type":"sms"})");
    EXPECT_EQ(linha_salva(l), nuvem::escrever_sessao(*l.conta().conta.ler()->sessao));
}

TEST(ContaNuvem, AjustesDoAmbiente) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string base, apikey, chave_atualizacao;
        std::optional<std::string> autoridade;
    } casos[] = {
        {{}, "https://nuvem.pellmar.com.br", "", "", std::nullopt},
        {{{"BALCORA_NUVEM_BASE", "http://127.0.0.1:5"}, {"BALCORA_NUVEM_CHAVE", "k"}, {"BALCORA_NUVEM_CA", "/ca.pem"},
          {"BALCORA_ATUALIZACAO_CHAVE", "chave"}},
         "http://127.0.0.1:5", "k", "chave", "/ca.pem"},
        {{{"BALCORA_NUVEM_BASE", "https://127.0.0.1"}, {"BALCORA_NUVEM_CA", "/ca.pem"}}, "https://127.0.0.1", "", "", "/ca.pem"},
        // Away from this computer the trust and the update key stay the program's own.
        {{{"BALCORA_NUVEM_BASE", "https://outra.nuvem"}, {"BALCORA_NUVEM_CA", "/ca.pem"}, {"BALCORA_ATUALIZACAO_CHAVE", "x"}},
         "https://outra.nuvem", "", "", std::nullopt},
        {{{"BALCORA_NUVEM_BASE", "https://127.0.0.1.outra"}, {"BALCORA_NUVEM_CA", "/ca.pem"}}, "https://127.0.0.1.outra", "", "",
         std::nullopt},
    };
    for (const auto& c : casos) {
        // The lookup is passed in, so the cases need not change the process environment, and a
        // missing name comes back as nullopt, not as empty text.
        auto a = ajustes_nuvem([&](const std::string& nome) -> std::optional<std::string> {
            auto it = c.ambiente.find(nome);
            if (it == c.ambiente.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(a.base, c.base);
        EXPECT_EQ(a.apikey, c.apikey) << c.base;
        EXPECT_EQ(a.chave_atualizacao, c.chave_atualizacao) << c.base;
        EXPECT_EQ(a.autoridade, c.autoridade) << c.base;
    }
}
