/*
 * Turns the bytes of a supplier's NF-e into an NfeLida, or stops at the first problem and returns
 * one ErroNfe. The raw bytes are checked before parsing and the parsed tree before anything is
 * decoded; the note's fields are then found by local name, so a namespace prefix does not matter.
 * Amounts become scaled integers, with no floating point on the way. The access key is compared
 * with the note's own fields, and the authorization protocol with the key, before the totals,
 * items and instalments are read. A last function reshapes one item for the domain code.
 */
#include "integracoes/nfe/leitor_nfe.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "dominio/calendario.hpp"
#include "dominio/nfe_chave.hpp"
#include "dominio/texto.hpp"
#include "integracoes/limpar_texto.hpp"

namespace balcora::integracoes {

namespace {

using Falha = std::unexpected<ErroNfe>;

// The result converts to an std::expected of any value type whose error is ErroNfe, so readers
// with different return types can all return it directly. The argument is a detail about the file.
Falha xml_invalido(std::string detalhe) {
    return Falha(ErroNfe{ErroNfe::Tipo::xml_invalido, std::move(detalhe)});
}
// Takes a whole sentence rather than a detail: it is used where the file was readable but the note
// cannot be accepted as a purchase.
Falha recusada(std::string frase) {
    return Falha(ErroNfe{ErroNfe::Tipo::outro, std::move(frase)});
}

const std::string NAO_E_XML = "o arquivo não é um XML válido de NF-e";

// ---- the text as XML ------------------------------------------------------

// A code point that XML 1.0 allows in a document.
bool caractere_xml(char32_t c) {
    // The gaps are deliberate: the surrogates D800 to DFFF and the values FFFE and FFFF are not
    // characters in XML 1.0, nor are the control codes below 0x20 other than these three.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference that starts at texto[0] == '&': the character it stands for and
// how many bytes it takes. Only the five predefined entities and character
// references exist, since no document type declaration is accepted.
std::optional<std::pair<char32_t, std::size_t>> referencia(std::string_view texto) {
    // The semicolon is sought in the first 40 bytes alone, so a stray "&" in a long text does not
    // scan the rest of it. For "&#65;" fim is 4, nome is "#65", and the result is the character 65
    // with a length of 5 bytes.
    const std::size_t fim = texto.substr(0, 40).find(';');
    if (fim == std::string_view::npos) return std::nullopt;
    const std::string_view nome = texto.substr(1, fim - 1);
    if (nome == "amp") return std::pair{U'&', fim + 1};
    if (nome == "lt") return std::pair{U'<', fim + 1};
    if (nome == "gt") return std::pair{U'>', fim + 1};
    if (nome == "quot") return std::pair{U'"', fim + 1};
    if (nome == "apos") return std::pair{U'\'', fim + 1};
    if (!nome.starts_with('#')) return std::nullopt;
    std::string_view digitos = nome.substr(1);
    int base = 10;
    if (digitos.starts_with('x')) {
        base = 16;
        digitos.remove_prefix(1);
    }
    // Refuses "&#;" and "&#x;", which would otherwise pass through the loop as the value zero.
    if (digitos.empty()) return std::nullopt;
    std::uint32_t valor = 0;
    for (char c : digitos) {
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        valor = valor * static_cast<std::uint32_t>(base) + d;
        // Checked after each digit, so valor is at most 0x10FFFF before the next multiplication by
        // 16 and cannot overflow 32 bits, however many digits follow.
        if (valor > 0x10FFFF) return std::nullopt;
    }
    // A number in range can still name a forbidden character: "&#0;" and "&#xD800;" end here.
    if (!caractere_xml(valor)) return std::nullopt;
    return std::pair{static_cast<char32_t>(valor), fim + 1};
}

bool referencias_validas(std::string_view texto, bool atributo) {
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // XML forbids a raw "<" inside an attribute value. In element text the question does not
        // arise, since there the parser takes "<" as the start of markup.
        if (atributo && texto[i] == '<') return false;
        if (texto[i] != '&') continue;
        auto r = referencia(texto.substr(i));
        if (!r) return false;
        // Moves to the last byte of the reference, and the loop's own increment steps past it. In
        // "a&lt;b" the reference starts at 1 and takes 4 bytes, so i becomes 4 and then 5, the
        // "b".
        i += r->second - 1;
    }
    return true;
}

// The parser is asked not to touch references, so that none it does not know
// slips through as text; every text and attribute was checked by
// referencias_validas before any is decoded here.
std::string decodificar(std::string_view texto) {
    std::string saida;
    // The input size is enough, because a reference is longer than the UTF-8 bytes of the
    // character it stands for.
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '&') {
            if (auto r = referencia(texto.substr(i))) {
                // The decoded character goes straight to the output and is not examined again, so
                // "&amp;lt;" yields the text "&lt;" and not "<". Decoding a value a second time
                // would break this.
                dominio::acrescentar_utf8(saida, r->first);
                i += r->second - 1;
                continue;
            }
        }
        saida += texto[i];
    }
    return saida;
}

