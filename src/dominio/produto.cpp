/*
 * Checks and rewrites product and category input, stopping at the first rule that fails with a
 * typed error that mensagem turns into a Portuguese sentence. normalizar_produto works on its own
 * copy: the product's fields first, then the variations in list order, then the wholesale rule,
 * which relies on the sale price having passed. Size, colour and code go through their own checks,
 * while two local lists hold what earlier variations used, so that repeats are caught. Uniqueness
 * against stored products or categories is not decided here.
 */
#include "dominio/produto.hpp"

#include <algorithm>
#include <utility>

#include <unicode/uchar.h>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// The Tipo argument picks the overload, and std::unexpected converts to whichever std::expected
// with this error type the caller returns.
std::unexpected<ErroProduto> falha(ErroProduto::Tipo tipo, std::string texto = {}) {
    return std::unexpected(ErroProduto{tipo, std::move(texto)});
}

std::unexpected<ErroCategoria> falha(ErroCategoria::Tipo tipo) { return std::unexpected(ErroCategoria{tipo, {}}); }

bool aceito_em_tamanho_cor(char32_t c) {
    return eh_letra_ou_numero(c) || c == U' ' || c == U',' || c == U'-' || c == U'.' || c == U'/';
}

bool aceito_em_categoria(char32_t c) { return eh_letra_ou_numero(c) || c == U'-' || c == U'&' || c == U'/'; }

bool alfanumerico_ascii(char c) { return eh_digito_ascii(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool estoque_valido(std::int64_t n) { return n >= 0 && n <= maximo_estoque; }

// A short word whose letters are all capitals (TV, PET) keeps its case.
bool sigla(std::u32string_view palavra) {
    // The limit counts code points, not bytes. Digits and signs are skipped without counting as
    // letters: "R&B" has two capitals and keeps its case, "A4" has only one, and "TVs" fails at
    // the s.
    if (palavra.size() > 4) return false;
    int letras = 0;
    for (char32_t c : palavra) {
        if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) continue;
        if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE)) return false;
        ++letras;
    }
    return letras >= 2;
}

// A word runs from space to space, so only its very first character is raised: "cama/MESA" becomes
// "Cama/mesa". The test for capitals must come first, or "TV" would turn into "Tv".
std::string recasear(std::string_view palavra) {
    const std::u32string letras = caracteres(palavra);
    if (sigla(letras)) return std::string(palavra);
    return maiusculas(utf8(letras.substr(0, 1))) + minusculas(utf8(letras.substr(1)));
}

// Lower-case copies used only for comparing, held as two fields because a joined key would confuse
// "a" + "bc" with "ab" + "c".
struct VariacaoNormalizada {
    std::string chave_tamanho;
    std::string chave_cor;
};

}  // namespace

std::string mensagem(const ErroProduto& e) {
    using T = ErroProduto::Tipo;
    switch (e.tipo) {
        case T::descricao: return "Digite a descrição do produto (até 120 caracteres).";
        case T::atacado: return e.texto;
        case T::categoria: return "Escolha a categoria do produto.";
        case T::preco: return "O preço de venda precisa ser maior que zero.";
        case T::custo: return "O custo não pode ser negativo.";
        case T::garantia: return "A garantia pode ser de até 60 meses.";
        case T::sem_variacao:
            return "O produto precisa de pelo menos uma variação (ou deixe tamanho e cor em branco).";
        case T::variacoes_demais: return "Um produto pode ter no máximo 200 variações.";
        case T::tamanho_cor: return "Tamanho e cor podem ter até 20 caracteres, sem símbolos estranhos.";
        case T::variacao_repetida: return "A variação " + e.texto + " aparece duas vezes.";
        case T::codigo_barras:
            return "Código de barras " + e.texto + " inválido: confira os números (o último dígito não confere).";
        case T::codigo_invalido: return "Código " + e.texto + " inválido: use até 20 letras ou números.";
        case T::codigo_repetido: return "O código " + e.texto + " aparece em duas variações.";
        case T::estoque: return "Estoque inválido: use números inteiros de 0 a 1.000.000.";
    }
    return e.texto;
}

