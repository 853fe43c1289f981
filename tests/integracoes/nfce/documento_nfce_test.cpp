/*
 * Checks that one sale entry becomes an access key, a QR code and an XML document that agree with
 * each other, and that a wrong entry is refused with an exact sentence. The entry tests start from
 * the valid sale built by entrada() and change one field at a time, so a refusal has a single
 * cause. The key and the QR code hash are compared with literals, so a new issuer, month, series,
 * number, seed or CSC in entrada() also needs new literals.
 */
#include "integracoes/nfce/documento_nfce.hpp"

#include <gtest/gtest.h>

namespace balcora::integracoes {
namespace {

using namespace dominio;

constexpr const char* csc = "ABCDEF0123456789ABCDEF0123456789";

EntradaNfce entrada() {
    EntradaNfce e;
    e.emitente.cnpj = "11.222.333/0001-81";
    e.emitente.inscricao_estadual = "110042490114";
    e.emitente.razao_social = "Arvoredo Variedades Ltda";
    e.emitente.nome_fantasia = "Arvoredo";
    e.emitente.endereco = {"Rua das Flores", "100", "Centro", "3550308", "São Paulo", "SP", "01001000"};
    e.emitente.crt = Crt::simples_nacional;
    e.emitente.csc_id = 1;
    e.emitente.ambiente = Ambiente::homologacao;
    e.serie = 1;
    e.numero = 42;
    e.aamm = "2603";
    e.semente = 123;
    e.csc = csc;
    e.url_qrcode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
    e.url_consulta = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    e.data_emissao = "2026-03-15T10:20:30-03:00";
    ItemNfce i;
    i.codigo = "7891234567895";
    i.descricao = "Meia Azul";
    i.ncm = "61159600";
    i.cfop = "5102";
    i.quantidade = 1;
    i.preco_unitario = 1990;
    i.valor = 1990;
    i.icms = IcmsCsosn{102};
    i.pis_cofins = PisCofinsOutras{};
    e.itens = {i};
    // In cents: 2000 paid less 10 of change is 1990, the same as the item and the sale total.
    e.pagamentos = {{FormaPagamento::dinheiro, 2000}};
    e.troco = 10;
    e.total_venda = 1990;
    e.informacoes = "Venda 7 - Caixa CAIXA-1 - Operador(a) Ana";
    return e;
}

TEST(HashQrcode, Sha1Conhecido) {
    EXPECT_EQ(hash_qrcode("abc", ""), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // The same hash as above shows that the two arguments are joined with nothing between them.
    EXPECT_EQ(hash_qrcode("ab", "c"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(ChaveEQrcode, DocumentoCompleto) {
    auto d = chave_e_qrcode_nfce(entrada());
    ASSERT_TRUE(d) << d.error();
    // Read in pieces: 35, 2603, the 14 CNPJ digits, 65, series 001, number 000000042, 1, seed
    // 00000123 and check digit 1, which makes 44.
    EXPECT_EQ(d->chave, "35260311222333000181650010000000421000001231");
    // sha1sum of "35260311222333000181650010000000421000001231|2|2|1" followed by the CSC.
    EXPECT_EQ(d->qr_code,
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35260311222333000181650010000000421000001231"
              "|2|2|1|FC9658DA705E8D87AB2469B315A8FD4BBB57AE7E");
    EXPECT_EQ(d->url_chave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    EXPECT_EQ(d->data_emissao, "2026-03-15T10:20:30-03:00");
    EXPECT_EQ(d->valor, 1990);
    EXPECT_FALSE(d->consumidor);
    EXPECT_NE(d->xml.find("<infNFe versao=\"4.00\" Id=\"NFe35260311222333000181650010000000421000001231\">"),
              std::string::npos);
    EXPECT_NE(d->xml.find("<qrCode><![CDATA[" + d->qr_code + "]]></qrCode>"), std::string::npos);
    // The CSC may only enter the hash: its plain text must not reach these outputs.
    for (const std::string& texto : {d->chave, d->xml, d->qr_code, d->url_chave}) {
        EXPECT_EQ(texto.find(csc), std::string::npos);
    }
}

TEST(ChaveEQrcode, OutroCscMudaSoOHash) {
    auto a = chave_e_qrcode_nfce(entrada());
    auto e = entrada();
    e.csc = "ZYXWVU9876543210ZYXWVU9876543210";
    auto b = chave_e_qrcode_nfce(e);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->qr_code.size(), b->qr_code.size());
    // A SHA-1 in hexadecimal takes 40 characters, so the cut falls right after the last bar and
    // leaves the hash alone.
    const std::size_t corte = a->qr_code.size() - 40;
    EXPECT_EQ(a->qr_code.substr(0, corte), b->qr_code.substr(0, corte));
    EXPECT_NE(a->qr_code.substr(corte), b->qr_code.substr(corte));
}

TEST(ChaveEQrcode, Recusas) {
    auto e = entrada();
    // One cent above the item value is already enough for a refusal.
    e.total_venda = 1991;
    EXPECT_EQ(chave_e_qrcode_nfce(e).error(), "NFC-e: total da nota diferente do total da venda.");
    e = entrada();
    e.pagamentos.clear();
    EXPECT_EQ(chave_e_qrcode_nfce(e).error(), "NFC-e: A NFC-e precisa de pelo menos um pagamento.");
    e = entrada();
    e.numero = 0;
    EXPECT_EQ(chave_e_qrcode_nfce(e).error(), "Série ou número fora do limite.");
    e = entrada();
    e.emitente.endereco.uf = "ZZ";
    EXPECT_EQ(chave_e_qrcode_nfce(e).error(), "UF inválida.");
}

}  // namespace
}  // namespace balcora::integracoes
