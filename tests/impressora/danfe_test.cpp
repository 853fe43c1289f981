/*
 * Checks the printed NFC-e slip and how documento_da_venda chooses what accompanies it in one
 * print job. Complete layouts are compared with a golden file through conferir_dourado, while the
 * choice of documents is checked by joining the separately built parts and comparing bytes. The
 * remaining tests cover the small text functions that fill the slip, with odd input such as a
 * short date or an oversized QR text. danfe_homologacao supplies the base data, and each test
 * changes its own copy.
 */
#include <gtest/gtest.h>

#include "amostras.hpp"
#include "dourado.hpp"

namespace balcora::teste {
namespace {

// The key and the QR text repeat values held in the other fields: 2503, the CNPJ digits, 001 and
// 000000123 match the issue date, company, series and number. Change them together to keep the
// sample consistent.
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
    // 1 selects production and 2, in the base data, the test environment. This case also carries a
    // protocol and a consumer with a CNPJ, which the base data lacks.
    producao.ambiente = 1;
    producao.consumidor = "12.345.678/0001-95";
    producao.protocolo = "135250000012345";
    auto sem_consumidor = danfe_homologacao();
    sem_consumidor.consumidor.reset();
    auto sem_garantia = venda_a_vista();
    sem_garantia.garantias.clear();
    // Copied from sem_garantia, so it has neither warranties nor a policy text.
    auto sem_politica = sem_garantia;
    sem_politica.politica_troca.clear();
    // All cases share one golden file, so renaming, reordering or adding a case changes the
    // expected text as well.
    conferir_dourado(
        "danfe_nfce.txt",
        {
            {"homologacao, 48 colunas, cp860, QR nativo, gaveta",
             montar_danfe_nfce(config(PaginaDeCodigo::cp860, 48), danfe_homologacao(), venda_a_vista(), true)},
            {"producao, 32 colunas, cp850, sem QR nativo",
             montar_danfe_nfce(config(PaginaDeCodigo::cp850, 32, true, true, false), producao, venda_a_vista(), false)},
            {"com parcelas: DANFE e comprovante no mesmo trabalho, 32 colunas, cp860, gaveta so no inicio",
             documento_da_venda(config(PaginaDeCodigo::cp860, 32), venda_no_crediario(), danfe_homologacao(), true)},
            {"sem parcelas nem garantias: DANFE e politica de troca no mesmo trabalho, 32 colunas, cp860",
             documento_da_venda(config(PaginaDeCodigo::cp860, 32), sem_garantia, danfe_homologacao(), true)},
            {"politica de troca em branco: a frase padrao, 48 colunas, cp860",
             montar_politica_da_venda(config(PaginaDeCodigo::cp860, 48), sem_politica)},
            {"sem consumidor, 32 colunas, sem acento",
             montar_danfe_nfce(config(PaginaDeCodigo::sem_acento, 32, false), sem_consumidor, venda_no_crediario(),
                               false)},
        });
}

TEST(DanfeNfce, DocumentoDaVenda) {
    auto cfg = config(PaginaDeCodigo::cp860, 48);
    auto sem_extras = venda_a_vista();
    sem_extras.garantias.clear();
    // Without instalments or warranties the DANFE, unchanged, is followed by the policy slip alone
    // (with the store's policy or the standard sentence); without a DANFE, or cancelled, the receipt.
    for (const std::string politica : {"Trocas em até 30 dias.", ""}) {
        auto venda = sem_extras;
        venda.politica_troca = politica;
        // The drawer flag goes to the DANFE alone; montar_politica_da_venda takes no such flag, so
        // joining the parts cannot open the drawer twice.
        auto danfe_e_politica = montar_danfe_nfce(cfg, danfe_homologacao(), venda, true);
        auto politica_impressa = montar_politica_da_venda(cfg, venda);
        danfe_e_politica.insert(danfe_e_politica.end(), politica_impressa.begin(), politica_impressa.end());
        EXPECT_EQ(documento_da_venda(cfg, venda, danfe_homologacao(), true), danfe_e_politica) << politica;
    }
    auto com_garantia = venda_a_vista();
    auto esperado = montar_danfe_nfce(cfg, danfe_homologacao(), com_garantia, true);
    // The receipt is built with false although the whole job asks for the drawer: the DANFE before
    // it has already opened it.
    auto resto = montar_comprovante_de_venda(cfg, com_garantia, false);
    esperado.insert(esperado.end(), resto.begin(), resto.end());
    EXPECT_EQ(documento_da_venda(cfg, com_garantia, danfe_homologacao(), true), esperado);
    // Without a DANFE the receipt comes first, so it is the one that receives the drawer flag.
    EXPECT_EQ(documento_da_venda(cfg, sem_extras, std::nullopt, true), montar_comprovante_de_venda(cfg, sem_extras, true));
    auto cancelada = sem_extras;
    cancelada.cancelada = true;
    // Cancellation wins over the DANFE: the data is passed in, yet the result is the receipt
    // alone.
    EXPECT_EQ(documento_da_venda(cfg, cancelada, danfe_homologacao(), false),
              montar_comprovante_de_venda(cfg, cancelada, false));
}

TEST(DanfeNfce, DadosDoEmitente) {
    dominio::Emitente e;
    e.cnpj = "12345678000195";
    e.razao_social = "Ateliê Ltda";
    e.inscricao_estadual = "123";
    e.endereco = {.logradouro = "Rua das Flores", .numero = "120", .bairro = "Centro", .codigo_municipio = "3509502",
                  .municipio = "Campinas", .uf = "SP", .cep = "13000000"};
    DadosDanfe d;
    completar_com_emitente(d, e);
    EXPECT_EQ(d.cnpj_impresso, "12.345.678/0001-95");
    EXPECT_EQ(d.endereco_em_linha, "Rua das Flores, 120 - Centro - Campinas/SP");
    EXPECT_EQ(d.razao_social, "Ateliê Ltda");
    EXPECT_EQ(d.inscricao_estadual, "123");
    // A CNPJ without the full 14 digits is copied unformatted. Filling the same d again also shows
    // that the earlier value is replaced.
    e.cnpj = "123";
    completar_com_emitente(d, e);
    EXPECT_EQ(d.cnpj_impresso, "123");
}

TEST(DanfeNfce, LinhasCalculadas) {
    // The time is printed as written, and the offset is dropped without converting the hour.
    EXPECT_EQ(emissao_impressa("2025-03-07T14:05:09-03:00"), "07/03/2025 14:05:09");
    // With no time part, the space that separates date and time remains at the end.
    EXPECT_EQ(emissao_impressa("2025-03-07"), "07/03/2025 ");
    // The é takes two bytes, so a two-byte day would end in the middle of it; the day is left
    // empty instead of printing half a character.
    EXPECT_EQ(emissao_impressa("2025-03-0é"), "/03/2025 ");
    // An absent consumer and an empty one are different: the first is unidentified, the second
    // still gets the CPF label. The CNPJ label appears for text in the 12.345.678/0001-95 form.
    EXPECT_EQ(linha_do_consumidor(std::nullopt), "CONSUMIDOR NÃO IDENTIFICADO");
    EXPECT_EQ(linha_do_consumidor("123.456.789-09"), "CONSUMIDOR - CPF 123.456.789-09");
    EXPECT_EQ(linha_do_consumidor("12.345.678/0001-95"), "CONSUMIDOR - CNPJ 12.345.678/0001-95");
    EXPECT_EQ(linha_do_consumidor(""), "CONSUMIDOR - CPF ");
}

TEST(DanfeNfce, NumeroNegativoEQrGrandeDemais) {
    auto d = danfe_homologacao();
    d.numero = -5;
    // One byte more than the builder accepts for a QR code.
    d.qr_code = std::string(7090, 'q');
    auto b = montar_danfe_nfce(config(PaginaDeCodigo::sem_acento, 48), d, venda_a_vista(), false);
    std::string t(b.begin(), b.end());
    // A negative number prints as zero, padded to nine digits, while the series is padded to
    // three.
    EXPECT_NE(t.find("NFC-e no 000000000  Serie 001  07/03/2025 14:05:09"), std::string::npos);
    EXPECT_EQ(t.find("\x1D(k"), std::string::npos);
    // The caption must go along with the code, or the slip would tell the customer to use a QR
    // code that is not there.
    EXPECT_EQ(t.find("Consulte pelo QR Code"), std::string::npos);
}

}  // namespace
}  // namespace balcora::teste