std::string mensagem(const ErroCategoria& e) {
    using T = ErroCategoria::Tipo;
    switch (e.tipo) {
        case T::vazio: return "Digite o nome da categoria.";
        case T::longo: return "O nome da categoria pode ter no máximo 40 caracteres.";
        case T::caracteres: return "Use só letras, números, espaço e os sinais - & / no nome da categoria.";
        case T::ja_existe: return "Já existe a categoria \"" + e.nome + "\".";
    }
    return {};
}

std::expected<std::string, ErroProduto> normalizar_tamanho_cor(std::string_view texto) {
    std::string normal = juntar_espacos(texto);
    const std::u32string letras = caracteres(normal);
    // Blank text passes, because all_of holds on an empty range; a product without size or colour
    // depends on this. The 20 are code points, counted after the spaces are joined.
    if (letras.size() > 20 || !std::ranges::all_of(letras, aceito_em_tamanho_cor)) {
        return falha(ErroProduto::Tipo::tamanho_cor);
    }
    return normal;
}

std::expected<void, ErroProduto> validar_codigo_produto(std::string_view codigo) {
    if (codigo.empty() || codigo.size() > 20 || !std::ranges::all_of(codigo, alfanumerico_ascii)) {
        return falha(ErroProduto::Tipo::codigo_invalido, std::string(codigo));
    }
    const bool so_digitos = std::ranges::all_of(codigo, eh_digito_ascii);
    const std::size_t n = codigo.size();
    // Only all-digit codes of these lengths need a matching check digit: "1234567890" has ten
    // digits and passes as a plain code, while 13 digits with a wrong last one are refused.
    if (so_digitos && (n == 8 || n == 12 || n == 13 || n == 14) && !gtin_confere(codigo)) {
        return falha(ErroProduto::Tipo::codigo_barras, std::string(codigo));
    }
    return {};
}

std::string rotulo_variacao(std::string_view tamanho, std::string_view cor) {
    if (!tamanho.empty() && !cor.empty()) return std::string(tamanho) + " \u00B7 " + std::string(cor);
    if (!tamanho.empty()) return std::string(tamanho);
    if (!cor.empty()) return std::string(cor);
    return "Único";
}

