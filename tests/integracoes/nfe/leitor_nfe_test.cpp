/*
 * Tests ler_nfe, which turns the XML of a supplier's invoice into a note with items and
 * instalments, or into one error sentence. NotaGerada writes a consistent, authorised note; tests
 * either set its fields before the XML is generated or swap text in the finished XML, which leaves
 * the key as it was. Later tests push the limits on items, instalments, file size and node count,
 * and the last one covers the text cleaning. Money is read into cents and quantities into
 * ten-thousandths.
 */
#include "integracoes/nfe/leitor_nfe.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "apoio/gerador_nfe.hpp"
#include "dominio/texto.hpp"
#include "integracoes/limpar_texto.hpp"

namespace balcora::integracoes {
namespace {

using teste::DuplicataGerada;
using teste::ItemGerado;
using teste::NotaGerada;

// Replaces the first occurrence only. A missing text is recorded as a failure, since the case
// would otherwise run on an unspoiled note and test nothing; the text then comes back unchanged.
std::string trocar(std::string texto, const std::string& de, const std::string& para) {
    const auto p = texto.find(de);
    if (p == std::string::npos)
        ADD_FAILURE() << "não achei " << de;
    else
        texto.replace(p, de.size(), para);
    return texto;
}

// An accepted note gives "(aceita)", so the tables can compare both outcomes as plain text.
std::string erro_de(const std::string& xml) {
    auto r = ler_nfe(xml);
    return r ? std::string("(aceita)") : dominio::mensagem(r.error());
}

TEST(LeitorNfe, LeANotaDistribuida) {
    NotaGerada g;
    g.itens[0].ean = "7891234567895";
    g.itens[0].qTrib = "24.0000";
    g.itens[0].vDesc = "1.50";
    g.itens[0].vFrete = "2.25";
    g.itens[0].vIPI = "3.10";
    ItemGerado segundo;
    segundo.numero = 2;
    segundo.codigo = "CAL-9";
    // The generator writes field texts as they are, so markup characters must be escaped here; the
    // reader returns "Calça & Cia".
    segundo.descricao = "Calça &amp; Cia";
    segundo.qCom = "2.5";
    // A number may end in its decimal point: "12." is read as 1200 cents. Below, "40" without
    // decimals is 4000.
    segundo.vProd = "12.";
    g.itens.push_back(segundo);
    g.duplicatas = {{"001", "2026-12-20", "60.00"}, {"", "2027-01-20", "40"}};

    auto nota = ler_nfe(g.xml());
    ASSERT_TRUE(nota) << dominio::mensagem(nota.error());
    EXPECT_EQ(nota->chave, g.chave());
    EXPECT_EQ(nota->numero, 1234u);
    EXPECT_EQ(nota->serie, 1u);
    EXPECT_EQ(nota->emissao, "2026-11-20");
    EXPECT_EQ(nota->emitente_cnpj, g.cnpj);
    EXPECT_EQ(nota->emitente_nome, "Malharia Boa Vista Ltda");
    EXPECT_EQ(nota->destinatario, g.destinatario);
    EXPECT_EQ(nota->protocolo, "135260000012345");
    // The items are worth 50.00 and 12.00, so this total does not follow from them: it is read
    // from the note, and the reader does not demand that they add up.
    EXPECT_EQ(nota->valor_total, 10000);
    ASSERT_EQ(nota->itens.size(), 2u);
    const ItemNfe& a = nota->itens[0];
    EXPECT_EQ(a.numero, 1u);
    EXPECT_EQ(a.codigo, "CAM-01");
    EXPECT_EQ(a.descricao, "Camiseta básica");
    EXPECT_EQ(a.ncm, "61091000");
    EXPECT_EQ(a.cfop, "5102");
    EXPECT_EQ(a.unidade, "UN");
    EXPECT_EQ(a.ean, "7891234567895");
    EXPECT_EQ(a.ean_tributavel, std::nullopt);  // "SEM GTIN"
    // Four decimal places are kept, so 20000 means 2 units and the 24.0000 of qTrib becomes
    // 240000.
    EXPECT_EQ(a.quantidade, 20000);
    EXPECT_EQ(a.quantidade_tributavel, 240000);
    EXPECT_EQ(a.valor_produtos, 5000);
    EXPECT_EQ(a.desconto, 150);
    // The freight of 2.25 arrives here; CamposDoItem shows that insurance and other costs are
    // added to the same field.
    EXPECT_EQ(a.despesas, 225);
    EXPECT_EQ(a.ipi, 310);
    EXPECT_EQ(a.icms_st, 0);
    const ItemNfe& b = nota->itens[1];
    EXPECT_EQ(b.descricao, "Calça & Cia");
    EXPECT_EQ(b.quantidade, 25000);
    EXPECT_EQ(b.quantidade_tributavel, 25000);  // no qTrib: qCom
    EXPECT_EQ(b.valor_produtos, 1200);
    ASSERT_EQ(nota->duplicatas.size(), 2u);
    EXPECT_EQ(nota->duplicatas[0], (DuplicataNfe{"001", "2026-12-20", 6000}));
    EXPECT_EQ(nota->duplicatas[1], (DuplicataNfe{"", "2027-01-20", 4000}));
}

TEST(LeitorNfe, FormasDoDocumentoAceitas) {
    NotaGerada g;
    const std::string chave = g.chave();
    const std::string distribuida = g.xml();
    // A bare NFe with the protocol elsewhere in the file.
    g.protocolo = false;
    std::string solta = trocar(g.xml(), "</nfeProc>",
                               "<outro><infProt><chNFe>" + chave +
                                   "</chNFe><nProt>1</nProt><cStat>150</cStat></infProt></outro></nfeProc>");
    // Every element under a prefix bound to the NF-e namespace.
    std::string prefixada = std::regex_replace(distribuida, std::regex("<(/?)([A-Za-z])"), "<$1n:$2");
    // trocar changes only the first match, the declaration on the root. With no default namespace
    // left there, the elements can belong to NF-e only through the prefix.
    prefixada = trocar(prefixada, "xmlns=", "xmlns:n=");
    prefixada = trocar(prefixada, "<n:Signature xmlns=", "<n:Signature xmlns:d=");
    // The key without "NFe", CDATA text, comments and a character reference.
    std::string variada = trocar(distribuida, "Id=\"NFe", "Id=\"");
    variada = trocar(variada, "<xNome>Malharia Boa Vista Ltda</xNome>",
                     "<xNome><![CDATA[Malharia Boa Vista Ltda]]></xNome><!-- emitente -->");
    // The reference &#53; is the digit 5, so the model still reads 55 once the space at the end is
    // trimmed.
    variada = trocar(variada, "<mod>55</mod>", "<mod>5&#53; </mod>");

    for (const std::string& xml : {distribuida, solta, prefixada, variada}) {
        auto nota = ler_nfe(xml);
        ASSERT_TRUE(nota) << dominio::mensagem(nota.error()) << "\n" << xml;
        EXPECT_EQ(nota->chave, chave);
        EXPECT_EQ(nota->emitente_nome, "Malharia Boa Vista Ltda");
        EXPECT_EQ(nota->itens.size(), 1u);
    }
}

TEST(LeitorNfe, CamposDoItem) {
    NotaGerada g;
    // Control characters are dropped and not turned into spaces: the tab joins "Blusa" and "de",
    // and the line break written as a reference disappears after the space. The code keeps its
    // tab, as it must stay the way the supplier wrote it.
    g.itens[0].descricao = "Blusa\tde &#10;linho";
    g.itens[0].codigo = "AB\tC";
    // Too short for a GTIN, so the field is read as absent and the note is still accepted.
    g.itens[0].ean = "123";
    g.itens[0].ean_tributavel = "07891234567895";
    g.itens[0].extra_prod = "<vSeg>1.00</vSeg><vOutro>0.50</vOutro>";
    g.itens[0].ncm = "610910001";
    g.itens[0].unidade = "PECINHA";
    std::string xml = trocar(g.xml(), "</ICMS>", "<ICMSST><vICMSST>0.40</vICMSST></ICMSST></ICMS>");
    // Two vIPI at different depths add up; one without text is skipped.
    xml = trocar(
        xml, "</imposto>",
        "<IPI><IPITrib><vIPI>1.00</vIPI><x><vIPI>0.25</vIPI></x><vIPI></vIPI></IPITrib></IPI></imposto>");
    auto nota = ler_nfe(xml);
    ASSERT_TRUE(nota) << dominio::mensagem(nota.error());
    const ItemNfe& i = nota->itens[0];
    EXPECT_EQ(i.descricao, "Blusade linho");
    EXPECT_EQ(i.codigo, "AB\tC");
    EXPECT_EQ(i.ean, std::nullopt);
    EXPECT_EQ(i.ean_tributavel, "07891234567895");
    // Insurance of 1.00 plus other costs of 0.50.
    EXPECT_EQ(i.despesas, 150);
    EXPECT_EQ(i.ipi, 125);
    EXPECT_EQ(i.icms_st, 40);
    // Nine digits came in and eight are kept; the unit below is cut to six characters in the same
    // way. Neither is an error.
    EXPECT_EQ(i.ncm, "61091000");
    EXPECT_EQ(i.unidade, "PECINH");
    EXPECT_TRUE(nota->duplicatas.empty());
}

TEST(LeitorNfe, SoDataDeEmissaoSimples) {
    NotaGerada g;
    // An empty <dhEmi/> counts as missing, so the date is taken from <dEmi>.
    std::string xml =
        trocar(g.xml(), "<dhEmi>2026-11-20T10:15:00-03:00</dhEmi>", "<dhEmi/><dEmi>2026-11-20</dEmi>");
    auto nota = ler_nfe(xml);
    ASSERT_TRUE(nota) << dominio::mensagem(nota.error());
    EXPECT_EQ(nota->emissao, "2026-11-20");
}

// Each case spoils one thing of a consistent note.
struct Recusa {
    const char* caso;
    // A function, so that each XML is built only when its case runs and a failure inside trocar is
    // recorded by the running test.
    std::function<std::string()> xml;
    std::string frase;
};

// The change comes before the XML is generated, so the key is calculated from the new values and
// stays right. With numero = 777 the note is accepted.
std::string nota_com(const std::function<void(NotaGerada&)>& mudar) {
    NotaGerada g;
    mudar(g);
    return g.xml();
}

// The change comes after generation and the key keeps the old values. Swapping <nNF> from 1234 to
// 1235 here therefore gives the error about a key that does not match.
std::string nota_trocando(const std::string& de, const std::string& para) {
    return trocar(NotaGerada{}.xml(), de, para);
}

// One sentence for whatever the parser refuses, from cut files to too many nodes. It does not tell
// the causes apart, so each case must be spoiled in one way only.
const std::string XML_INVALIDO = "XML da nota inválido: o arquivo não é um XML válido de NF-e";

TEST(LeitorNfe, Recusas) {
    const std::string chave = NotaGerada{}.chave();
    std::string outra_chave = chave;
    // The digit always changes: 9 becomes 8 and the others become 9. The check digit then fails in
    // the Id, and in the protocol the same text works as the key of another note.
    outra_chave[33] = outra_chave[33] == '9' ? '8' : '9';
    // The cases with & capture the two keys by reference and run inside this test, while both
    // still exist. In the NUL case the length 9 is required, as a string made from the literal
    // alone would end at "Mal".
    const std::vector<Recusa> casos = {
        {"não é XML", [] { return std::string("Nota fiscal em texto, não XML"); }, XML_INVALIDO},
        {"XML cortado", [] { return NotaGerada{}.xml().substr(0, 900); }, XML_INVALIDO},
        {"NUL no meio", [] { return nota_trocando("Malharia", std::string("Mal\0haria", 9)); }, XML_INVALIDO},
        {"DOCTYPE com entidades",
         [] {
             // Expanded, the name would begin with "hahaha"; the reader refuses the document
             // instead of expanding it.
             return "<!DOCTYPE nfeProc [<!ENTITY a \"ha\"><!ENTITY b \"&a;&a;&a;\">]>" +
                    nota_trocando("<xNome>Malharia", "<xNome>&b;Malharia");
         },
         XML_INVALIDO},
        {"DOCTYPE sem entidades", [] { return "<!DOCTYPE nfeProc>" + NotaGerada{}.xml().substr(38); },
         XML_INVALIDO},
        {"entidade não definida", [] { return nota_trocando("Malharia", "&nbsp;Malharia"); }, XML_INVALIDO},
        {"referência a caractere proibido", [] { return nota_trocando("Malharia", "&#1;Malharia"); },
         XML_INVALIDO},
        {"& solto", [] { return nota_trocando("Malharia", "M & M"); }, XML_INVALIDO},
        {"atributo repetido",
         [] { return nota_trocando("<det nItem=\"1\"", "<det nItem=\"1\" nItem=\"2\""); }, XML_INVALIDO},
        {"duas raízes", [] { return NotaGerada{}.xml() + "<outra/>"; }, XML_INVALIDO},
        {"raiz errada", [] { return std::string("<html><body><p>nota</p></body></html>"); },
         "XML da nota inválido: não é um XML de NF-e (sem <infNFe>)"},
        {"sem namespace", [] { return nota_com([](NotaGerada& g) { g.xmlns = ""; }); },
         "XML da nota inválido: XML fora do padrão da NF-e (namespace)"},
        {"outro namespace",
         [] { return nota_com([](NotaGerada& g) { g.xmlns = "http://www.portalfiscal.inf.br/cte"; }); },
         "XML da nota inválido: XML fora do padrão da NF-e (namespace)"},
        {"namespace certo só no segundo infNFe",
         [] {
             // The empty <infNFe> comes before the real one, so the first element of that name
             // decides and the reader does not search on for one in the right namespace.
             return nota_trocando(
                 "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">",
                 "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infNFe "
                 "xmlns=\"urn:outro\"/>");
         },
         "XML da nota inválido: XML fora do padrão da NF-e (namespace)"},
        {"dígito da chave", [&] { return nota_trocando("Id=\"NFe" + chave, "Id=\"NFe" + outra_chave); },
         "Chave de acesso inválida: dígito verificador não confere"},
        {"chave curta", [&] { return nota_trocando("Id=\"NFe" + chave, "Id=\"NFe" + chave.substr(1)); },
         "Chave de acesso inválida: precisa ter 44 posições"},
        {"sem ide",
         [] {
             auto x = NotaGerada{}.xml();
             // The dot does not match line breaks in this regex, so the removal depends on the
             // generator writing the element on a single line.
             return std::regex_replace(x, std::regex("<ide>.*</ide>"), "");
         },
         "XML da nota inválido: sem <ide>"},
        {"NFC-e", [] { return nota_trocando("<mod>55</mod>", "<mod>65</mod>"); },
         "Este XML é de uma NFC-e (cupom de consumidor), não de uma nota de compra."},
        {"outro modelo", [] { return nota_trocando("<mod>55</mod>", "<mod>1</mod>"); },
         "Modelo de nota 1 não aceito na entrada."},
        {"sem modelo", [] { return nota_trocando("<mod>55</mod>", "<mod> </mod>"); },
         "XML da nota inválido: campo <mod> não encontrado"},
        {"entrada", [] { return nota_com([](NotaGerada& g) { g.tpNF = "0"; }); },
         "A nota não é de saída do fornecedor (tpNF diferente de 1). Confira se é a nota de compra."},
        {"número", [] { return nota_trocando("<nNF>1234</nNF>", "<nNF>12a</nNF>"); },
         "XML da nota inválido: número da nota inválido"},
        {"série", [] { return nota_trocando("<serie>1</serie>", "<serie>-1</serie>"); },
         "XML da nota inválido: série inválida"},
        {"sem data", [] { return nota_trocando("<dhEmi>2026-11-20T10:15:00-03:00</dhEmi>", ""); },
         "XML da nota inválido: sem data de emissão"},
        {"data no formato brasileiro",
         [] { return nota_trocando("2026-11-20T10:15:00-03:00", "20/11/2026"); },
         "XML da nota inválido: data de emissão inválida"},
        {"sem emitente",
         [] { return std::regex_replace(NotaGerada{}.xml(), std::regex("<emit>.*</emit>"), ""); },
         "XML da nota inválido: sem emitente"},
        {"chave de outra nota", [] { return nota_trocando("<nNF>1234</nNF>", "<nNF>1235</nNF>"); },
         "A chave de acesso não confere com os dados da nota (XML alterado?). Baixe o XML original."},
        {"UF diferente da chave", [] { return nota_trocando("<cUF>35</cUF>", "<cUF>035</cUF>"); },
         "A chave de acesso não confere com os dados da nota (XML alterado?). Baixe o XML original."},
        {"sem protocolo", [] { return nota_com([](NotaGerada& g) { g.protocolo = false; }); },
         "XML sem protocolo de autorização da SEFAZ. Peça ao fornecedor o XML autorizado ou baixe no portal "
         "da NF-e."},
        {"denegada", [] { return nota_com([](NotaGerada& g) { g.cStat = "110"; }); },
         "A nota não está autorizada na SEFAZ (situação 110). Não dê entrada."},
        {"protocolo de outra nota", [&] { return nota_trocando("<chNFe>" + chave, "<chNFe>" + outra_chave); },
         "O protocolo é de outra nota."},
        {"sem totais",
         [] { return std::regex_replace(NotaGerada{}.xml(), std::regex("ICMSTot>"), "ICMSTotal>"); },
         "XML da nota inválido: sem totais"},
        {"valor com vírgula", [] { return nota_com([](NotaGerada& g) { g.itens[0].vProd = "10,00"; }); },
         "XML da nota inválido: número inválido: 10,00"},
        {"valor com três casas", [] { return nota_com([](NotaGerada& g) { g.itens[0].vProd = "10.005"; }); },
         "XML da nota inválido: número inválido: 10.005"},
        {"valor longo demais",
         [] { return nota_com([](NotaGerada& g) { g.itens[0].vProd = "99999999999999999999999"; }); },
         "XML da nota inválido: número inválido: 99999999999999999999999"},
        {"desconto em branco", [] { return nota_com([](NotaGerada& g) { g.itens[0].vDesc = " "; }); },
         "XML da nota inválido: número inválido: "},
        {"sem vProd", [] { return nota_trocando("<vProd>50.00</vProd>", ""); },
         "XML da nota inválido: campo <vProd> não encontrado"},
        {"sem itens", [] { return nota_com([](NotaGerada& g) { g.itens.clear(); }); },
         "XML da nota inválido: nota sem itens"},
        {"item sem número", [] { return nota_trocando("<det nItem=\"1\">", "<det>"); },
         "XML da nota inválido: item sem número (nItem)"},
        {"item sem prod",
         [] { return std::regex_replace(NotaGerada{}.xml(), std::regex("<prod>.*</prod>"), ""); },
         "XML da nota inválido: item sem <prod>"},
        {"número de item repetido",
         [] { return nota_com([](NotaGerada& g) { g.itens.push_back(g.itens[0]); }); },
         "A nota repete o número de item 1 (nItem): cada item precisa de um número só. Peça ao fornecedor o "
         "XML "
         "correto."},
        {"vencimento inválido",
         [] { return nota_com([](NotaGerada& g) {
                  // A day-first date is refused, the same as for the emission date.
                  g.duplicatas = {{"001", "10/12/2026", "10.00"}};
              }); },
         "XML da nota inválido: vencimento de duplicata inválido"},
    };
    for (const auto& c : casos) {
        // The case name is shown on failure, which matters because many cases share the same
        // sentence.
        EXPECT_EQ(erro_de(c.xml()), c.frase) << c.caso;
    }
    // An issuer known only by CPF.
    EXPECT_EQ(erro_de(nota_trocando("<CNPJ>" + NotaGerada{}.cnpj + "</CNPJ><xNome>Malharia",
                                    "<CPF>12345678909</CPF><xNome>Malharia")),
              "XML da nota inválido: campo <CNPJ> não encontrado");
}

TEST(LeitorNfe, Aceitas) {
    EXPECT_EQ(erro_de(nota_com([](NotaGerada& g) { g.cStat = "150"; })), "(aceita)");
    EXPECT_EQ(erro_de(nota_trocando("<mod>55</mod>", "<mod>55 </mod>")), "(aceita)");
    EXPECT_EQ(erro_de(nota_com([](NotaGerada& g) { g.numero = 777; })), "(aceita)");
    // The series is read as a number, so "+001" is 1 and agrees with the key. The state code is
    // stricter: "035" is refused above.
    EXPECT_EQ(erro_de(nota_trocando("<serie>1</serie>", "<serie>+001</serie>")), "(aceita)");
}

TEST(LeitorNfe, LimitesDeItensEDuplicatas) {
    NotaGerada g;
    g.itens.clear();
    // Each item needs its own number, or the error about repeated numbers would come up. The count
    // follows the constant, while the check below says 990, so changing the constant makes this
    // test fail.
    for (std::uint32_t n = 1; n <= itens_maximos_nfe; ++n) {
        ItemGerado i;
        i.numero = n;
        g.itens.push_back(i);
    }
    for (int n = 1; n <= 120; ++n) g.duplicatas.push_back({teste::zeros(n, 3), "2026-12-10", "1.00"});
    auto nota = ler_nfe(g.xml());
    ASSERT_TRUE(nota) << dominio::mensagem(nota.error());
    EXPECT_EQ(nota->itens.size(), 990u);
    EXPECT_EQ(nota->duplicatas.size(), 120u);

    // Each copy goes over one limit and keeps the other at its maximum, so the error can only come
    // from the added entry.
    NotaGerada mais_itens = g;
    ItemGerado i;
    i.numero = 991;
    mais_itens.itens.push_back(i);
    EXPECT_EQ(erro_de(mais_itens.xml()), "XML da nota inválido: nota com itens demais");
    NotaGerada mais_dups = g;
    mais_dups.duplicatas.push_back({"121", "2026-12-10", "1.00"});
    EXPECT_EQ(erro_de(mais_dups.xml()), "XML da nota inválido: nota com duplicatas demais");
}

TEST(LeitorNfe, TamanhoDoArquivo) {
    const std::string xml = NotaGerada{}.xml();
    const std::string abre = "<!--", fecha = "-->";
    // A comment after the root is valid XML and changes no data, so it can fill the file to the
    // exact byte. One space more is then refused for its size alone.
    const std::size_t enchimento = tamanho_maximo_nfe - xml.size() - abre.size() - fecha.size();
    const std::string no_limite = xml + abre + std::string(enchimento, 'x') + fecha;
    ASSERT_EQ(no_limite.size(), tamanho_maximo_nfe);
    EXPECT_EQ(erro_de(no_limite), "(aceita)");
    EXPECT_EQ(erro_de(no_limite + " "), "XML da nota inválido: arquivo grande demais para uma nota");
}

TEST(LeitorNfe, ArvoresHostisNaoDerrubamOLeitor) {
    const std::string xml = NotaGerada{}.xml();
    // Deep nesting inside a real note: read without recursion.
    std::string funda;
    // The note is still accepted, so unknown elements inside an item are ignored and <indTot> is
    // not required.
    for (int i = 0; i < 250000; ++i) funda += "<a>";
    for (int i = 0; i < 250000; ++i) funda += "</a>";
    EXPECT_EQ(erro_de(trocar(xml, "<indTot>1</indTot>", funda)), "(aceita)");
    // Deeper than the node ceiling allows.
    std::string mais_funda;
    for (int i = 0; i < 400000; ++i) mais_funda += "<a>";
    for (int i = 0; i < 400000; ++i) mais_funda += "</a>";
    EXPECT_EQ(erro_de(trocar(xml, "<indTot>1</indTot>", mais_funda)), XML_INVALIDO);
    // Wide: many small elements, and many attributes on one element.
    std::string larga;
    // These alone reach the ceiling, and the nodes of the note itself take the total over it.
    for (std::size_t i = 0; i < nos_maximos_nfe; ++i) larga += "<b/>";
    EXPECT_EQ(erro_de(trocar(xml, "<indTot>1</indTot>", larga)), XML_INVALIDO);
    std::string atributos = "<b";
    for (std::size_t i = 0; i < nos_maximos_nfe; ++i) {
        atributos += " a";
        // Writes the index in base 36, lowest digit first, to give each attribute its own name: 0
        // gives "a", 1 gives "a1", 36 gives "a01". Repeated names would be refused with the same
        // sentence and hide whether the ceiling works.
        for (std::size_t n = i; n; n /= 36) atributos += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        atributos += "=''";
    }
    EXPECT_EQ(erro_de(trocar(xml, "<indTot>1</indTot>", atributos + "/>")), XML_INVALIDO);
    // Unclosed deep nesting.
    EXPECT_EQ(erro_de(std::string(600000, '<')), XML_INVALIDO);
}

TEST(LimparTexto, TiraControlesECorta) {
    // The control character goes first and does not use up one of the 120 places.
    EXPECT_EQ(limpar_texto("\x01" + std::string(130, 'a'), 120), std::string(120, 'a'));
    // Without the two controls the text is "Ação etal", and its first seven characters end at the
    // "t". Letters with accents count as one each.
    EXPECT_EQ(limpar_texto("Ação\u0085 e\ttal", 7), "Ação et");
    // Spaces at the ends are kept here, unlike in texto_xml.
    EXPECT_EQ(limpar_texto("  dentro  ", 100), "  dentro  ");
    // Each of these letters takes two bytes in UTF-8, so a cut by bytes would stop in the middle
    // of the second one.
    EXPECT_EQ(dominio::primeiros_caracteres("ãéíõú", 3), "ãéí");
}

}  // namespace
}  // namespace balcora::integracoes
