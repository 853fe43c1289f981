// The till prints: the receipt of a new sale (with the drawer for cash), the
// warning of a printer that does not answer beside a sale that stays
// registered, no receipt when the computer does not print them, and the
// shift's closing report.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "apoio/ouvinte_tcp.hpp"

namespace balcora::app {
namespace {

using teste::OuvinteTcp;

// A till ready to sell, in demonstration mode: an operator is logged in, the shift is open with
// 100,00 in the drawer, and the id of one mug is at hand.
struct Caixa : teste::AppTeste {
    Caixa() : AppTeste(true) {
        entrar({Permissao::vender, Permissao::configurar_loja}, Perfil::operador, "bruno");
        auto t = chamar("caixa_abrir", {{"fundo", 10000}});
        EXPECT_TRUE(t) << t.error();
        caneca = chamar("caixa_ler", {{"codigo", "7891000100141"}})->at("variacao_id");  // R$ 29,90
    }
    // Saves a 32-column network printer on this machine. The port and the receipt switch are set
    // after parsing, so the two values in the literal are placeholders.
    void impressora(std::uint16_t porta, bool imprimir_cupom = true) {
        Json c = Json::parse(R"({"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":0},"colunas":32,"pagina":"cp860",)"
                             R"("guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":true})");
        c["conexao"]["porta"] = porta;
        c["imprimir_cupom"] = imprimir_cupom;
        auto r = chamar("impressora_salvar", {{"config", c}});
        ASSERT_TRUE(r) << r.error();
    }
    // Sells one mug paid in full with a single payment. The 2990 is the mug's price in cents, so a
    // change to the catalogue price must be made here too.
    Resposta vender(const std::string& chave, const std::string& forma) {
        return chamar("caixa_vender", {{"pedido",
                                        {{"chave", chave},
                                         {"itens", Json::array({Json::array({caneca, 1})})},
                                         {"pagamentos", Json::array({Json::array({forma, 2990})})}}}});
    }
    std::int64_t caneca = 0;
};

std::string texto(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(CaixaImprime, VendaNovaSaiNaImpressora) {
    Caixa cx;
    // The listener has to exist before the printer is saved, because its port goes into the
    // configuration.
    OuvinteTcp impressora;
    cx.impressora(impressora.porta());
    auto r = cx.vender("venda-impressa-1", "dinheiro");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->at("aviso_impressao").is_null());
    // The expected opening is 10 bytes: initialise (2), code page (3) and drawer pulse (5). The
    // length is passed explicitly because the pulse contains a zero byte that would end a plain C
    // string.
    auto recebido = texto(impressora.bytes());
    // Paid in cash: the drawer opens right after the initialisation.
    EXPECT_TRUE(recebido.starts_with(std::string("\x1B@\x1Bt\x03\x1Bp\x00\x19\xFA", 10))) << recebido;
    EXPECT_NE(recebido.find("COMPROVANTE DE VENDA"), std::string::npos);
    EXPECT_NE(recebido.find("Caixa CAIXA-1"), std::string::npos);
}

TEST(CaixaImprime, ImpressoraQueNaoAtendeNaoDesfazAVenda) {
    Caixa cx;
    // The listener lives only inside the braces. Once it is gone nothing listens on its port, so a
    // connection there is refused.
    std::uint16_t fechada;
    { OuvinteTcp o; fechada = o.porta(); }
    cx.impressora(fechada);
    auto r = cx.vender("venda-sem-papel", "pix");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("aviso_impressao"), "Não foi possível imprimir: a impressora recusou a ligação. Confira o cabo "
                                        "de rede e o IP impresso no autoteste da impressora.");
    auto numero = r->at("venda").at("numero");
    // Reading the sale back by number shows that it was stored, beyond what the reply to the sale
    // says.
    auto lida = cx.chamar("caixa_venda", {{"numero", numero}});
    ASSERT_TRUE(lida) << lida.error();
    EXPECT_EQ(lida->at("numero"), numero);
}

TEST(CaixaImprime, ImpressoraMudaEsgotaOTempoEAVendaFica) {
    Caixa cx;
    teste::PortaMuda muda;
    cx.impressora(muda.porta());
    auto r = cx.vender("venda-impressora-muda", "pix");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("aviso_impressao"), "Não foi possível imprimir: a impressora não respondeu. Confira o cabo de rede "
                                        "e o IP impresso no autoteste da impressora.");
    EXPECT_TRUE(cx.chamar("caixa_venda", {{"numero", r->at("venda").at("numero")}}));
}

TEST(CaixaImprime, SemImprimirCupomNadaSaiNemAvisa) {
    Caixa cx;
    std::uint16_t fechada;
    { OuvinteTcp o; fechada = o.porta(); }
    // The closed port is deliberate: an attempt to print would bring a warning, so a null warning
    // shows that none was made.
    cx.impressora(fechada, false);
    auto r = cx.vender("venda-sem-cupom", "dinheiro");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->at("aviso_impressao").is_null());
}

TEST(CaixaImprime, FechamentoDeCaixa) {
    Caixa cx;
    // Sold before the listener exists, so the bytes received later belong to the closing report
    // alone.
    ASSERT_TRUE(cx.vender("venda-fechamento", "dinheiro"));
    OuvinteTcp impressora;
    cx.impressora(impressora.porta(), false);  // the report prints whether receipts do or not
    // 10000 of opening cash plus the 2990 sale gives 12990, hence the difference of 0,00 expected
    // below.
    auto f = cx.chamar("caixa_fechar", {{"contado", 12990}});
    ASSERT_TRUE(f) << f.error();
    EXPECT_TRUE(f->at("aviso_impressao").is_null());
    auto recebido = texto(impressora.bytes());
    EXPECT_NE(recebido.find("FECHAMENTO DE CAIXA\n"), std::string::npos);
    EXPECT_NE(recebido.find("Vendas                         1\n"), std::string::npos);
    // The literals are split because E, D and A are hexadecimal digits and would be swallowed by
    // the escape before them. The line fills the 32 columns: 9 characters of label, 19 spaces and
    // 4 of amount.
    EXPECT_NE(recebido.find(std::string("\x1B" "E\x01" "DIFEREN\x80" "A") + std::string(19, ' ') + "0,00\n"),
              std::string::npos);
    EXPECT_NE(recebido.find("Fechado por: Ana\n"), std::string::npos);
    // No drawer pulse may appear, although the saved configuration has the drawer enabled.
    EXPECT_EQ(recebido.find("\x1Bp"), std::string::npos);
}

}  // namespace
}  // namespace balcora::app