std::expected<DadosProduto, ErroProduto> normalizar_produto(DadosProduto p) {
    using T = ErroProduto::Tipo;
    p.descricao = juntar_espacos(p.descricao);
    const std::size_t letras = contar_caracteres(p.descricao);
    if (letras == 0 || letras > 120 || tem_controle(p.descricao)) return falha(T::descricao);
    if (p.categoria_id < 1) return falha(T::categoria);
    if (p.preco < 1) return falha(T::preco);
    if (p.custo < 0) return falha(T::custo);
    if (p.garantia_meses && *p.garantia_meses > 60) return falha(T::garantia);
    // An absent warranty compares unequal to 0, so only an explicit zero is turned into absent.
    if (p.garantia_meses == 0) p.garantia_meses.reset();
    if (p.variacoes.empty()) return falha(T::sem_variacao);
    if (p.variacoes.size() > maximo_variacoes) return falha(T::variacoes_demais);

    std::vector<VariacaoNormalizada> vistas;
    std::vector<std::string> codigos;
    vistas.reserve(p.variacoes.size());
    for (DadosVariacao& v : p.variacoes) {
        auto tamanho = normalizar_tamanho_cor(v.tamanho);
        if (!tamanho) return std::unexpected(tamanho.error());
        auto cor = normalizar_tamanho_cor(v.cor);
        if (!cor) return std::unexpected(cor.error());
        v.tamanho = maiusculas(*tamanho);
        // Full upper case can lengthen a size (ß becomes SS); what is stored must still fit 20.
        if (contar_caracteres(v.tamanho) > 20) return falha(T::tamanho_cor);
        v.cor = std::move(*cor);

        // Built from the upper-cased size and the tidied colour, so "p" with "Azul" and "P" with
        // "AZUL" give the same pair and the second is refused. Two variations with both fields
        // blank also clash, reported as "Único".
        VariacaoNormalizada chave{minusculas(v.tamanho), minusculas(v.cor)};
        const bool repetida = std::ranges::any_of(vistas, [&](const VariacaoNormalizada& o) {
            return o.chave_tamanho == chave.chave_tamanho && o.chave_cor == chave.chave_cor;
        });
        if (repetida) return falha(T::variacao_repetida, rotulo_variacao(v.tamanho, v.cor));
        vistas.push_back(std::move(chave));

        if (v.codigo) {
            // Trimming and upper-casing come before the check, as validar_codigo_produto requires,
            // and make "ab1" and "AB1" the same code in the search below. A code of white space
            // only becomes absent, which asks for an internal code.
            std::string codigo = maiusculas(aparar(*v.codigo));
            if (codigo.empty()) {
                v.codigo.reset();
            } else {
                if (auto ok = validar_codigo_produto(codigo); !ok) return std::unexpected(ok.error());
                if (std::ranges::find(codigos, codigo) != codigos.end()) return falha(T::codigo_repetido, codigo);
                codigos.push_back(codigo);
                v.codigo = std::move(codigo);
            }
        }

        // Both counts are checked before the reset below, so an existing variation with an
        // out-of-range initial stock is refused even though that number would be dropped.
        if (!estoque_valido(v.estoque_minimo) || !estoque_valido(v.estoque_inicial)) return falha(T::estoque);
        // Editing never creates stock: only a new variation starts with pieces.
        if (v.id) v.estoque_inicial = 0;
    }

    if (p.atacado) {
        if (p.atacado->minimo < 2 || p.atacado->minimo > 999) {
            return falha(T::atacado, std::string(frase_atacado_minimo));
        }
        // The sale price is at least 1 by now. The wholesale price must be strictly lower and
        // still at least 1, so a product priced at 1 cannot have one.
        if (p.atacado->preco < 1 || p.atacado->preco >= p.preco) {
            return falha(T::atacado, std::string(frase_atacado_preco));
        }
    }
    return p;
}

std::expected<std::string, ErroCategoria> normalizar_nome_categoria(std::string_view nome) {
    using T = ErroCategoria::Tipo;
    const std::string normal = juntar_espacos(nome);
    if (normal.empty()) return falha(T::vazio);
    if (!std::ranges::all_of(caracteres(normal), [](char32_t c) { return c == U' ' || aceito_em_categoria(c); })) {
        return falha(T::caracteres);
    }
    std::string resultado;
    std::size_t inicio = 0;
    // The last word sets inicio to size + 1, which ends the loop. For "TV led", fim 2 gives "TV"
    // and inicio 3; no space follows, so fim 6 gives "Led" and inicio 7 is past the size of 6.
    while (inicio <= normal.size()) {
        std::size_t fim = normal.find(' ', inicio);
        if (fim == std::string::npos) fim = normal.size();
        if (!resultado.empty()) resultado += ' ';
        resultado += recasear(std::string_view(normal).substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    // Measured on the recased text, since a change of case can lengthen it and this is the string
    // returned.
    if (contar_caracteres(resultado) > 40) return falha(T::longo);
    return resultado;
}

std::string termo_da_busca(std::string_view busca) {
    // Cut first, then trim: a code typed after 60 characters of text is not
    // searched. Only the start of the text is decoded, however long it is.
    std::u32string inicio;
    // UTF-8 uses at most 4 bytes a character, so 240 bytes hold the first 60 in full. A character
    // split by the cut has at least 237 bytes before it, hence 60 or more characters, and the loop
    // stops before reaching it.
    for (char32_t c : caracteres(busca.substr(0, std::min<std::size_t>(busca.size(), 60 * 4)))) {
        if (inicio.size() == 60) break;
        inicio += c;
    }
    return std::string(aparar(utf8(inicio)));
}

}  // namespace balcora::dominio
