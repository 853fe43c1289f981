#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

DadosDanfe danfe_homologacao() {
    return {.chave = "35250312345678000195650010000001231000001234",
            .qr_code = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35250312345678000195650010000001231000001234|2|2|1|abc",
            .url_chave = "www.nfce.fazenda.sp.gov.br/consulta",
            .data_emissao = "2025-03-07T14:05:09-03:00",
            .consumidor = "123.456.789-09",
            .serie = 1,
            .numero = 123,
            .ambiente = 2,
            .razao_social = "Ateliê Açaí Comércio de Roupas Ltda",
            .cnpj_impresso = "12.345.678/0001-95",
            .inscricao_estadual = "123456789112",
            .endereco_em_linha = "Rua das Flores, 120 - Centro - Campinas/SP"};
}

TEST(DanfeNfce, Dourado) {
    auto producao = danfe_homologacao();
    producao.ambiente = 1;
    producao.consumidor = "12.345.678/0001-95";
    producao.protocolo = "135250000012345";
    auto sem_consumidor = danfe_homologacao();
    sem_consumidor.consumidor.reset();
    conferir_dourado(
        "danfe_nfce.txt",
        {
            {"homologacao, 48 colunas, cp860, QR nativo, gaveta",
             montar_danfe_nfce(config(PaginaDeCodigo::cp860, 48), danfe_homologacao(), venda_a_vista(), true)},
            {"producao, 32 colunas, cp850, sem QR nativo",
             montar_danfe_nfce(config(PaginaDeCodigo::cp850, 32, true, true, false), producao, venda_a_vista(), false)},
            {"sem consumidor, 32 colunas, sem acento",
             montar_danfe_nfce(config(PaginaDeCodigo::sem_acento, 32, false), sem_consumidor, venda_no_crediario(),
                               false)},
        });
}

TEST(DanfeNfce, LinhasCalculadas) {
    EXPECT_EQ(emissao_impressa("2025-03-07T14:05:09-03:00"), "07/03/2025 14:05:09");
    EXPECT_EQ(emissao_impressa("2025-03-07"), "07/03/2025 ");
    EXPECT_EQ(emissao_impressa("2025-03-0é"), "/03/2025 ");
    EXPECT_EQ(linha_do_consumidor(std::nullopt), "CONSUMIDOR NÃO IDENTIFICADO");
    EXPECT_EQ(linha_do_consumidor("123.456.789-09"), "CONSUMIDOR - CPF 123.456.789-09");
    EXPECT_EQ(linha_do_consumidor("12.345.678/0001-95"), "CONSUMIDOR - CNPJ 12.345.678/0001-95");
    EXPECT_EQ(linha_do_consumidor(""), "CONSUMIDOR - CPF ");
}

TEST(DanfeNfce, NumeroNegativoEQrGrandeDemais) {
    auto d = danfe_homologacao();
    d.numero = -5;
    d.qr_code = std::string(7090, 'q');
    auto b = montar_danfe_nfce(config(PaginaDeCodigo::sem_acento, 48), d, venda_a_vista(), false);
    std::string t(b.begin(), b.end());
    EXPECT_NE(t.find("NFC-e no 000000000  Serie 001  07/03/2025 14:05:09"), std::string::npos);
    EXPECT_EQ(t.find("\x1D(k"), std::string::npos);
    EXPECT_EQ(t.find("Consulte pelo QR Code"), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
