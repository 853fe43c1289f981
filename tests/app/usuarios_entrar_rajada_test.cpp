// Guesses sent all at once, through one command host and from several programs
// on one data folder: the block after five failures holds however many
// attempts arrive together, and only wrong passwords count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <set>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "app/autorizar.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;

namespace {

const std::string BLOQUEADO = "Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos.";

// A store with its owner and the operator "caio" (password 1234), nobody logged in.
struct EntrarEmRajada : ::testing::Test {
    PastaTemporaria dados, cofre;
    Processo p{std::string(BALCORA_BIN) + "/balcora-cmd", {},
               {{"BALCORA_PASTA_DADOS", dados.caminho().string()}, {"XDG_CONFIG_HOME", cofre.caminho().string()}}};
    std::map<std::string, std::string> ambiente() const {
        return {{"BALCORA_PASTA_DADOS", dados.caminho().string()}, {"XDG_CONFIG_HOME", cofre.caminho().string()}};
    }
    // Other programs on the same data folder, each started and answering.
    std::vector<std::unique_ptr<Processo>> outros(int quantos) {
        std::vector<std::unique_ptr<Processo>> v;
        for (int i = 0; i < quantos; ++i) {
            v.push_back(std::make_unique<Processo>(std::string(BALCORA_BIN) + "/balcora-cmd",
                                                   std::vector<std::string>{}, ambiente()));
            EXPECT_TRUE(v.back()->pedir(R"({"comando":"info_app"})").starts_with(R"({"ok":)"));
        }
        return v;
    }
    // One line to each program before any answer is read; the answers in order.
    static std::vector<std::string> todos_de_uma_vez(std::vector<std::unique_ptr<Processo>>& v,
                                                     const std::function<std::string(int)>& linha) {
        for (std::size_t i = 0; i < v.size(); ++i) v[i]->escrever_linha(linha(static_cast<int>(i)));
        std::vector<std::string> respostas;
        for (auto& p : v) respostas.push_back(p->ler_linha().value_or(""));
        return respostas;
    }
    void SetUp() override {
        ASSERT_TRUE(p.pedir(R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana","login":"ana","senha":"segredo1","eula":"1.5"}})")
                        .starts_with(R"({"ok":)"));
        ASSERT_EQ(p.pedir(R"({"comando":"usuarios_criar","args":{"usuario":{"login":"caio","nome":"Caio","perfil":"operador","senha":"1234"}}})"),
                  R"({"ok":2})");
        ASSERT_EQ(p.pedir(R"({"comando":"gestao_sair"})"), R"({"ok":null})");
    }
};

}  // namespace

TEST_F(EntrarEmRajada, DezSenhasErradasEACertaDeUmaVez) {
    for (int i = 1; i <= 10; ++i)
        p.escrever_linha(R"({"id":)" + std::to_string(i) +
                         R"(,"comando":"gestao_entrar","args":{"login":"caio","senha":"errada"}})");
    p.escrever_linha(R"({"id":11,"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
    std::map<int, std::string> respostas;
    for (int i = 0; i < 11; ++i) {
        auto linha = nlohmann::json::parse(p.ler_linha().value_or("{}"));
        ASSERT_TRUE(linha.contains("id") && linha.contains("erro")) << linha.dump();
        respostas[linha["id"].get<int>()] = linha["erro"].get<std::string>();
    }
    EXPECT_EQ(respostas[11], BLOQUEADO);
    int incorretas = 0;
    for (const auto& [id, erro] : respostas) incorretas += erro == "Usuário ou senha incorretos.";
    EXPECT_EQ(incorretas, 5);
}

// Right passwords sent all at once: none is refused for the attempts still
// being checked beside it, and none leaves a failure counted behind.
TEST_F(EntrarEmRajada, DezesseisSenhasCertasDeUmaVez) {
    for (int i = 1; i <= 16; ++i)
        p.escrever_linha(R"({"id":)" + std::to_string(i) +
                         R"(,"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
    std::set<int> certas;
    for (int i = 0; i < 16; ++i) {
        auto linha = nlohmann::json::parse(p.ler_linha().value_or("{}"));
        ASSERT_TRUE(linha.contains("id") && linha.contains("ok")) << linha.dump();
        certas.insert(linha["id"].get<int>());
    }
    EXPECT_EQ(certas.size(), 16u);
    // Nothing stayed counted: four failures and the right password still enter.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"errada"}})"),
                  R"({"erro":"Usuário ou senha incorretos."})");
    EXPECT_TRUE(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})").starts_with(R"({"ok":)"));
}

// The same across programs on one data folder: right passwords sent at once
// from many of them all enter, wrong ones are still each counted.
TEST_F(EntrarEmRajada, SenhasDeUmaVezDeVariosProgramas) {
    for (int quantos : {6, 8, 16}) {
        auto v = outros(quantos);
        auto certas = todos_de_uma_vez(v, [](int) {
            return std::string(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
        });
        for (const auto& r : certas) EXPECT_TRUE(r.starts_with(R"({"ok":)")) << quantos << " programas: " << r;
    }
    auto v = outros(8);
    auto erradas = todos_de_uma_vez(v, [](int) {
        return std::string(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"errada"}})");
    });
    int incorretas = 0, bloqueadas = 0;
    for (const auto& r : erradas) {
        incorretas += r == R"({"erro":"Usuário ou senha incorretos."})";
        bloqueadas += r == R"({"erro":")" + BLOQUEADO + R"("})";
    }
    EXPECT_EQ(incorretas, 5);
    EXPECT_EQ(bloqueadas, 3);
}

