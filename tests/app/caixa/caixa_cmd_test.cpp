// The till seen from outside, through balcora-cmd on the demonstration store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::json;

TEST(CaixaCmd, AbrirLerPeloCodigoEVerOCaixa) {
    PastaTemporaria pasta;
    Processo p(std::string(BALCORA_BIN) + "/balcora-cmd", {"--demo"},
               {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()}, {"COMPUTERNAME", "CAIXA1"}});
    ASSERT_TRUE(p.iniciou());
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_situacao"})"), R"({"erro":"Entre com seu usuário e senha."})");
    ASSERT_TRUE(json::parse(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"helena","senha":"444444"}})"))
                    .contains("ok"));

    auto antes = json::parse(p.pedir(R"({"comando":"caixa_situacao"})"));
    ASSERT_TRUE(antes.contains("ok")) << antes;
    EXPECT_EQ(antes["ok"]["computador"], "CAIXA1");
    EXPECT_TRUE(antes["ok"]["turno"].is_null());
    EXPECT_EQ(antes["ok"]["vendedores"].size(), 3U);
    EXPECT_EQ(antes["ok"]["limite_desconto"], 10000);

    auto turno = json::parse(p.pedir(R"({"id":1,"comando":"caixa_abrir","args":{"fundo":15000}})"));
    ASSERT_TRUE(turno.contains("ok")) << turno;
    EXPECT_EQ(turno["ok"]["aberto_por"], "helena");
    EXPECT_EQ(turno["ok"]["fundo"], 15000);

    // A barcode scanned with white space around it finds the item.
    auto item = json::parse(p.pedir(R"({"comando":"caixa_ler","args":{"codigo":"  7891000100110\t"}})"));
    ASSERT_TRUE(item.contains("ok")) << item;
    EXPECT_EQ(item["ok"]["descricao"], "Relógio digital esportivo");
    EXPECT_EQ(item["ok"]["variacao"], "Único");
    EXPECT_EQ(item["ok"]["preco"], 12990);
    EXPECT_EQ(item["ok"]["saldo"], 4);
    EXPECT_EQ(p.pedir(R"({"comando":"caixa_ler","args":{"codigo":"7891000100110-"}})"), R"({"ok":null})");

    auto depois = json::parse(p.pedir(R"({"comando":"caixa_situacao"})"));
    EXPECT_EQ(depois["ok"]["turno"], turno["ok"]);
    EXPECT_EQ(p.pedir(R"({"id":2,"comando":"caixa_abrir","args":{"fundo":0}})"),
              R"({"id":2,"erro":"O caixa já está aberto neste computador."})");
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
}
