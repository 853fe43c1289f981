/*
 * Writes the NFC-e XML in a single pass over the sale, appending text to one string while the
 * totals grow beside it. Each item is checked, taxed and written in turn; the totals block then
 * prints the accumulated sums, and the payments must close against the note's value. Element order
 * follows the NF-e layout, so blocks cannot be moved freely. Amounts are integers in centavos,
 * with overflow checks around tax shares and sums. A failure returns a message and discards the
 * text written so far.
 */
#include "integracoes/nfce/xml_nfce.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "dominio/fiscal/nfce.hpp"
#include "dominio/texto.hpp"

namespace balcora::integracoes {

namespace {

using dominio::AliquotasIbsCbs;
using dominio::Ambiente;
using Falha = std::unexpected<std::string>;

constexpr std::string_view namespace_nfe = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view texto_homologacao_item = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr std::string_view texto_homologacao_dest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Centavos as units, a point and two digits; the magnitude in unsigned so the lowest value prints too.
std::string dinheiro(Dinheiro v) {
    const bool negativo = v < 0;
    const std::uint64_t m = negativo ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // The sign is written apart because dividing would lose it: -5 has magnitude 5 and prints as
    // -0.05, although its whole part is zero.
    return fmt::format("{}{}.{:02}", negativo ? "-" : "", m / 100, m % 100);
}

// Quantities are whole pieces, so the four decimals are fixed zeros.
std::string quantidade(std::int64_t q) { return fmt::format("{}.0000", q); }

// Hundredths of a percent as a percentage with four decimals: 1800 → 18.0000.
std::string taxa(dominio::Taxa t) { return fmt::format("{}.{:02}00", t / 100, t % 100); }

// Ten-thousandths of a percent with four decimals: 1000 → 0.1000.
std::string taxa_ibs(std::uint64_t t) { return fmt::format("{}.{:04}", t / 10000, t % 10000); }

// The payments block compares these codes again to recognise cards, so changing "03" or "04" means
// changing that test too. The final "99" is reached only by a value outside the listed forms.
std::string_view codigo_pagamento(dominio::FormaPagamento f) {
    using dominio::FormaPagamento;
    switch (f) {
        case FormaPagamento::dinheiro: return "01";
        case FormaPagamento::pix: return "20";
        case FormaPagamento::debito: return "04";
        case FormaPagamento::credito: return "03";
        case FormaPagamento::crediario: return "05";
        case FormaPagamento::vale_troca: return "21";
        case FormaPagamento::cashback: return "19";
    }
    return "99";
}

// Exact length and ASCII digits only; the fields that pass can go into the XML without escaping.
bool digitos(std::string_view s, std::size_t n) {
    return s.size() == n && std::ranges::all_of(s, dominio::eh_digito_ascii);
}

// ⌊(base × taxa + metade) ÷ unidade⌋ in 128 bits; nothing when it does not fit 64 bits.
std::optional<Dinheiro> parte(Dinheiro base, std::uint64_t taxa, std::int64_t unidade) {
    // Adding half the unit rounds halves up: 25 centavos at 1800 over 10000 is 45000 + 5000,
    // giving 5 where the exact share is 4.5. Integer division truncates towards zero, which equals
    // the floor because the callers pass no negative base.
    const __int128 n = static_cast<__int128>(base) * static_cast<__int128>(taxa) + unidade / 2;
    const __int128 q = n / unidade;
    if (q > std::numeric_limits<Dinheiro>::max() || q < std::numeric_limits<Dinheiro>::min()) return std::nullopt;
    return static_cast<Dinheiro>(q);
}

// On overflow the total is left with the wrapped value, so a caller that gets `false` must abandon
// the document, as those below do.
bool acumular(Dinheiro& total, Dinheiro v) { return !__builtin_add_overflow(total, v, &total); }

// The rates that apply to one item: the year's, or the year's reduced by `reducao` hundredths of a
// percent.
std::uint64_t reduzir(std::uint32_t nominal, dominio::Taxa reducao) {
    // A reduction above 100% counts as a zero rate and keeps the subtraction below from passing
    // zero. Otherwise a nominal 1000 reduced by 6000 becomes (1000 × 4000 + 5000) ÷ 10000 = 400.
    if (reducao > 10000) return 0;
    return (static_cast<std::uint64_t>(nominal) * (10000 - reducao) + 5000) / 10000;
}

// Appends to a string it only refers to, which must outlive it. Formatted calls have their pattern
// checked against the arguments at compile time; text without arguments is copied as it stands.
// Neither form escapes, so values must come in already escaped.
struct Escritor {
    std::string& s;
    template <class... A>
    void operator()(fmt::format_string<A...> f, A&&... a) {
        fmt::format_to(std::back_inserter(s), f, std::forward<A>(a)...);
    }
    void operator()(std::string_view t) { s.append(t); }
};

}  // namespace

// Working byte by byte is enough for UTF-8: the five characters replaced are ASCII and do not
// occur inside a longer sequence.
std::string escapar_xml(std::string_view valor) {
    std::string saida;
    saida.reserve(valor.size());
    for (char c : valor) {
        switch (c) {
            case '&': saida += "&amp;"; break;
            case '<': saida += "&lt;"; break;
            case '>': saida += "&gt;"; break;
            case '"': saida += "&quot;"; break;
            case '\'': saida += "&#39;"; break;
            default: saida.push_back(c);
        }
    }
    return saida;
}

// Escaping comes after the cut, so the limit counts the characters of the text and no entity is
// split: "A&B" with a limit of 2 gives "A&amp;". Control characters are skipped before the limit
// is tested and use up none of it.
std::string texto_xml(std::string_view valor, std::size_t maximo) {
    std::u32string letras;
    for (char32_t c : dominio::caracteres(dominio::aparar(valor))) {
        if (dominio::eh_controle(c)) continue;
        if (letras.size() == maximo) break;
        letras.push_back(c);
    }
    return escapar_xml(dominio::utf8(letras));
}

std::expected<XmlNfce, std::string> montar_xml_nfce(const DadosNfce& d) {
    if (d.itens.empty() || d.itens.size() > 990) return Falha("A NFC-e precisa ter de 1 a 990 itens.");
    if (d.pagamentos.empty()) return Falha("A NFC-e precisa de pelo menos um pagamento.");
    const dominio::Emitente& e = d.emitente;
    const dominio::TabelaUf* uf = dominio::buscar_uf(e.endereco.uf);
    if (!uf) return Falha("UF inválida");

    const bool homologacao = e.ambiente == Ambiente::homologacao;
    // A single item with IBS/CBS data switches the whole note over: the year's rates are looked
    // up, each item gets its `vItem` and the totals gain their own block. Without one, the
    // emission date is not looked up and cannot fail the note.
    const bool tem_ibs_cbs = std::ranges::any_of(d.itens, [](const ItemNfce& i) { return i.ibs_cbs.has_value(); });
    AliquotasIbsCbs aliquotas{};
    if (tem_ibs_cbs) {
        auto a = dominio::aliquotas_da_emissao(d.data_emissao);
        if (!a) return Falha(a.error());
        aliquotas = *a;
    }

    XmlNfce saida;
    std::string& s = saida.xml;
    // A size estimate that spares reallocations, not a limit: a note of 10 items reserves 11096
    // bytes and may still grow.
    s.reserve(4096 + 700 * d.itens.size());
    // `w` and `t` refer into `saida`, so text and totals land directly in the value returned at
    // the end.
    Escritor w{s};
    TotaisNfce& t = saida.totais;

    // Identification.
    w("<NFe xmlns=\"{}\"><infNFe versao=\"4.00\" Id=\"NFe{}\"><ide>", namespace_nfe, escapar_xml(d.chave));
    // The zero padding gives the state code two digits and the numeric code eight: 123 is written
    // as 00000123.
    w("<cUF>{:02}</cUF><cNF>{:08}</cNF><natOp>VENDA</natOp><mod>65</mod><serie>{}</serie><nNF>{}</nNF>", uf->cuf,
      d.codigo_numerico, d.serie, d.numero);
    w("<dhEmi>{}</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>{}</cMunFG><tpImp>4</tpImp><tpEmis>{}</tpEmis>",
      texto_xml(d.data_emissao, 25), escapar_xml(e.endereco.codigo_municipio), d.tipo_emissao);
    // The check digit is the 44th and last character of the key, at index 43. The length test
    // comes first because `substr` throws when it starts past the end; a shorter key writes 0.
    w("<cDV>{}</cDV><tpAmb>{}</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>",
      d.chave.size() >= 44 ? escapar_xml(d.chave.substr(43, 1)) : std::string("0"), homologacao ? 2 : 1);
    w("<procEmi>0</procEmi><verProc>{}</verProc></ide>", texto_xml("Balcora 1.2.1", 20));

    // Issuer.
    w("<emit><CNPJ>{}</CNPJ><xNome>{}</xNome><xFant>{}</xFant>", escapar_xml(dominio::cnpj_normalizado(e.cnpj)),
      texto_xml(e.razao_social, 60), texto_xml(e.nome_fantasia, 60));
    w("<enderEmit><xLgr>{}</xLgr><nro>{}</nro><xBairro>{}</xBairro><cMun>{}</cMun><xMun>{}</xMun>",
      texto_xml(e.endereco.logradouro, 60), texto_xml(e.endereco.numero, 60), texto_xml(e.endereco.bairro, 60),
      escapar_xml(e.endereco.codigo_municipio), texto_xml(e.endereco.municipio, 60));
    w("<UF>{}</UF><CEP>{}</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit>", escapar_xml(e.endereco.uf),
      escapar_xml(e.endereco.cep));
    // The element takes the enumerator's underlying value plus one, so reordering that enum would
    // change the tax regime written here.
    w("<IE>{}</IE><CRT>{}</CRT></emit>", escapar_xml(e.inscricao_estadual), static_cast<int>(e.crt) + 1);

    // Buyer.
    if (d.consumidor) {
        const std::string_view tag = d.consumidor->tipo == dominio::TipoDocumento::cpf ? "CPF" : "CNPJ";
        // The test environment replaces the buyer's name with its fixed notice; in production the
        // document number goes out without a name.
        const std::string nome =
            homologacao ? fmt::format("<xNome>{}</xNome>", texto_homologacao_dest) : std::string();
        w("<dest><{}>{}</{}>{}<indIEDest>9</indIEDest></dest>", tag, escapar_xml(d.consumidor->numero), tag, nome);
    }

    // Items.
    for (std::size_t n = 0; n < d.itens.size(); ++n) {
        const ItemNfce& i = d.itens[n];
        if (!digitos(i.ncm, 8)) return Falha(fmt::format("{}: NCM com 8 dígitos é obrigatório na NFC-e.", i.descricao));
        if (!digitos(i.cfop, 4)) return Falha(fmt::format("{}: CFOP inválido.", i.descricao));
        if (i.origem > 8) return Falha(fmt::format("{}: origem inválida.", i.descricao));
        // Keeping the discount below the value leaves at least one centavo net, which is the
        // starting base for the taxes below. It also lets the note's total be subtracted without
        // an overflow check.
        if (i.valor <= 0 || i.quantidade <= 0 || i.desconto < 0 || i.desconto >= i.valor) {
            return Falha(fmt::format("{}: quantidade, valor ou desconto inválido.", i.descricao));
        }
        const Dinheiro liquido = i.valor - i.desconto;
        // Computed once because the commercial and the taxable fields repeat the same code; an
        // item without a GTIN carries the literal text instead.
        const std::string ean = i.gtin ? escapar_xml(*i.gtin) : std::string("SEM GTIN");
        // In the test environment only the first item's description gives way to the notice; the
        // others keep their own.
        const std::string descricao =
            homologacao && n == 0 ? std::string(texto_homologacao_item) : texto_xml(i.descricao, 120);

        w("<det nItem=\"{}\"><prod><cProd>{}</cProd><cEAN>{}</cEAN><xProd>{}</xProd><NCM>{}</NCM>", n + 1,
          texto_xml(i.codigo, 60), ean, descricao, i.ncm);
        if (i.cest) w("<CEST>{}</CEST>", escapar_xml(*i.cest));
        if (i.c_benef) w("<cBenef>{}</cBenef>", texto_xml(*i.c_benef, 10));
        w("<CFOP>{}</CFOP><uCom>UN</uCom><qCom>{}</qCom><vUnCom>{}</vUnCom><vProd>{}</vProd>", i.cfop,
          quantidade(i.quantidade), dinheiro(i.preco_unitario), dinheiro(i.valor));
        w("<cEANTrib>{}</cEANTrib><uTrib>UN</uTrib><qTrib>{}</qTrib><vUnTrib>{}</vUnTrib>", ean,
          quantidade(i.quantidade), dinheiro(i.preco_unitario));
        // A zero discount leaves the element out instead of writing 0.00.
        if (i.desconto >= 1) w("<vDesc>{}</vDesc>", dinheiro(i.desconto));
        w("<indTot>1</indTot></prod><imposto>");

        // ICMS.
        Dinheiro v_icms = 0, v_fcp = 0;
        // Exactly one ICMS group is written, chosen by the type held in the variant. Only the CST
        // 00 branch fills `v_icms` and `v_fcp`; they are declared outside because the IBS/CBS base
        // subtracts them, as zero in the other cases.
        if (const auto* c = std::get_if<dominio::IcmsCsosn>(&i.icms)) {
            if (c->csosn == 500) {
                w("<ICMS><ICMSSN500><orig>{}</orig><CSOSN>500</CSOSN></ICMSSN500></ICMS>", i.origem);
            } else {
                // The remaining CSOSN codes share this group and differ only in the number
                // written.
                w("<ICMS><ICMSSN102><orig>{}</orig><CSOSN>{}</CSOSN></ICMSSN102></ICMS>", i.origem, c->csosn);
            }
        } else if (const auto* c = std::get_if<dominio::IcmsCst00>(&i.icms)) {
            // A net value of 1790 at 1800 gives (3222000 + 5000) ÷ 10000 = 322 centavos.
            auto icms = parte(liquido, c->aliquota, 10000);
            if (!icms) return Falha("ICMS fora do limite");
            v_icms = *icms;
            std::string fcp;
            if (c->fcp != 0) {
                auto f = parte(liquido, c->fcp, 10000);
                if (!f) return Falha("FCP fora do limite");
                v_fcp = *f;
                fcp = fmt::format("<pFCP>{}</pFCP><vFCP>{}</vFCP>", taxa(c->fcp), dinheiro(v_fcp));
            }
            w("<ICMS><ICMS00><orig>{}</orig><CST>00</CST><modBC>3</modBC><vBC>{}</vBC><pICMS>{}</pICMS>"
              "<vICMS>{}</vICMS>{}</ICMS00></ICMS>",
              i.origem, dinheiro(liquido), taxa(c->aliquota), dinheiro(v_icms), fcp);
            // Totals add up the rounded amounts of the items, so they match the sum of what the
            // lines show. Items of the other ICMS kinds do not enter the ICMS base.
            if (!acumular(t.base_icms, liquido) || !acumular(t.icms, v_icms) || !acumular(t.fcp, v_fcp)) {
                return Falha("valor fora do limite");
            }
        } else if (const auto* c = std::get_if<dominio::IcmsCstIsento>(&i.icms)) {
            w("<ICMS><ICMS40><orig>{}</orig><CST>{}</CST></ICMS40></ICMS>", i.origem, c->cst);
        } else {
            w("<ICMS><ICMS60><orig>{}</orig><CST>60</CST></ICMS60></ICMS>", i.origem);
        }

        // PIS and COFINS.
        Dinheiro v_pis = 0, v_cofins = 0;
        // Like ICMS above, only the taxed kind sets amounts, and both taxes start from the same
        // net value. A rate of 165 on 10000 centavos gives 165.
        if (const auto* p = std::get_if<dominio::PisCofinsTributado>(&i.pis_cofins)) {
            auto pis = parte(liquido, p->aliquota_pis, 10000);
            if (!pis) return Falha("PIS fora do limite");
            auto cofins = parte(liquido, p->aliquota_cofins, 10000);
            if (!cofins) return Falha("COFINS fora do limite");
            v_pis = *pis;
            v_cofins = *cofins;
            w("<PIS><PISAliq><CST>01</CST><vBC>{}</vBC><pPIS>{}</pPIS><vPIS>{}</vPIS></PISAliq></PIS>"
              "<COFINS><COFINSAliq><CST>01</CST><vBC>{}</vBC><pCOFINS>{}</pCOFINS><vCOFINS>{}</vCOFINS>"
              "</COFINSAliq></COFINS>",
              dinheiro(liquido), taxa(p->aliquota_pis), dinheiro(v_pis), dinheiro(liquido), taxa(p->aliquota_cofins),
              dinheiro(v_cofins));
            if (!acumular(t.pis, v_pis) || !acumular(t.cofins, v_cofins)) return Falha("valor fora do limite");
        } else if (const auto* p = std::get_if<dominio::PisCofinsSemValor>(&i.pis_cofins)) {
            w("<PIS><PISNT><CST>{:02}</CST></PISNT></PIS><COFINS><COFINSNT><CST>{:02}</CST></COFINSNT></COFINS>", p->cst,
              p->cst);
        } else {
            w("<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
              "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
              "</COFINSOutr></COFINS>");
        }

        // IBS and CBS.
        if (tem_ibs_cbs && i.ibs_cbs) {
            const dominio::IbsCbs& r = *i.ibs_cbs;
            // The visitor compiles only if each alternative has `c_class_trib`; returning a
            // reference avoids copying the string out of the item.
            const std::string& classe = std::visit([](const auto& v) -> const std::string& { return v.c_class_trib; }, r);
            w("<IBSCBS><CST>{}</CST><cClassTrib>{}</cClassTrib>", dominio::cst_ibs_cbs(r), escapar_xml(classe));
            if (std::holds_alternative<dominio::IbsCbsSemIncidencia>(r)) {
                w("</IBSCBS>");
            } else {
                // The base is the net value less the taxes just computed, so this block must stay
                // after ICMS and PIS/COFINS. With 10000 net, 165 PIS, 760 COFINS, 1800 ICMS and no
                // FCP, it is 7275.
                Dinheiro base = liquido;
                for (Dinheiro v : {v_pis, v_cofins, v_icms, v_fcp}) {
                    if (__builtin_sub_overflow(base, v, &base)) return Falha("IBS/CBS fora do limite");
                }
                // Rates that together exceed the net value would push the base below zero; the
                // note is refused before any share is taken from it.
                if (base < 0) return Falha("base do IBS/CBS negativa");
                const auto* reduzida = std::get_if<dominio::IbsCbsReduzida>(&r);
                // The amounts and the printed effective rate both come from this one function, so
                // they cannot drift apart.
                const auto efetiva = [&](std::uint32_t nominal) -> std::uint64_t {
                    return reduzida ? reduzir(nominal, reduzida->reducao) : nominal;
                };
                const auto reducao = [&](std::uint32_t nominal) {
                    if (!reduzida) return std::string();
                    // The reduction is held in hundredths of a percent while the formatter expects
                    // ten-thousandths, hence the factor of 100: 6000 becomes 600000 and prints as
                    // 60.0000.
                    return fmt::format("<gRed><pRedAliq>{}</pRedAliq><pAliqEfet>{}</pAliqEfet></gRed>",
                                       taxa_ibs(static_cast<std::uint64_t>(reduzida->reducao) * 100),
                                       taxa_ibs(efetiva(nominal)));
                };
                // These rates are a hundred times finer than the ICMS ones, so the unit is 1000000
                // instead of 10000: a base of 7275 at 1000 is 7.275 centavos and rounds to 7.
                auto v_uf = parte(base, efetiva(aliquotas.uf), 1'000'000);
                auto v_mun = parte(base, efetiva(aliquotas.municipio), 1'000'000);
                auto v_cbs = parte(base, efetiva(aliquotas.cbs), 1'000'000);
                Dinheiro v_ibs = 0;
                // The item's IBS is the sum of the two rounded parts, not a rounding of its own,
                // so it agrees with the two amounts written beside it. The missing results are
                // tested first, before they are read.
                if (!v_uf || !v_mun || !v_cbs || __builtin_add_overflow(*v_uf, *v_mun, &v_ibs)) {
                    return Falha("IBS/CBS fora do limite");
                }
                w("<gIBSCBS><vBC>{}</vBC><gIBSUF><pIBSUF>{}</pIBSUF>{}<vIBSUF>{}</vIBSUF></gIBSUF>", dinheiro(base),
                  taxa_ibs(aliquotas.uf), reducao(aliquotas.uf), dinheiro(*v_uf));
                w("<gIBSMun><pIBSMun>{}</pIBSMun>{}<vIBSMun>{}</vIBSMun></gIBSMun><vIBS>{}</vIBS>",
                  taxa_ibs(aliquotas.municipio), reducao(aliquotas.municipio), dinheiro(*v_mun), dinheiro(v_ibs));
                w("<gCBS><pCBS>{}</pCBS>{}<vCBS>{}</vCBS></gCBS></gIBSCBS></IBSCBS>", taxa_ibs(aliquotas.cbs),
                  reducao(aliquotas.cbs), dinheiro(*v_cbs));
                if (!acumular(t.base_ibs_cbs, base) || !acumular(t.ibs_uf, *v_uf) ||
                    !acumular(t.ibs_municipal, *v_mun) || !acumular(t.cbs, *v_cbs)) {
                    return Falha("valor fora do limite");
                }
            }
        }

        w("</imposto>");
        // Depends on the note, not on the item: once any line has IBS/CBS data, the lines without
        // it carry their net value here too.
        if (tem_ibs_cbs) w("<vItem>{}</vItem>", dinheiro(liquido));
        w("</det>");
        // Gross values and discounts are summed separately because the totals block prints both.
        if (!acumular(t.valor_produtos, i.valor) || !acumular(t.descontos, i.desconto)) {
            return Falha("valor fora do limite");
        }
    }

    // Totals.
    t.valor_nota = t.valor_produtos - t.descontos;  // each discount is below its line value: no overflow
    w("<total><ICMSTot><vBC>{}</vBC><vICMS>{}</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>{}</vFCP>",
      dinheiro(t.base_icms), dinheiro(t.icms), dinheiro(t.fcp));
    w("<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>{}</vProd>"
      "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>{}</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
      "<vIPIDevol>0.00</vIPIDevol><vPIS>{}</vPIS><vCOFINS>{}</vCOFINS><vOutro>0.00</vOutro><vNF>{}</vNF></ICMSTot>",
      dinheiro(t.valor_produtos), dinheiro(t.descontos), dinheiro(t.pis), dinheiro(t.cofins), dinheiro(t.valor_nota));
    if (tem_ibs_cbs) {
        Dinheiro v_ibs = 0;
        // State and municipal shares each fit on their own, but their sum may not, so it is
        // checked again.
        if (__builtin_add_overflow(t.ibs_uf, t.ibs_municipal, &v_ibs)) return Falha("valor fora do limite");
        w("<IBSCBSTot><vBCIBSCBS>{}</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
          "<vIBSUF>{}</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>{}</vIBSMun>"
          "</gIBSMun><vIBS>{}</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
          "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>{}</vCBS><vCredPres>0.00</vCredPres>"
          "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS></IBSCBSTot><vNFTot>{}</vNFTot>",
          dinheiro(t.base_ibs_cbs), dinheiro(t.ibs_uf), dinheiro(t.ibs_municipal), dinheiro(v_ibs), dinheiro(t.cbs),
          dinheiro(t.valor_nota));
    }
    w("</total><transp><modFrete>9</modFrete></transp><pag>");

    // Payments.
    Dinheiro pago = 0;
    for (const dominio::Pagamento& p : d.pagamentos) {
        if (p.valor < 1) return Falha("pagamento com valor inválido");
        if (!acumular(pago, p.valor)) return Falha("valor fora do limite");
        const std::string_view codigo = codigo_pagamento(p.forma);
        // Card payments carry an extra group; the other forms leave the third placeholder empty.
        const bool cartao = codigo == "03" || codigo == "04";
        w("<detPag><tPag>{}</tPag><vPag>{}</vPag>{}</detPag>", codigo, dinheiro(p.valor),
          cartao ? "<card><tpIntegra>2</tpIntegra></card>" : "");
    }
    Dinheiro liquido_pago = 0;
    // Payments are what the customer handed over, so the change comes off before comparing: 5000
    // in cash with 500 of change closes a note of 4500. A difference of one centavo refuses the
    // note.
    if (__builtin_sub_overflow(pago, d.troco, &liquido_pago) || liquido_pago != t.valor_nota) {
        return Falha("Pagamentos menos troco não fecham com o valor da nota.");
    }
    if (d.troco > 0) w("<vTroco>{}</vTroco>", dinheiro(d.troco));
    w("</pag>");

    // The text is trimmed for the test, so that one made only of blanks writes no empty element.
    if (!dominio::aparar(d.informacoes).empty()) w("<infAdic><infCpl>{}</infCpl></infAdic>", texto_xml(d.informacoes, 2000));
    if (const auto& r = d.responsavel_tecnico) {
        w("<infRespTec><CNPJ>{}</CNPJ><xContato>{}</xContato><email>{}</email><fone>{}</fone></infRespTec>",
          escapar_xml(r->cnpj), texto_xml(r->contato, 60), texto_xml(r->email, 60), escapar_xml(r->fone));
    }

    // The QR text goes raw inside CDATA; only the sequence that would close it early is removed,
    // again and again, so that removing one cannot join the pieces into a new one.
    std::string qr = d.qr_code;
    for (auto p = qr.find("]]>"); p != std::string::npos; p = qr.find("]]>")) qr.erase(p, 3);
    w("</infNFe><infNFeSupl><qrCode><![CDATA[{}]]></qrCode><urlChave>{}</urlChave></infNFeSupl></NFe>", qr,
      texto_xml(d.url_chave, 85));
    return saida;
}

}  // namespace balcora::integracoes