// Cancellations authorised by the owner at the same moment from eight programs: none is refused as blocked.
TEST_F(EntrarEmRajada, CancelamentosDeUmaVezDeVariosProgramas) {
    ASSERT_TRUE(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})").starts_with(R"({"ok":)"));
    ASSERT_TRUE(p.pedir(R"({"comando":"caixa_abrir","args":{"fundo":10000}})").starts_with(R"({"ok":)"));
    std::vector<std::string> numeros;
    for (int i = 0; i < 8; ++i) {
        auto r = nlohmann::json::parse(
            p.pedir(R"({"comando":"caixa_vender","args":{"pedido":{"chave":"venda-00)" + std::to_string(i) +
                    R"(","itens":[],"avulsos":[["Ajuste",1000]],"pagamentos":[["dinheiro",1000]]}}})"));
        ASSERT_TRUE(r.contains("ok")) << r.dump();
        numeros.push_back(r["ok"]["venda"]["numero"].dump());
    }
    auto v = outros(8);
    for (auto& o : v)
        ASSERT_TRUE(o->pedir(R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})").starts_with(R"({"ok":)"));
    auto respostas = todos_de_uma_vez(v, [&](int i) {
        return R"({"comando":"caixa_cancelar","args":{"numero":)" + numeros[i] +
               R"(,"motivo":"cliente desistiu","autorizacao":{"login":"ana","senha":"segredo1"}}})";
    });
    for (const auto& r : respostas) EXPECT_TRUE(r.starts_with(R"({"ok":)")) << r;
}

// A program killed while it held a user's turn lets it go with its end: the
// right password sent from another program meanwhile still enters.
TEST_F(EntrarEmRajada, ProgramaMortoNaVezDaSenhaNaoPrendeOsOutros) {
    int sinal[2];
    ASSERT_EQ(::pipe2(sinal, O_CLOEXEC), 0);
    const std::string arquivo = (dados / "loja.db.travas").string();
    const pid_t filho = ::fork();
    if (filho == 0) {
        // Only system calls here: the test program may have threads.
        const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock f {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        f.l_start = static_cast<off_t>(balcora::app::trava_da_senha(2));  // caio
        f.l_len = 1;
        const char tomada = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &f) == 0;
        (void)!::write(sinal[1], &tomada, 1);
        for (;;) ::pause();
    }
    ASSERT_GT(filho, 0);
    char tomada = 0;
    ASSERT_EQ(::read(sinal[0], &tomada, 1), 1);
    ::close(sinal[0]);
    ::close(sinal[1]);
    ASSERT_EQ(tomada, 1);
    p.escrever_linha(R"({"comando":"gestao_entrar","args":{"login":"caio","senha":"1234"}})");
    ::kill(filho, SIGKILL);
    ::waitpid(filho, nullptr, 0);
    EXPECT_TRUE(p.ler_linha().value_or("").starts_with(R"({"ok":)"));
}
