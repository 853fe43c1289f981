/*
 * Builds an NF-e document as text from plain structs whose defaults already fill a whole note, so
 * a test sets just the fields it is about. NotaGerada::xml() writes the note in one pass and takes
 * the access key from chave(), which depends on the state code, issue date, CNPJ, series and
 * number unless a key is forced. Field values are pasted in unescaped and unchecked, so malformed
 * amounts reach the reader as given, and text holding & or < must come already escaped.
 */
#pragma once
// Supplier invoices (NF-e XML) made up by the tests: the CNPJ check digits and
// the access key's check digit are computed here, on their own, so that every
// fixture is a consistent note unless a test spoils one field on purpose.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace balcora::teste {

// Modulo 11 with weights 2..9 from the right, as the CNPJ and the access key use it.
inline int digito_mod11_teste(const std::string& digitos, int peso_maximo) {
    int soma = 0;
    int peso = 2;
    for (auto i = digitos.size(); i-- > 0;) {
        soma += (digitos[i] - '0') * peso;
        // The weight returns to 2 after peso_maximo, so with 9 the ninth digit from the right
        // weighs 2 again.
        peso = peso == peso_maximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return resto < 2 ? 0 : 11 - resto;
}

// Twelve digits in, fourteen out.
inline std::string cnpj_com_digitos(std::string base) {
    // The second digit is computed over thirteen digits, the first check digit included, so the
    // order matters. For 112223330001 the first sum is 102, remainder 3, digit 8; the second is
    // 120, remainder 10, digit 1, giving 11222333000181.
    base += static_cast<char>('0' + digito_mod11_teste(base, 9));
    base += static_cast<char>('0' + digito_mod11_teste(base, 9));
    return base;
}

// Pads on the left and never cuts: zeros(1, 3) is "001", but a value wider than largura comes back
// whole and would lengthen the key.
inline std::string zeros(std::uint64_t v, std::size_t largura) {
    std::string s = std::to_string(v);
    return s.size() >= largura ? s : std::string(largura - s.size(), '0') + s;
}

struct ItemGerado {
    // Written to nItem as it stands; nothing numbers the items, so a note with several needs each
    // one set.
    std::uint32_t numero = 1;
    std::string codigo = "CAM-01";
    std::string descricao = "Camiseta básica";
    std::string ean = "SEM GTIN";
    std::string ean_tributavel = "SEM GTIN";
    std::string ncm = "61091000";
    std::string unidade = "UN";
    std::string qCom = "2.0000";
    std::optional<std::string> qTrib{};
    std::string vProd = "50.00";
    std::optional<std::string> vDesc{};
    std::optional<std::string> vFrete{};
    std::optional<std::string> vIPI{};
    std::string extra_prod{};  // raw XML put at the end of <prod>
};

struct DuplicataGerada {
    std::string numero;  // nDup; empty leaves the element out
    std::string vencimento;
    std::string valor;
};

struct NotaGerada {
    std::string cUF = "35";
    std::string emissao = "2026-11-20T10:15:00-03:00";
    std::string cnpj = cnpj_com_digitos("112223330001");
    std::string nome = "Malharia Boa Vista Ltda";
    // With nullopt the whole <dest> element is left out.
    std::optional<std::string> destinatario = cnpj_com_digitos("998887770001");
    std::uint32_t serie = 1;
    std::uint64_t numero = 1234;
    std::string mod = "55";
    std::string tpNF = "1";
    std::string cStat = "100";
    bool protocolo = true;
    std::string xmlns = "http://www.portalfiscal.inf.br/nfe";
    std::string vNF = "100.00";
    std::vector<ItemGerado> itens{ItemGerado{}};
    std::vector<DuplicataGerada> duplicatas{};
    // Replaces the computed key without any check, in the Id attribute and in chNFe alike.
    std::optional<std::string> chave_forcada{};

    // cUF, year and month, CNPJ, model, série, number, emission type 1, code 12345678, check digit.
    std::string chave() const {
        if (chave_forcada) return *chave_forcada;
        // Year and month are cut by position, so emissao must begin YYYY-MM: 2026-11-20 gives "26"
        // and "11". The parts add up to 43 digits while serie has at most 3 and numero at most 9,
        // and the check digit makes 44. The model is fixed at 55 here, so changing mod alters the
        // <mod> element alone.
        std::string base = cUF + emissao.substr(2, 2) + emissao.substr(5, 2) + cnpj + "55" + zeros(serie, 3) +
                           zeros(numero, 9) + "1" + "12345678";
        return base + static_cast<char>('0' + digito_mod11_teste(base, 9));
    }

    std::string xml() const {
        std::string x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc xmlns=\"" + xmlns + "\" versao=\"4.00\">";
        x += "<NFe><infNFe Id=\"NFe" + chave() + "\" versao=\"4.00\"><ide><cUF>" + cUF +
             "</cUF><cNF>12345678</cNF><natOp>Venda de mercadoria</natOp><mod>" + mod + "</mod><serie>" +
             std::to_string(serie) + "</serie><nNF>" + std::to_string(numero) + "</nNF><dhEmi>" + emissao +
             "</dhEmi><tpNF>" + tpNF + "</tpNF><tpEmis>1</tpEmis></ide>";
        x += "<emit><CNPJ>" + cnpj + "</CNPJ><xNome>" + nome + "</xNome><CRT>3</CRT></emit>";
        if (destinatario) x += "<dest><CNPJ>" + *destinatario + "</CNPJ><xNome>Loja</xNome></dest>";
        for (const auto& i : itens) {
            x += "<det nItem=\"" + std::to_string(i.numero) + "\"><prod><cProd>" + i.codigo +
                 "</cProd><cEAN>" + i.ean + "</cEAN><xProd>" + i.descricao + "</xProd><NCM>" + i.ncm +
                 "</NCM><CFOP>5102</CFOP><uCom>" + i.unidade + "</uCom><qCom>" + i.qCom +
                 "</qCom><vUnCom>25.00</vUnCom><vProd>" + i.vProd + "</vProd><cEANTrib>" + i.ean_tributavel +
                 "</cEANTrib><uTrib>" + i.unidade + "</uTrib>";
            // An unset optional drops its element altogether, which is a different case from an
            // element present but empty.
            if (i.qTrib) x += "<qTrib>" + *i.qTrib + "</qTrib>";
            if (i.vFrete) x += "<vFrete>" + *i.vFrete + "</vFrete>";
            if (i.vDesc) x += "<vDesc>" + *i.vDesc + "</vDesc>";
            x += "<indTot>1</indTot>" + i.extra_prod +
                 "</prod><imposto><ICMS><ICMS00><orig>0</orig></ICMS00></ICMS>";
            if (i.vIPI)
                x +=
                    "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vIPI>" + *i.vIPI + "</vIPI></IPITrib></IPI>";
            x += "</imposto></det>";
        }
        // Both totals are the text of vNF; nothing is summed from the items.
        x += "<total><ICMSTot><vProd>" + vNF + "</vProd><vNF>" + vNF + "</vNF></ICMSTot></total>";
        if (!duplicatas.empty()) {
            x += "<cobr>";
            for (const auto& d : duplicatas) {
                x += "<dup>";
                if (!d.numero.empty()) x += "<nDup>" + d.numero + "</nDup>";
                // Due date and amount are written even when empty; the number alone can be left
                // out.
                x += "<dVenc>" + d.vencimento + "</dVenc><vDup>" + d.valor + "</vDup></dup>";
            }
            x += "</cobr>";
        }
        x += "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>";
        // Without the protocol the nfeProc wrapper stays, so the note is still well formed but
        // carries no authorisation status.
        if (protocolo) {
            x += "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + chave() +
                 "</chNFe><dhRecbto>2026-11-20T10:16:00-03:00</dhRecbto><nProt>135260000012345</"
                 "nProt><cStat>" +
                 cStat + "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
        }
        return x + "</nfeProc>";
    }
};

}  // namespace balcora::teste