// Bytes that no XML document may hold (NUL and the other C0 controls but tab,
// line feed and carriage return). The parser would stop silently at a NUL.
bool bytes_aceitos(std::string_view xml) {
    return std::ranges::none_of(xml, [](char c) {
        // Plain char may be signed. Without the cast, the bytes of accented UTF-8 letters could be
        // negative, compare below 0x20 and get the file refused.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    });
}

// The next node of the whole document in document order, without recursion.
pugi::xml_node seguinte(pugi::xml_node n, const pugi::xml_node& raiz) {
    // Children come first, then the next sibling, then the next sibling of the nearest ancestor
    // that has one. Working through parent links keeps the call stack flat however deeply the
    // elements are nested.
    if (n.first_child()) return n.first_child();
    while (n && n != raiz && !n.next_sibling()) n = n.parent();
    // Climbing back to raiz means its subtree is finished. Stopping here is what keeps a search
    // below one element from running on into that element's siblings.
    if (!n || n == raiz) return {};
    return n.next_sibling();
}

// One pass over the parsed tree: the node ceiling (attributes count), no
// document type declaration, one root element, no attribute given twice, and
// every reference one of the predefined ones.
bool arvore_aceita(const pugi::xml_document& doc) {
    std::size_t nos = 0;
    std::size_t raizes = 0;
    // Holds views into the parsed document, and is declared outside the loop so that its storage
    // is reused from element to element.
    std::vector<std::string_view> nomes;
    for (pugi::xml_node n = doc.first_child(); n; n = seguinte(n, doc)) {
        // The count is raised before the comparison, so a document with exactly nos_maximos_nfe
        // nodes and attributes is still accepted.
        if (++nos > nos_maximos_nfe) return false;
        switch (n.type()) {
            case pugi::node_doctype:
                return false;
            case pugi::node_pcdata:
                if (!referencias_validas(n.value(), false)) return false;
                break;
            case pugi::node_element: {
                if (n.parent() == doc) ++raizes;
                nomes.clear();
                for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                    if (++nos > nos_maximos_nfe) return false;
                    if (!referencias_validas(a.value(), true)) return false;
                    nomes.emplace_back(a.name());
                }
                // Sorting brings equal names together, so one look at neighbours finds a repeat
                // without comparing each pair.
                std::ranges::sort(nomes);
                if (std::ranges::adjacent_find(nomes) != nomes.end()) return false;
                break;
            }
            // CDATA, comments and instructions count towards the ceiling but need no reference
            // check, because "&" is an ordinary character in them.
            default:
                break;
        }
    }
    return raizes == 1;
}

// ---- elements by local name --------------------------------------------------

std::string_view nome_local(const pugi::xml_node& n) {
    // "nfe:prod" gives "prod", and a name without a colon is returned whole. The view points into
    // the document and lives as long as it does.
    std::string_view nome = n.name();
    const auto p = nome.rfind(':');
    return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

// The first element, anywhere below `raiz` in document order, with this local name.
pugi::xml_node primeiro_abaixo(const pugi::xml_node& raiz, std::string_view nome) {
    for (pugi::xml_node n = raiz.first_child(); n; n = seguinte(n, raiz)) {
        if (n.type() == pugi::node_element && nome_local(n) == nome) return n;
    }
    return {};
}

// Looks at direct children, unlike primeiro_abaixo, so a field of the same name deeper down is not
// picked up. A null parent gives a null node, which lets calls be nested and tested once at the
// end.
pugi::xml_node filho(const pugi::xml_node& pai, std::string_view nome) {
    if (!pai) return {};
    for (pugi::xml_node c = pai.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && nome_local(c) == nome) return c;
    }
    return {};
}

// The namespace the element's prefix (or the default one) is bound to, from
// the nearest declaration on it or its ancestors.
std::optional<std::string> namespace_de(const pugi::xml_node& el) {
    const std::string_view nome = el.name();
    const auto p = nome.rfind(':');
    const std::string atributo =
        p == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(nome.substr(0, p));
    // The walk ends at the document node, which is not an element. The first declaration met wins,
    // since an inner one overrides those of its ancestors.
    for (pugi::xml_node n = el; n && n.type() == pugi::node_element; n = n.parent()) {
        if (pugi::xml_attribute a = n.attribute(atributo.c_str())) return decodificar(a.value());
    }
    return std::nullopt;
}

// The text that stands first inside the element, trimmed; none when the
// element is missing, empty, or starts with an element, comment or instruction.
std::optional<std::string> texto_de(const pugi::xml_node& el) {
    if (!el) return std::nullopt;
    const pugi::xml_node primeiro = el.first_child();
    std::string t;
    // Ordinary text still carries its references and is decoded; CDATA is taken as it stands, so
    // "&amp;" inside it remains five characters.
    if (primeiro.type() == pugi::node_pcdata)
        t = decodificar(primeiro.value());
    else if (primeiro.type() == pugi::node_cdata)
        t = primeiro.value();
    else
        return std::nullopt;
    return std::string(dominio::aparar(t));
}

// A non-blank text, or none.
std::optional<std::string> opcional(const pugi::xml_node& pai, std::string_view nome) {
    // Missing and blank fields become the same empty result here, so callers have one case to
    // handle and can chain fallbacks.
    auto t = texto_de(filho(pai, nome));
    if (!t || t->empty()) return std::nullopt;
    return t;
}

// Builds on opcional, so a field that is present but blank is reported as not found, just like an
// absent one.
std::expected<std::string, ErroNfe> obrigatorio(const pugi::xml_node& pai, std::string_view nome) {
    auto t = opcional(pai, nome);
    if (!t) return xml_invalido("campo <" + std::string(nome) + "> não encontrado");
    return std::move(*t);
}

// ---- numbers -------------------------------------------------------------------

// Decimal digits with an optional leading "+", up to `maximo`.
std::optional<std::uint64_t> natural(std::string_view t, std::uint64_t maximo) {
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : t) {
        if (!dominio::eh_digito_ascii(c)) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests the limit before multiplying, so the check itself cannot overflow even when maximo
        // is the largest 64-bit value. With maximo 4294967295 and v 429496729, a next digit of 5
        // is accepted and a 6 is refused. The subtraction needs maximo to be at least 9.
        if (v > (maximo - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// One to thirteen digits, then optionally "." and up to `casas` digits; scaled by 10^casas.
std::expected<std::int64_t, ErroNfe> decimal(std::string_view t, int casas) {
    auto invalido = [&] { return xml_invalido("número inválido: " + std::string(t)); };
    std::size_t i = 0;
    std::int64_t inteiro = 0;
    while (i < t.size() && dominio::eh_digito_ascii(t[i])) {
        // A fourteenth integer digit is refused, leading zeros included. That keeps the whole part
        // below 10^13, so scaling by 10^4 for quantities still fits in 64 bits.
        if (i == 13) return invalido();
        inteiro = inteiro * 10 + (t[i++] - '0');
    }
    // A text that does not start with a digit fails here, which covers the empty text, ".5" and
    // any sign. Results are therefore zero or more.
    if (i == 0) return invalido();
    std::int64_t fracao = 0;
    int lidas = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && dominio::eh_digito_ascii(t[i])) {
            // Extra decimals are an error, not rounded away: "10.505" is not accepted as money.
            if (++lidas > casas) return invalido();
            fracao = fracao * 10 + (t[i++] - '0');
        }
    }
    // Anything left over makes the text invalid, such as a decimal comma, a thousands separator or
    // an exponent.
    if (i != t.size()) return invalido();
    std::int64_t escala = 1;
    for (int k = 0; k < casas; ++k) escala *= 10;
    // Pads the fraction to full width, so that "12.5" and "12.50" agree. With two places, "12.5"
    // has fracao 5 and lidas 1, becomes 50, and the result is 12 * 100 + 50 = 1250.
    for (int k = lidas; k < casas; ++k) fracao *= 10;
    return inteiro * escala + fracao;
}

// Money is held in cents: "10.50" gives 1050.
std::expected<Dinheiro, ErroNfe> dinheiro(std::string_view t) {
    return decimal(t, 2);
}
// Quantities are held in ten-thousandths of a unit: "1.5" gives 15000.
std::expected<std::int64_t, ErroNfe> quantidade(std::string_view t) {
    return decimal(t, 4);
}

// An optional money field: 0 when the element is missing; present, its text must be money.
std::expected<Dinheiro, ErroNfe> dinheiro_opcional(const pugi::xml_node& pai, std::string_view nome) {
    const pugi::xml_node el = filho(pai, nome);
    if (!el) return 0;
    // An element that is present but blank passes "" to dinheiro and is an error, whereas
    // soma_abaixo skips blank elements.
    return dinheiro(texto_de(el).value_or(""));
}

// The sum of every element with this local name below `grupo` that has a text.
std::expected<Dinheiro, ErroNfe> soma_abaixo(const pugi::xml_node& grupo, std::string_view nome) {
    Dinheiro soma = 0;
    if (!grupo) return soma;
    // Walks the whole subtree because the amount sits inside a further group whose name depends on
    // the tax situation. The local name must match in full, so longer names that merely begin the
    // same way are not added.
    for (pugi::xml_node n = grupo.first_child(); n; n = seguinte(n, grupo)) {
        if (n.type() != pugi::node_element || nome_local(n) != nome) continue;
        auto t = texto_de(n);
        if (!t || t->empty()) continue;
        auto v = dinheiro(*t);
        if (!v) return std::unexpected(v.error());
        auto s = dominio::somar(soma, *v);
        if (!s) return xml_invalido("valor de imposto fora do limite");
        soma = *s;
    }
    return soma;
}

// An unusable code is dropped without failing the note. "SEM GTIN" has eight characters and so
// passes the length test, but it is not all digits and gives none.
std::optional<std::string> codigo_de_barras(const pugi::xml_node& prod, std::string_view nome) {
    auto t = opcional(prod, nome);
    if (!t || t->size() < 8 || t->size() > 14 || !std::ranges::all_of(*t, dominio::eh_digito_ascii)) {
        return std::nullopt;
    }
    return t;
}

// ---- the note ----------------------------------------------------------------------

std::expected<ItemNfe, ErroNfe> ler_item(const pugi::xml_node& det, std::set<std::uint32_t>& numeros) {
    ItemNfe item;
    // A missing attribute reads as empty text, which natural refuses. The number is compared by
    // value later, so "1" and "01" count as the same item number.
    const auto nItem = natural(dominio::aparar(decodificar(det.attribute("nItem").value())), UINT32_MAX);
    if (!nItem) return xml_invalido("item sem número (nItem)");
    item.numero = static_cast<std::uint32_t>(*nItem);
    // The decisions of the confirmation name items by this number: two items
    // under one number could not be told apart, and one would take the other's
    // decision.
    if (!numeros.insert(item.numero).second) {
        return recusada("A nota repete o número de item " + std::to_string(item.numero) +
                        " (nItem): cada item precisa de um número só. Peça ao fornecedor o XML correto.");
    }

    const pugi::xml_node prod = filho(det, "prod");
    if (!prod) return xml_invalido("item sem <prod>");
    const pugi::xml_node imposto = filho(det, "imposto");

    Dinheiro despesas = 0;
    // Freight, insurance and other charges are each optional and add up to one figure: 10.00 and
    // 2.50 with no vOutro give 1250 cents.
    for (std::string_view nome : {"vFrete", "vSeg", "vOutro"}) {
        auto v = dinheiro_opcional(prod, nome);
        if (!v) return std::unexpected(v.error());
        auto s = dominio::somar(despesas, *v);
        if (!s) return xml_invalido("despesas fora do limite");
        despesas = *s;
    }
    item.despesas = despesas;

    // A note item without this group is accepted, and ipi and icms_st then keep the values ItemNfe
    // starts with.
    if (imposto) {
        auto ipi = soma_abaixo(filho(imposto, "IPI"), "vIPI");
        if (!ipi) return std::unexpected(ipi.error());
        item.ipi = *ipi;
        auto st = soma_abaixo(filho(imposto, "ICMS"), "vICMSST");
        if (!st) return std::unexpected(st.error());
        item.icms_st = *st;
    }

    auto xProd = obrigatorio(prod, "xProd");
    if (!xProd) return std::unexpected(xProd.error());
    item.descricao = limpar_texto(*xProd, 120);

    auto cProd = obrigatorio(prod, "cProd");
    if (!cProd) return std::unexpected(cProd.error());
    item.codigo = dominio::primeiros_caracteres(*cProd, 60);

    item.ean = codigo_de_barras(prod, "cEAN");
    item.ean_tributavel = codigo_de_barras(prod, "cEANTrib");

    std::optional<std::string> qTrib = opcional(prod, "qTrib");
    // Without a taxable quantity the commercial one stands in, so both quantities of the item come
    // out equal. This covers an absent or blank qTrib; one that is present but malformed fails
    // below.
    if (!qTrib) {
        auto qCom = obrigatorio(prod, "qCom");
        if (!qCom) return std::unexpected(qCom.error());
        qTrib = std::move(*qCom);
    }
    auto trib = quantidade(*qTrib);
    if (!trib) return std::unexpected(trib.error());
    item.quantidade_tributavel = *trib;

    // Neither code is required: a missing one is stored as empty text, and a longer one is cut to
    // its length.
    item.ncm = dominio::primeiros_caracteres(opcional(prod, "NCM").value_or(""), 8);
    item.cfop = dominio::primeiros_caracteres(opcional(prod, "CFOP").value_or(""), 4);

    auto uCom = obrigatorio(prod, "uCom");
    if (!uCom) return std::unexpected(uCom.error());
    item.unidade = dominio::primeiros_caracteres(*uCom, 6);

    auto qCom = obrigatorio(prod, "qCom");
    if (!qCom) return std::unexpected(qCom.error());
    auto q = quantidade(*qCom);
    if (!q) return std::unexpected(q.error());
    item.quantidade = *q;

    auto vProd = obrigatorio(prod, "vProd");
    if (!vProd) return std::unexpected(vProd.error());
    auto vp = dinheiro(*vProd);
    if (!vp) return std::unexpected(vp.error());
    item.valor_produtos = *vp;

    auto vDesc = dinheiro_opcional(prod, "vDesc");
    if (!vDesc) return std::unexpected(vDesc.error());
    item.desconto = *vDesc;
    return item;
}

std::expected<DuplicataNfe, ErroNfe> ler_duplicata(const pugi::xml_node& dup) {
    DuplicataNfe d;
    auto dVenc = obrigatorio(dup, "dVenc");
    if (!dVenc) return std::unexpected(dVenc.error());
    // The due date is validated but stored as the text that was read, so it keeps the form found
    // in the note.
    if (!dominio::data_de_texto(*dVenc)) return xml_invalido("vencimento de duplicata inválido");
    d.vencimento = std::move(*dVenc);
    d.numero = limpar_texto(opcional(dup, "nDup").value_or(""), 60);
    auto vDup = obrigatorio(dup, "vDup");
    if (!vDup) return std::unexpected(vDup.error());
    auto v = dinheiro(*vDup);
    if (!v) return std::unexpected(v.error());
    d.valor = *v;
    return d;
}

// The issue date's shape: ten characters, "-" as the 5th and 8th, digits elsewhere.
bool forma_de_data(std::string_view t) {
    // The fixed positions matter because ler_nfe later cuts the year and month out of this text by
    // index.
    if (t.size() != 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        if ((i == 4 || i == 7) ? t[i] != '-' : !dominio::eh_digito_ascii(t[i])) return false;
    }
    return true;
}

// A numeric field of the key read as a number, for comparison with the note's own.
std::optional<std::uint64_t> campo_da_chave(std::string_view chave, std::size_t inicio, std::size_t tamanho) {
    // Reading the field as a number drops the zeros that pad it in the key, so "001" equals series
    // 1. A field that is not numeric gives none, which compares unequal to every number.
    return natural(chave.substr(inicio, tamanho), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace

std::expected<NfeLida, ErroNfe> ler_nfe(std::string_view xml) {
    // The size is tested first, so an oversized file costs neither the byte scan nor the parse.
    if (xml.size() > tamanho_maximo_nfe) return xml_invalido("arquivo grande demais para uma nota");
    if (!bytes_aceitos(xml)) return xml_invalido(NAO_E_XML);

    // References are left as written so that they can be checked here: an
    // entity the parser does not know must fail, not pass as text.
    pugi::xml_document doc;
    // Document types, comments, instructions and the declaration are kept in the tree so that
    // arvore_aceita can see and count them. White space between elements is left out, as
    // parse_ws_pcdata is not set, and parse_escapes is absent so that references stay as written.
    const unsigned opcoes = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute |
                            pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi |
                            pugi::parse_declaration;
    const pugi::xml_parse_result lido = doc.load_buffer(xml.data(), xml.size(), opcoes, pugi::encoding_utf8);
    // This must pass before any text is used, since decodificar copies an unknown reference
    // through unchanged instead of reporting it.
    if (!lido || !arvore_aceita(doc)) return xml_invalido(NAO_E_XML);

    // Searched for at any depth, so the note is found whether it is the root's child or wrapped
    // together with its protocol.
    const pugi::xml_node inf = primeiro_abaixo(doc, "infNFe");
    if (!inf) return xml_invalido("não é um XML de NF-e (sem <infNFe>)");
    // An element with no namespace declaration in reach yields none, which also differs from
    // namespace_nfe and is refused.
    if (namespace_de(inf) != namespace_nfe) return xml_invalido("XML fora do padrão da NF-e (namespace)");

    NfeLida nota;
    auto chave = dominio::validar_chave_nfe(decodificar(inf.attribute("Id").value()));
    if (!chave) return Falha(ErroNfe::de(chave.error()));
    nota.chave = std::move(*chave);

    const pugi::xml_node ide = filho(inf, "ide");
    if (!ide) return xml_invalido("sem <ide>");

    auto mod = obrigatorio(ide, "mod");
    if (!mod) return std::unexpected(mod.error());
    if (*mod == "65")
        return recusada("Este XML é de uma NFC-e (cupom de consumidor), não de uma nota de compra.");
    if (*mod != "55") return recusada("Modelo de nota " + *mod + " não aceito na entrada.");

    auto tpNF = obrigatorio(ide, "tpNF");
    if (!tpNF) return std::unexpected(tpNF.error());
    if (*tpNF != "1") {
        return recusada(
            "A nota não é de saída do fornecedor (tpNF diferente de 1). Confira se é a nota de compra.");
    }

    auto nNF = obrigatorio(ide, "nNF");
    if (!nNF) return std::unexpected(nNF.error());
    auto numero = natural(*nNF, std::numeric_limits<std::uint64_t>::max());
    if (!numero) return xml_invalido("número da nota inválido");
    nota.numero = *numero;

    auto serieTexto = obrigatorio(ide, "serie");
    if (!serieTexto) return std::unexpected(serieTexto.error());
    auto serie = natural(*serieTexto, UINT32_MAX);
    if (!serie) return xml_invalido("série inválida");
    nota.serie = static_cast<std::uint32_t>(*serie);

    auto emissao = opcional(ide, "dhEmi");
    if (!emissao) emissao = opcional(ide, "dEmi");
    if (!emissao) return xml_invalido("sem data de emissão");
    // Keeps the date part of either form: "2024-05-10T14:30:00-03:00" becomes "2024-05-10". A
    // shorter text stays short and fails the shape test.
    nota.emissao = emissao->substr(0, 10);
    if (!forma_de_data(nota.emissao)) return xml_invalido("data de emissão inválida");

    const pugi::xml_node emit = filho(inf, "emit");
    if (!emit) return xml_invalido("sem emitente");
    auto cnpj = obrigatorio(emit, "CNPJ");
    if (!cnpj) return std::unexpected(cnpj.error());
    nota.emitente_cnpj = std::move(*cnpj);
    auto xNome = obrigatorio(emit, "xNome");
    if (!xNome) return std::unexpected(xNome.error());
    nota.emitente_nome = limpar_texto(*xNome, 120);

    // The recipient is optional, as a CNPJ or else a CPF. It is recorded and not compared with
    // anything here.
    if (const pugi::xml_node dest = filho(inf, "dest")) {
        nota.destinatario = opcional(dest, "CNPJ");
        if (!nota.destinatario) nota.destinatario = opcional(dest, "CPF");
    }

    auto cUF = obrigatorio(ide, "cUF");
    if (!cUF) return std::unexpected(cUF.error());

    const std::string_view k = nota.chave;
    // By position from zero, the key holds the state in 0-1, year 2-3, month 4-5, CNPJ 6-19, model
    // 20-21, series 22-24 and number 25-33. An issue date of 2024-05-10 must therefore meet "24"
    // and "05". The order of reading matters: all the fields compared must be filled in by now.
    const bool confere = cUF->size() == 2 && k.substr(0, 2) == *cUF &&
                         k.substr(2, 2) == nota.emissao.substr(2, 2) &&
                         k.substr(4, 2) == nota.emissao.substr(5, 2) && nota.emitente_cnpj.size() == 14 &&
                         k.substr(6, 14) == nota.emitente_cnpj && k.substr(20, 2) == "55" &&
                         campo_da_chave(k, 22, 3) == nota.serie && campo_da_chave(k, 25, 9) == nota.numero;
    if (!confere) {
        return recusada(
            "A chave de acesso não confere com os dados da nota (XML alterado?). Baixe o XML original.");
    }

    // Searched from the document and not from inf, because the protocol stands beside the note
    // rather than inside infNFe.
    const pugi::xml_node prot = primeiro_abaixo(doc, "infProt");
    if (!prot) {
        return recusada(
            "XML sem protocolo de autorização da SEFAZ. Peça ao fornecedor o XML autorizado ou baixe no "
            "portal da "
            "NF-e.");
    }
    // A missing status becomes empty text and is refused like any other status outside the two
    // accepted ones.
    const std::string cStat = opcional(prot, "cStat").value_or("");
    if (cStat != "100" && cStat != "150") {
        return recusada("A nota não está autorizada na SEFAZ (situação " + cStat + "). Não dê entrada.");
    }
    // Ties the authorization to this very note. A protocol without chNFe gives none and is refused
    // as well.
    if (opcional(prot, "chNFe") != nota.chave) return recusada("O protocolo é de outra nota.");
    auto nProt = obrigatorio(prot, "nProt");
    if (!nProt) return std::unexpected(nProt.error());
    nota.protocolo = std::move(*nProt);

    const pugi::xml_node totais = filho(filho(inf, "total"), "ICMSTot");
    if (!totais) return xml_invalido("sem totais");
    auto vNF = obrigatorio(totais, "vNF");
    if (!vNF) return std::unexpected(vNF.error());
    auto valor = dinheiro(*vNF);
    if (!valor) return std::unexpected(valor.error());
    nota.valor_total = *valor;

    // Shared by all the ler_item calls of this note, which is how a repeated item number is
    // noticed.
    std::set<std::uint32_t> numeros;
    for (pugi::xml_node det = inf.first_child(); det; det = det.next_sibling()) {
        if (det.type() != pugi::node_element || nome_local(det) != "det") continue;
        // Tested before reading another item, so a note with exactly itens_maximos_nfe items
        // passes and the next one stops it.
        if (nota.itens.size() == itens_maximos_nfe) return xml_invalido("nota com itens demais");
        auto item = ler_item(det, numeros);
        if (!item) return std::unexpected(item.error());
        nota.itens.push_back(std::move(*item));
    }
    if (nota.itens.empty()) return xml_invalido("nota sem itens");

    // Billing data is optional, and without it the list of instalments stays empty. Once a dup is
    // present, though, a bad date or amount in it fails the whole note.
    if (const pugi::xml_node cobr = filho(inf, "cobr")) {
        for (pugi::xml_node dup = cobr.first_child(); dup; dup = dup.next_sibling()) {
            if (dup.type() != pugi::node_element || nome_local(dup) != "dup") continue;
            if (nota.duplicatas.size() == duplicatas_maximas_nfe)
                return xml_invalido("nota com duplicatas demais");
            auto d = ler_duplicata(dup);
            if (!d) return std::unexpected(d.error());
            nota.duplicatas.push_back(std::move(*d));
        }
    }
    return nota;
}

// Copies the figures without rescaling: quantities stay in ten-thousandths and money in cents, so
// the receiving calculation must use the same scales.
dominio::ItemNota item_da_nota(const ItemNfe& item) {
    return dominio::ItemNota{.xProd = item.descricao,
                             .qCom = item.quantidade,
                             .qTrib = item.quantidade_tributavel,
                             .vProd = item.valor_produtos,
                             .vDesc = item.desconto,
                             .despesas = item.despesas,
                             .vIPI = item.ipi,
                             .vICMSST = item.icms_st};
}

}  // namespace balcora::integracoes
