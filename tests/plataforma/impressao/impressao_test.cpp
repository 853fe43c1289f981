#include "plataforma/impressao/impressao.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <future>
#include <memory>
#include <thread>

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

// A printer that takes the first bytes and then hangs up hard (switched off
// mid-receipt): the sender's next writes meet a reset connection.
class ImpressoraQueDesliga {
public:
    ImpressoraQueDesliga() {
        fd_ = teste::escutar_local(1, porta_);
        fim_ = std::async(std::launch::async, [this] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::uint8_t buf[4096];
            (void)::recv(c, buf, sizeof buf, MSG_WAITALL);
            linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(c);
        });
    }
    ~ImpressoraQueDesliga() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fim_.wait();
    }
    ImpressoraQueDesliga(const ImpressoraQueDesliga&) = delete;
    ImpressoraQueDesliga& operator=(const ImpressoraQueDesliga&) = delete;
    std::uint16_t porta() const { return porta_; }

private:
    int fd_ = -1;
    std::uint16_t porta_ = 0;
    std::future<void> fim_;
};

// Runs f on a thread of its own in a network namespace of its own, where no
// interface is up: nowhere is reachable from there. False when the system does
// not let the test make one.
template <class F>
bool sem_rede(F f) {
    bool feito = false;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) return;
        f();
        feito = true;
    }).join();
    return feito;
}

// Every way a network printer fails is told in the shop's words, with what to
// check; none is the system's English text, and none ends the program
// (SIGPIPE) when the printer hangs up.
TEST(ImpressaoRede, FalhasDizemOMotivoEmPortugues) {
    const std::vector<std::uint8_t> enorme(64 * 1024 * 1024, 0x41);
    const TemposDeRede rapido{.conectar = std::chrono::milliseconds(200), .envio = std::chrono::milliseconds(200)};
    struct Caso {
        const char* nome;
        // None when this system cannot stage the case (no network namespace allowed).
        std::function<std::optional<std::expected<void, FalhaImpressao>>()> imprimir;
        std::string motivo;
    };
    const std::vector<Caso> casos = {
        {"recusada", [] { return imprimir_em_rede("127.0.0.1", porta_fechada(), RECIBO); },
         "a impressora recusou a ligação"},
        {"sem resposta ao conectar",
         [&] {
             teste::PortaMuda muda;
             return imprimir_em_rede("127.0.0.1", muda.porta(), RECIBO, rapido);
         },
         "a impressora não respondeu"},
        {"inalcançável",
         [&] -> std::optional<std::expected<void, FalhaImpressao>> {
             std::expected<void, FalhaImpressao> r;
             if (!sem_rede([&] { r = imprimir_em_rede("10.0.0.9", 9100, RECIBO, rapido); })) return std::nullopt;
             return r;
         },
         "a rede não chega até a impressora"},
        {"envio parado",
         [&] {
             OuvinteTcp que_nao_le(false);
             return imprimir_em_rede("127.0.0.1", que_nao_le.porta(), enorme,
                                     {.conectar = std::chrono::milliseconds(3000), .envio = rapido.envio});
         },
         "a impressora parou de receber o documento"},
        {"desligada no meio do documento",
         [&] {
             ImpressoraQueDesliga impressora;
             return imprimir_em_rede("127.0.0.1", impressora.porta(), enorme);
         },
         "a impressora fechou a ligação antes do fim do documento"},
    };
    // Every failed job closes its socket: nothing is left open behind it.
    const auto abertos = [] {
        using Pasta = std::filesystem::directory_iterator;
        return std::distance(Pasta("/proc/self/fd"), Pasta{});
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto antes = abertos();
        auto feito = c.imprimir();
        EXPECT_EQ(abertos(), antes);
        if (!feito) {
            std::cerr << "caso \"" << c.nome << "\" pulado: sem namespace de rede aqui\n";
            continue;
        }
        auto& r = *feito;
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().configuracao_invalida);
        EXPECT_EQ(r.error().detalhe, c.motivo + CONFIRA_REDE);
    }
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

// The queue's name not found, in the shop's words (the print service's own text is English).
TEST_F(ImpressaoFila, FilaQueNaoExisteDizOMotivoEmPortugues) {
    auto r = imprimir_na_fila("Nao_Existe", "Teste", RECIBO);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detalhe, "Nao_Existe: a impressora não foi encontrada neste computador. Confira o nome da "
                                 "impressora e se ela está instalada.");
}

}  // namespace
}  // namespace balcora::plataforma
