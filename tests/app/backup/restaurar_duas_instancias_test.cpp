// Two programs on one data folder (allowed): one keeps selling while the other
// prepares a restore and starts again. The start must not move the store aside
// under the seller, so no sale it answered ends up outside the store in use;
// the restore waits, the backup screen says why, and the first start with no
// other program on the store applies it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "app/backup/backup_app.hpp"
#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace dados = balcora::dados;

namespace {

const std::string PROGRAMA = std::string(BALCORA_BIN) + "/balcora-cmd";

struct Pasta {
    PastaTemporaria dados, cofre;
    std::map<std::string, std::string> ambiente() const {
        return {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
                {"XDG_CONFIG_HOME", cofre.caminho().string()},
                {"COMPUTERNAME", "CAIXA-1"}};
    }
};

ordered_json pedir(Processo& p, const std::string& comando,
                   const ordered_json& args = ordered_json::object()) {
    auto linha = p.pedir(ordered_json{{"comando", comando}, {"args", args}}.dump());
    return ordered_json::parse(linha.empty() ? "null" : linha);
}

// One cash sale of product 1 under its own key; the key when it was answered ok.
std::optional<std::string> vender(Processo& p, int n) {
    const std::string chave = "venda-" + std::to_string(1000 + n);
    auto r = pedir(p, "caixa_vender",
                   {{"pedido",
                     {{"chave", chave},
                      {"itens", ordered_json::array({ordered_json::array({1, 1})})},
                      {"avulsos", ordered_json::array()},
                      {"pagamentos", ordered_json::array({ordered_json::array({"dinheiro", 1000})})}}}});
    if (!r.contains("ok")) return std::nullopt;
    return chave;
}

std::string restauracao(const Pasta& pasta) {
    return fs::exists(pasta.dados / "loja.db.restaurar") ? "pendente" : "nenhuma";
}

}  // namespace

TEST(RestaurarAoLado, AOutraInstanciaNuncaVendeForaDaLojaEmUso) {
    std::signal(SIGPIPE, SIG_IGN);
    Pasta pasta;
    std::string arquivo;
    {
        Processo a(PROGRAMA, {}, pasta.ambiente());
        ASSERT_TRUE(pedir(a, "configurar_nome_loja", {{"nome", "Loja Antes"}}).contains("ok"));
        ASSERT_TRUE(pedir(a, "instalacao_criar_dono",
                          {{"nome", "Ana"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}})
                        .contains("ok"));
        auto feito = pedir(a, "backup_fazer_agora");
        ASSERT_TRUE(feito.contains("ok")) << feito.dump();
        arquivo = feito["ok"]["backups"][0]["arquivo"].get<std::string>();
    }
    {
        auto banco = dados::abrir_banco((pasta.dados / "loja.db").string());
        ASSERT_TRUE(banco);
        auto c = banco->pool->emprestar();
        ASSERT_TRUE(
            (*c)->executar_script("INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES "
                                  "(1, 'Caneca', 1, 1000, 1);"
                                  "INSERT INTO variacoes (id, produto_id, codigo) VALUES (1, 1, 'C1');"));
    }

    std::vector<std::string> confirmadas;
    int n = 0;
    auto vender_varias = [&](Processo& p, int quantas) {
        for (int i = 0; i < quantas; ++i) {
            auto chave = vender(p, n++);
            ASSERT_TRUE(chave) << "venda " << n - 1;
            confirmadas.push_back(*chave);
        }
    };

    Processo b(PROGRAMA, {}, pasta.ambiente());
    ASSERT_TRUE(pedir(b, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
    ASSERT_TRUE(pedir(b, "caixa_abrir", {{"fundo", 10000}}).contains("ok"));
    vender_varias(b, 3);
    {
        Processo a(PROGRAMA, {}, pasta.ambiente());
        ASSERT_TRUE(pedir(a, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
        ASSERT_TRUE(pedir(a, "alterar_nome_empresa", {{"nome", "Loja Depois"}}).contains("ok"));
        a.escrever_linha(ordered_json{
            {"comando", "backup_restaurar"},
            {"args", {{"arquivo", arquivo}, {"chaveRecuperacao", nullptr}, {"senha", "segredo1"}}}}
                             .dump());
        EXPECT_EQ(a.ler_linha(), std::nullopt);
        EXPECT_EQ(a.esperar(), 0);
    }
    ASSERT_EQ(restauracao(pasta), "pendente");
    vender_varias(b, 3);

    {
        // The start again, with the seller still on the store: the restore waits and says why.
        Processo a(PROGRAMA, {}, pasta.ambiente());
        ASSERT_TRUE(pedir(a, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
        vender_varias(b, 5);
        EXPECT_EQ(restauracao(pasta), "pendente");
        auto situacao = pedir(a, "backup_situacao");
        EXPECT_EQ(situacao["ok"]["ultimoAviso"], std::string(balcora::app::FRASE_RESTAURACAO_ESPERANDO))
            << situacao.dump();
        EXPECT_EQ(pedir(a, "obter_loja")["ok"]["nome"], "Loja Depois");

        auto banco = dados::abrir_banco((pasta.dados / "loja.db").string());
        ASSERT_TRUE(banco);
        auto c = banco->pool->emprestar();
        for (const auto& chave : confirmadas)
            EXPECT_EQ(balcora::teste::linhas(**c, "SELECT count(*) FROM vendas WHERE chave = ?1", chave),
                      std::vector<std::string>{"1"})
                << chave << " answered ok but is not in the store in use";
        a.fechar_entrada();
        EXPECT_EQ(a.esperar(), 0);
    }
    // The seller killed (the kernel lets its hold go): the next start is alone and applies the restore.
    b.sinalizar(SIGKILL);
    b.esperar();
    Processo c(PROGRAMA, {}, pasta.ambiente());
    EXPECT_EQ(pedir(c, "obter_loja")["ok"]["nome"], "Loja Antes");
    EXPECT_EQ(restauracao(pasta), "nenhuma");
    ASSERT_TRUE(pedir(c, "gestao_entrar", {{"login", "ana"}, {"senha", "segredo1"}}).contains("ok"));
    EXPECT_EQ(pedir(c, "backup_situacao")["ok"]["ultimoAviso"], nullptr);
}
