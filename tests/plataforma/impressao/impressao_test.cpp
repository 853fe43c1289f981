#include "plataforma/impressao/impressao.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <memory>

#include "apoio/cups_privado.hpp"
#include "apoio/ouvinte_tcp.hpp"

namespace balcora::plataforma {
namespace {

using teste::OuvinteTcp;

// An ESC/POS header, bytes above 0x7F, a NUL and a feed-and-cut: what a receipt carries.
const std::vector<std::uint8_t> RECIBO = {0x1B, 0x40, 0x1B, 0x74, 0x03, 'P', 'e', 0x87, 'a', 's', 0x00, 0xFA,
                                          0x0A, 0x1B, 0x64, 0x04, 0x1D, 0x56, 0x42, 0x03};
const std::string CONFIRA_REDE = ". Confira o cabo de rede e o IP impresso no autoteste da impressora.";

std::uint16_t porta_fechada() {
    OuvinteTcp o;
    auto p = o.porta();
    return p;  // the listener closes with `o`: nothing listens there any more
}

TEST(ImpressaoRede, EntregaOsBytesExatos) {
    OuvinteTcp ouvinte;
    ASSERT_TRUE(imprimir_em_rede("127.0.0.1", ouvinte.porta(), RECIBO));
    EXPECT_EQ(ouvinte.bytes(), RECIBO);
}

TEST(ImpressaoRede, DocumentoGrandeEmVariosEnvios) {
    OuvinteTcp ouvinte;
    std::vector<std::uint8_t> grande(8 * 1024 * 1024);
    for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(imprimir_em_rede("127.0.0.1", ouvinte.porta(), grande));
    EXPECT_EQ(ouvinte.bytes(), grande);
}

TEST(ImpressaoRede, DocumentoVazioSoConecta) {
    OuvinteTcp ouvinte;
    ASSERT_TRUE(imprimir_em_rede("127.0.0.1", ouvinte.porta(), {}));
    EXPECT_TRUE(ouvinte.bytes().empty());
}

TEST(ImpressaoRede, IpQueNaoEEnderecoNemTentaARede) {
    for (const char* ip : {"impressora.local", "192.168.0.300", ""}) {
        auto r = imprimir_em_rede(ip, 9100, RECIBO);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), (FalhaImpressao{true, "IP inválido."}));
    }
}

TEST(ImpressaoRede, ConexaoRecusadaDizOErroDoSistema) {
    auto r = imprimir_em_rede("127.0.0.1", porta_fechada(), RECIBO);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().configuracao_invalida);
    EXPECT_EQ(r.error().detalhe, "Connection refused (os error 111)" + CONFIRA_REDE);
}

TEST(ImpressaoRede, ImpressoraQueNaoAtendeEsgotaOTempo) {
    teste::PortaMuda muda;
    auto r = imprimir_em_rede("127.0.0.1", muda.porta(), RECIBO, {.conectar = std::chrono::milliseconds(200)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detalhe, "connection timed out" + CONFIRA_REDE);
}

TEST(ImpressaoRede, EnvioParadoEsgotaOTempoSemSigpipe) {
    OuvinteTcp que_nao_le(false);
    std::vector<std::uint8_t> enorme(64 * 1024 * 1024, 0x41);
    auto r = imprimir_em_rede("127.0.0.1", que_nao_le.porta(), enorme,
                              {.conectar = std::chrono::milliseconds(3000), .envio = std::chrono::milliseconds(200)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detalhe, "Resource temporarily unavailable (os error 11)" + CONFIRA_REDE);
}

TEST(ImpressaoRede, Ipv6) {
    // The listener is IPv4-only, so ::1 is refused: what matters is that the address is taken and tried.
    auto r = imprimir_em_rede("::1", porta_fechada(), RECIBO);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().configuracao_invalida);
}

class ImpressaoFila : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cups_ = std::make_unique<teste::CupsPrivado>(); }
    static void TearDownTestSuite() { cups_.reset(); }
    void SetUp() override {
        if (!cups_->motivo().empty()) GTEST_SKIP() << "Sem CUPS para o teste: " << cups_->motivo();
    }
    static std::unique_ptr<teste::CupsPrivado> cups_;
};
std::unique_ptr<teste::CupsPrivado> ImpressaoFila::cups_;

TEST_F(ImpressaoFila, TrabalhoCruChegaIntactoComSeuTitulo) {
    OuvinteTcp impressora;
    ASSERT_TRUE(cups_->criar_fila("Termica_80", impressora.porta()));
    auto r = imprimir_na_fila("Termica_80", "Venda 42", RECIBO);
    ASSERT_TRUE(r) << r.error().detalhe;
    EXPECT_EQ(impressora.bytes(), RECIBO);
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Termica_80", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(jobs[n - 1].title, "Venda 42");
    EXPECT_STREQ(jobs[n - 1].format, CUPS_FORMAT_RAW);
    cupsFreeJobs(n, jobs);
}

TEST_F(ImpressaoFila, ListaAsFilasEmOrdemDeBytes) {
    OuvinteTcp a, b;
    ASSERT_TRUE(cups_->criar_fila("impressora_do_caixa", a.porta()));
    ASSERT_TRUE(cups_->criar_fila("Balcao", b.porta()));
    auto filas = listar_filas_de_impressao();
    auto pos = [&](const std::string& n) { return std::find(filas.begin(), filas.end(), n) - filas.begin(); };
    ASSERT_LT(pos("Balcao"), static_cast<long>(filas.size()));
    ASSERT_LT(pos("impressora_do_caixa"), static_cast<long>(filas.size()));
    EXPECT_LT(pos("Balcao"), pos("impressora_do_caixa"));  // capitals sort first
    EXPECT_TRUE(std::is_sorted(filas.begin(), filas.end()));
}

TEST_F(ImpressaoFila, FilaQueNaoExisteDizOMotivoDoCups) {
    auto r = imprimir_na_fila("Nao_Existe", "Teste", RECIBO);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().detalhe.starts_with("Nao_Existe: erro do CUPS (")) << r.error().detalhe;
    EXPECT_TRUE(r.error().detalhe.ends_with("). Confira o nome da impressora e se ela está instalada."))
        << r.error().detalhe;
}

}  // namespace
}  // namespace balcora::plataforma
