/*
 * Tests how montar_xml_nfce writes an NFC-e from a DadosNfce and when it refuses to. Small
 * builders supply a valid issuer, item and note; xml_de and erro_de then run the function for the
 * accepted and the refused side. The golden tests compare the whole document byte by byte with a
 * stored file, while the others look at fragments or at the exact error sentence. Money is in
 * cents and rates are in hundredths of a percent. Payments less change must equal the value of the
 * note, so a note meant to be built needs both sides kept in step.
 */
#include "integracoes/nfce/xml_nfce.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace balcora::integracoes {
namespace {

using namespace dominio;

// A key made for these documents (issuer 11.222.333/0001-81, SP, March 2026, series 1, number 42).
constexpr const char* chave = "35260311222333000181650010000000421000001231";

// The default is the homologation environment, which changes texts in the document: a test that
// needs the real name of the first item must ask for production. The ampersand in the company name
// is a character that XML has to escape.
Emitente emitente(Crt crt, Ambiente ambiente = Ambiente::homologacao) {
    Emitente e;
    e.cnpj = "11.222.333/0001-81";  // saved with punctuation: the document carries the 14 characters
    e.inscricao_estadual = "110042490114";
    e.razao_social = "Arvoredo Variedades & Cia Ltda";
    e.nome_fantasia = "Arvoredo";
    e.endereco = {.logradouro = "Rua das Flores",
                  .numero = "100",
                  .bairro = "Centro",
                  .codigo_municipio = "3550308",
                  .municipio = "São Paulo",
                  .uf = "SP",
                  .cep = "01001000"};
    e.crt = crt;
    e.csc_id = 1;
    e.ambiente = ambiente;
    return e;
}

// The quantity is in whole units here, so the value is a plain product: 2 at 4990 gives 9980. A
// discount set later does not change valor; the two stay separate fields.
ItemNfce item(std::string descricao, std::int64_t quantidade, Dinheiro preco, Icms icms, PisCofins pis_cofins,
              std::optional<IbsCbs> ibs_cbs = std::nullopt) {
    ItemNfce i;
    i.codigo = "7891234567895";
    i.gtin = "7891234567895";
    i.descricao = std::move(descricao);
    i.ncm = "61091000";
    i.cfop = "5102";
    i.quantidade = quantidade;
    i.preco_unitario = preco;
    i.valor = preco * quantidade;
    i.icms = icms;
    i.pis_cofins = pis_cofins;
    i.ibs_cbs = std::move(ibs_cbs);
    return i;
}

// The number, series and numeric code repeat what the fixed key says. A test that moves
// data_emissao to 2027 leaves the key with its 2603, and the builder still accepts the note. The
// QR code comes ready made in the input, so no CSC is needed here.
DadosNfce nota(Emitente e, std::vector<ItemNfce> itens, std::vector<Pagamento> pagamentos, Dinheiro troco = 0) {
    DadosNfce d;
    d.emitente = std::move(e);
    d.chave = chave;
    d.data_emissao = "2026-03-15T10:20:30-03:00";
    d.numero = 42;
    d.serie = 1;
    d.codigo_numerico = 123;
    d.itens = std::move(itens);
    d.pagamentos = std::move(pagamentos);
    d.troco = troco;
    d.informacoes = "Venda 12 - Caixa CAIXA-1 - Operador(a) Ana";
    d.qr_code = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + std::string(chave) +
                "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567";
    d.url_chave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    return d;
}

// Uses EXPECT because ASSERT can only be used in functions that return void. After a refusal the
// test goes on with an empty string, and the message shows the reason.
std::string xml_de(const DadosNfce& d) {
    auto r = montar_xml_nfce(d);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? r->xml : std::string();
}

// A note that is built when it should be refused gives "montado", so the failed comparison says
// what happened.
std::string erro_de(const DadosNfce& d) {
    auto r = montar_xml_nfce(d);
    return r ? std::string("montado") : r.error();
}

// Text of the first element with that name, anywhere.
std::string elemento(const std::string& xml, const char* nome) {
    // Only an opening tag without attributes matches, so <det nItem="1"> is not found by "det".
    // The result is raw: child tags and entities stay as written. An empty element gives "", which
    // differs from "(ausente)".
    const std::string abre = std::string("<") + nome + ">";
    const auto i = xml.find(abre);
    if (i == std::string::npos) return "(ausente)";
    const auto j = xml.find(std::string("</") + nome + ">", i);
    return xml.substr(i + abre.size(), j - i - abre.size());
}

// A failed ASSERT leaves only this helper; the calling test continues with its own checks.
void bem_formado(const std::string& xml) {
    pugi::xml_document doc;
    const auto r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    ASSERT_TRUE(r) << r.description() << " em " << r.offset;
    EXPECT_STREQ(doc.document_element().name(), "NFe");
    EXPECT_STREQ(doc.document_element().attribute("xmlns").value(), "http://www.portalfiscal.inf.br/nfe");
    EXPECT_TRUE(doc.child("NFe").child("infNFe").child("ide"));
    EXPECT_TRUE(doc.child("NFe").child("infNFeSupl").child("qrCode"));
}

// Compares with the stored document; BALCORA_GRAVAR_GOLDEN=1 rewrites it (then read it by eye).
void conferir_golden(const std::string& nome, const std::string& xml) {
    bem_formado(xml);
    const std::string caminho = std::string(BALCORA_TESTES) + "/integracoes/nfce/golden/" + nome;
    // Any value turns the rewriting on, even 0, because only the presence of the variable is
    // tested.
    if (std::getenv("BALCORA_GRAVAR_GOLDEN")) {
        std::ofstream(caminho, std::ios::binary) << xml;
    }
    // The temporary stream above is closed at the end of its statement, so this read sees the full
    // new file. Binary mode on both sides keeps line endings from being converted.
    std::ifstream arquivo(caminho, std::ios::binary);
    ASSERT_TRUE(arquivo) << caminho;
    std::stringstream esperado;
    esperado << arquivo.rdbuf();
    EXPECT_EQ(xml, esperado.str()) << nome;
}

TEST(XmlNfceGolden, SimplesComCsosnSemConsumidor) {
    // The second item covers the optional fields: no GTIN, a CEST, a discount and a name with
    // angle brackets. The sums close as 9980 + (600 - 100) = 10480, the same as 11000 paid less
    // 520 of change.
    ItemNfce refri = item("Refrigerante <lata> 350ml", 1, 600, IcmsCsosn{500}, PisCofinsOutras{});
    refri.codigo = "2000000000015";
    refri.gtin = std::nullopt;
    refri.ncm = "22021000";
    refri.cest = "0300700";
    refri.cfop = "5405";
    refri.desconto = 100;
    auto d = nota(emitente(Crt::simples_nacional),
                  {item("Camiseta Básica M", 2, 4990, IcmsCsosn{102}, PisCofinsOutras{}), refri},
                  {{FormaPagamento::dinheiro, 11000}}, 520);
    conferir_golden("simples_csosn.xml", xml_de(d));
}

TEST(XmlNfceGolden, NormalCst00ComFcpTributadoIntegralComCpf) {
    // A single item of 100.00 makes the amounts easy to check by eye in the stored file: 1800 is
    // 18 % of ICMS, or 18.00, and 200 is 2 % of FCP, or 2.00.
    auto d = nota(emitente(Crt::normal),
                  {item("Jaqueta Jeans G", 1, 10000, IcmsCst00{1800, 200}, PisCofinsTributado{165, 760},
                        IbsCbsIntegral{"000001"})},
                  {{FormaPagamento::credito, 10000}});
    d.consumidor = Documento{TipoDocumento::cpf, "52998224725"};
    conferir_golden("normal_cst00_cpf.xml", xml_de(d));
}

TEST(XmlNfceGolden, NormalIsentoESubstituicaoComCnpj) {
    // Value and discount are for the whole line: 3 x 2500 - 500 = 7000. With the 4500 of the other
    // item the note is worth 11500, paid as 5000 + 6500.
    ItemNfce isento = item("Livro Infantil", 3, 2500, IcmsCstIsento{40}, PisCofinsSemValor{6},
                           IbsCbsReduzida{"200003", 6000});
    isento.c_benef = "SP000001";
    isento.desconto = 500;
    ItemNfce st = item("Protetor Solar", 1, 4500, IcmsCst60{}, PisCofinsOutras{}, IbsCbsSemIncidencia{"410001"});
    st.cfop = "5405";
    st.origem = 2;
    auto d = nota(emitente(Crt::normal), {isento, st},
                  {{FormaPagamento::pix, 5000}, {FormaPagamento::debito, 6500}});
    d.consumidor = Documento{TipoDocumento::cnpj, "11444777000161"};
    conferir_golden("normal_isento_cnpj.xml", xml_de(d));
}

TEST(XmlNfceGolden, SemIbsCbsNaoLeOAno) {
    // Dated 2027, whose rates the system does not know: built anyway, as no item has IBS/CBS.
    auto d = nota(emitente(Crt::normal), {item("Boné", 1, 3990, IcmsCst00{1200, 0}, PisCofinsTributado{65, 300})},
                  {{FormaPagamento::vale_troca, 1000}, {FormaPagamento::cashback, 990},
                   {FormaPagamento::crediario, 2000}});
    d.data_emissao = "2027-01-02T09:00:00-03:00";
    conferir_golden("normal_sem_ibs_cbs.xml", xml_de(d));
}

TEST(XmlNfce, ContagemDeItensEPagamentos) {
    const ItemNfce um = item("Meia", 1, 100, IcmsCsosn{102}, PisCofinsOutras{});
    auto d = nota(emitente(Crt::simples_nacional), {}, {{FormaPagamento::dinheiro, 100}});
    // The payment of 100 does not match an empty note either, but the item count is checked first
    // and names the error. The same holds for 991 items below.
    EXPECT_EQ(erro_de(d), "A NFC-e precisa ter de 1 a 990 itens.");
    d.itens.assign(991, um);
    EXPECT_EQ(erro_de(d), "A NFC-e precisa ter de 1 a 990 itens.");
    // The highest count accepted. At 100 each the items add up to 99000, so the payment has to
    // grow with them.
    d.itens.assign(990, um);
    d.pagamentos = {{FormaPagamento::dinheiro, 99000}};
    auto cheia = montar_xml_nfce(d);
    ASSERT_TRUE(cheia) << cheia.error();
    EXPECT_NE(cheia->xml.find("<det nItem=\"990\">"), std::string::npos);
    d.pagamentos.clear();
    EXPECT_EQ(erro_de(d), "A NFC-e precisa de pelo menos um pagamento.");
    d.pagamentos = {{FormaPagamento::dinheiro, 99000}};
    // The state code is compared with its case: "sp" is not "SP".
    d.emitente.endereco.uf = "sp";
    EXPECT_EQ(erro_de(d), "UF inválida");
}

TEST(XmlNfce, RecusasDoItem) {
    struct Caso {
        std::function<void(ItemNfce&)> mudar;
        const char* frase;
    };
    // Each entry makes one change and gives the full sentence expected. Some are near misses:
    // "6109.100" has eight characters but only seven digits, "51O2" has a letter O in place of the
    // zero, and a discount equal to the value is refused because it would leave nothing to charge.
    // In the FCP and COFINS entries the tax calculated before is kept tiny or zero, so that it
    // does not overflow first.
    const std::vector<Caso> casos = {
        {[](ItemNfce& i) { i.ncm = "6109100"; }, "Meia: NCM com 8 dígitos é obrigatório na NFC-e."},
        {[](ItemNfce& i) { i.ncm = "6109.100"; }, "Meia: NCM com 8 dígitos é obrigatório na NFC-e."},
        {[](ItemNfce& i) { i.cfop = "51O2"; }, "Meia: CFOP inválido."},
        {[](ItemNfce& i) { i.origem = 9; }, "Meia: origem inválida."},
        {[](ItemNfce& i) { i.quantidade = 0; }, "Meia: quantidade, valor ou desconto inválido."},
        {[](ItemNfce& i) { i.valor = 0; }, "Meia: quantidade, valor ou desconto inválido."},
        {[](ItemNfce& i) { i.desconto = -1; }, "Meia: quantidade, valor ou desconto inválido."},
        {[](ItemNfce& i) { i.desconto = i.valor; }, "Meia: quantidade, valor ou desconto inválido."},
        // Rates beyond 100 % on the largest value overflow; the rules on saving never let them in.
        {[](ItemNfce& i) { i.icms = IcmsCst00{20000, 0}; i.valor = INT64_MAX; }, "ICMS fora do limite"},
        {[](ItemNfce& i) { i.icms = IcmsCst00{1, 20000}; i.valor = INT64_MAX; }, "FCP fora do limite"},
        {[](ItemNfce& i) { i.pis_cofins = PisCofinsTributado{20000, 0}; i.valor = INT64_MAX; }, "PIS fora do limite"},
        {[](ItemNfce& i) { i.pis_cofins = PisCofinsTributado{0, 20000}; i.valor = INT64_MAX; },
         "COFINS fora do limite"},
        {[](ItemNfce& i) { i.icms = IcmsCst00{4000, 400}; i.pis_cofins = PisCofinsTributado{4000, 4000};
                           // On 1000 cents, ICMS, PIS and COFINS at 40 % take 400 each. That is
                           // already 1200, so the base left for IBS/CBS falls below zero.
                           i.ibs_cbs = IbsCbsIntegral{"000001"}; },
         "base do IBS/CBS negativa"},
    };
    for (std::size_t n = 0; n < casos.size(); ++n) {
        // A fresh item per round keeps one change from leaking into the next. Where valor changes,
        // the payment of 1000 no longer matches, yet the item error is expected: items are checked
        // and taxed before the payments are compared.
        ItemNfce i = item("Meia", 1, 1000, IcmsCsosn{102}, PisCofinsOutras{});
        casos[n].mudar(i);
        auto d = nota(emitente(Crt::normal), {i}, {{FormaPagamento::dinheiro, 1000}});
        EXPECT_EQ(erro_de(d), casos[n].frase) << n;
    }
}

TEST(XmlNfce, AnoDoIbsCbs) {
    auto d = nota(emitente(Crt::normal),
                  {item("Meia", 1, 10000, IcmsCstIsento{41}, PisCofinsOutras{}, IbsCbsIntegral{"000001"})},
                  {{FormaPagamento::dinheiro, 10000}});
    const std::string xml = xml_de(d);
    // No ICMS, PIS or COFINS amount is taken off, so the base is the full 100.00. At 0.1 % the IBS
    // is 0.10, and at 0.9 % the CBS is 0.90; neither is added to vItem.
    EXPECT_EQ(elemento(xml, "gIBSCBS"),
              "<vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun>"
              "<pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS><gCBS><pCBS>0.9000</pCBS>"
              "<vCBS>0.90</vCBS></gCBS>");
    EXPECT_EQ(elemento(xml, "vItem"), "100.00");
    // The year comes from the emission date, and the first second of 2027 is already refused for
    // an item with IBS/CBS.
    d.data_emissao = "2027-01-01T00:00:00-03:00";
    EXPECT_EQ(erro_de(d), "Alíquotas de IBS/CBS de 2027 ainda não estão no sistema: atualize o Balcora.");
}

TEST(XmlNfce, ReducaoDoIbsCbs) {
    auto d = nota(emitente(Crt::normal),
                  {item("Meia", 1, 10000, IcmsCstIsento{41}, PisCofinsOutras{}, IbsCbsReduzida{"200003", 6000})},
                  {{FormaPagamento::dinheiro, 10000}});
    const std::string xml = xml_de(d);
    EXPECT_NE(xml.find("<pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet>"
                       "</gRed><vIBSUF>0.04</vIBSUF>"),
              std::string::npos);
    EXPECT_NE(xml.find("<pCBS>0.9000</pCBS><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed>"
                       "<vCBS>0.36</vCBS>"),
              std::string::npos);
}

TEST(XmlNfce, ValoresArredondadosMeioParaCima) {
    auto d = nota(emitente(Crt::normal),
                  {item("Meia", 1, 1000, IcmsCst00{1800, 0}, PisCofinsTributado{165, 760})},
                  {{FormaPagamento::dinheiro, 1000}});
    const std::string xml = xml_de(d);
    // 1000 x 1.65 % is exactly half a cent above 16, the case where rounding down or to even would
    // give 0.16.
    EXPECT_EQ(elemento(xml, "vPIS"), "0.17");  // 16,5 centavos
    EXPECT_EQ(elemento(xml, "vCOFINS"), "0.76");
    EXPECT_EQ(elemento(xml, "vICMS"), "1.80");
    EXPECT_EQ(elemento(xml, "pICMS"), "18.0000");
    // A zero FCP rate leaves its tags out instead of writing zeros.
    EXPECT_EQ(xml.find("<pFCP>"), std::string::npos);
    // The search includes <indTot>, which follows in the item, because the totals do carry a zero
    // <vDesc>, as checked next.
    EXPECT_EQ(xml.find("<vDesc>0.00</vDesc><indTot>"), std::string::npos);  // no discount: no vDesc in the item
    EXPECT_EQ(elemento(xml, "ICMSTot").find("<vDesc>0.00</vDesc>") != std::string::npos, true);
    EXPECT_EQ(xml.find("<vItem>"), std::string::npos);
    EXPECT_EQ(xml.find("IBSCBSTot"), std::string::npos);
}

TEST(XmlNfce, PagamentosMenosTroco) {
    // Paid 6000 + 5000 for a note of 10000, so 1000 is the only change that closes; 500 would
    // leave 10500.
    const auto com_troco = [](Dinheiro troco) {
        return nota(emitente(Crt::simples_nacional), {item("Meia", 1, 10000, IcmsCsosn{102}, PisCofinsOutras{})},
                    {{FormaPagamento::dinheiro, 6000}, {FormaPagamento::credito, 5000}}, troco);
    };
    const std::string xml = xml_de(com_troco(1000));
    EXPECT_NE(xml.find("<detPag><tPag>01</tPag><vPag>60.00</vPag></detPag><detPag><tPag>03</tPag><vPag>50.00</vPag>"
                       "<card><tpIntegra>2</tpIntegra></card></detPag><vTroco>10.00</vTroco></pag>"),
              std::string::npos);
    EXPECT_EQ(erro_de(com_troco(500)), "Pagamentos menos troco não fecham com o valor da nota.");
    auto zero = com_troco(1000);
    // Adding zero keeps the sum right, so only the rule on each payment's amount can refuse this
    // note.
    zero.pagamentos.push_back({FormaPagamento::pix, 0});
    EXPECT_EQ(erro_de(zero), "pagamento com valor inválido");
}

TEST(XmlNfce, ConsumidorEAmbiente) {
    const auto com = [](Ambiente a, std::optional<Documento> doc) {
        auto d = nota(emitente(Crt::simples_nacional, a),
                      {item("Meia", 1, 100, IcmsCsosn{102}, PisCofinsOutras{}),
                       item("Bermuda", 1, 100, IcmsCsosn{102}, PisCofinsOutras{})},
                      {{FormaPagamento::dinheiro, 200}});
        d.consumidor = std::move(doc);
        return xml_de(d);
    };
    const Documento cpf{TipoDocumento::cpf, "52998224725"};
    // An unidentified consumer gives no <dest> in either environment; the homologation name does
    // not create one.
    EXPECT_EQ(com(Ambiente::producao, std::nullopt).find("<dest>"), std::string::npos);
    EXPECT_EQ(com(Ambiente::homologacao, std::nullopt).find("<dest>"), std::string::npos);
    const std::string producao = com(Ambiente::producao, cpf);
    EXPECT_EQ(elemento(producao, "dest"), "<CPF>52998224725</CPF><indIEDest>9</indIEDest>");
    EXPECT_EQ(elemento(producao, "tpAmb"), "1");
    EXPECT_EQ(elemento(producao, "xProd"), "Meia");
    const std::string homologacao = com(Ambiente::homologacao, Documento{TipoDocumento::cnpj, "11444777000161"});
    EXPECT_EQ(elemento(homologacao, "dest"),
              "<CNPJ>11444777000161</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
              "<indIEDest>9</indIEDest>");
    // Only the first item carries the homologation text.
    EXPECT_NE(homologacao.find("<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"),
              std::string::npos);
    EXPECT_NE(homologacao.find("<xProd>Bermuda</xProd>"), std::string::npos);
}

TEST(XmlNfce, TextosEscapadosECortados) {
    // The leading spaces and the tab are gone before the special characters are escaped.
    EXPECT_EQ(texto_xml("  Meia & <Cia> \"azul\" d'água\t", 60), "Meia &amp; &lt;Cia&gt; &quot;azul&quot; d&#39;água");
    EXPECT_EQ(texto_xml(std::string(130, 'a'), 120), std::string(120, 'a'));
    // The limit counts characters before escaping: 119 letters and the ampersand make 120, the "b"
    // is cut, and the result is longer than 120 without splitting &amp;.
    EXPECT_EQ(texto_xml(std::string(119, 'a') + "&b", 120), std::string(119, 'a') + "&amp;");
    // U+0085 is a control character that takes two bytes in UTF-8; both must go, or the text would
    // stop being valid UTF-8.
    EXPECT_EQ(texto_xml("ç\x01x\x7f\xc2\x85y", 60), "çxy");
    EXPECT_EQ(texto_xml(" \t ", 60), "");

    ItemNfce i = item("Camisa " + std::string(130, 'x'), 1, 100, IcmsCsosn{102}, PisCofinsOutras{});
    i.codigo = "A<B";
    // Production, because in homologation a fixed text would replace the name of this first item.
    auto d = nota(emitente(Crt::simples_nacional, Ambiente::producao), {i}, {{FormaPagamento::dinheiro, 100}});
    // Taking "]]>" out of "]]]]>>" once leaves a new "]]>", which would close the CDATA early. The
    // removal has to repeat until none is left, giving "1|2".
    d.qr_code = "https://q?p=1]]]]>>|2";
    d.emitente.endereco.cep = "0100<000";  // a stored value that never passed the issuer's rules
    d.responsavel_tecnico = ResponsavelTecnico{"11222333000181", " Suporte <TI> ", "ti@loja.com", "1133334444"};
    const std::string xml = xml_de(d);
    bem_formado(xml);
    // "Camisa " takes 7 of the 120 characters, which leaves 113 for the x's.
    EXPECT_EQ(elemento(xml, "xProd"), "Camisa " + std::string(113, 'x'));
    EXPECT_EQ(elemento(xml, "cProd"), "A&lt;B");
    EXPECT_EQ(elemento(xml, "CEP"), "0100&lt;000");
    EXPECT_NE(xml.find("</infAdic><infRespTec><CNPJ>11222333000181</CNPJ><xContato>Suporte &lt;TI&gt;</xContato>"
                       "<email>ti@loja.com</email><fone>1133334444</fone></infRespTec></infNFe>"),
              std::string::npos);
    EXPECT_NE(xml.find("<qrCode><![CDATA[https://q?p=1|2]]></qrCode>"), std::string::npos);
}

}  // namespace
}  // namespace balcora::integracoes
