/*
 * Decodes, cleans and folds UTF-8 text, and computes check digits over digit lists. Functions that
 * look at characters go through one ICU-based walker, which hands each scalar value to a callback
 * along with its byte range, so callers can either rebuild the text or slice the original. Case
 * mapping takes a detour through UTF-16, the form ICU's string functions need. The category key
 * chains the space, case and accent steps, in that order.
 */
#include "dominio/texto.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace balcora::dominio {

namespace {

constexpr char32_t substituto = 0xFFFD;

// Walks the scalar values of a UTF-8 text, giving each with the byte range it came from.
template <class F>
void percorrer(std::string_view texto, F&& f) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(texto.data());
    const auto n = static_cast<std::int32_t>(texto.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t inicio = i;
        UChar32 c;
        // U8_NEXT moves i past at least one byte even on malformed input, so the loop ends; it
        // reports such input as a negative c.
        U8_NEXT(s, i, n, c);
        if (c < 0) c = substituto;
        f(static_cast<char32_t>(c), static_cast<std::size_t>(inicio), static_cast<std::size_t>(i));
    }
}

enum class Caixa { baixa, alta };

// Full case mapping of one character by itself (no neighbouring context, root locale).
void mapear_caixa(char32_t c, Caixa caixa, std::u32string& saida) {
    // Two UTF-16 units hold any code point: one for the basic plane, a surrogate pair above it.
    UChar entrada[2];
    std::int32_t n = 0;
    UBool erro_escrita = false;
    U16_APPEND(entrada, n, 2, static_cast<UChar32>(c), erro_escrita);
    if (erro_escrita) {
        saida.push_back(c);
        return;
    }
    UChar mapeado[8];  // full mappings are at most three characters long
    UErrorCode erro = U_ZERO_ERROR;
    // The empty locale name selects ICU's root locale, so the machine's language settings cannot
    // change the result. Since each character is mapped alone, a capital sigma becomes σ even at
    // the end of a word.
    const std::int32_t m = caixa == Caixa::baixa ? u_strToLower(mapeado, 8, entrada, n, "", &erro)
                                                  : u_strToUpper(mapeado, 8, entrada, n, "", &erro);
    if (U_FAILURE(erro) || m > 8) {
        saida.push_back(c);
        return;
    }
    // One character may come back as several, and each is appended; m counts UTF-16 units, so
    // U16_NEXT rejoins surrogate pairs.
    for (std::int32_t i = 0; i < m;) {
        UChar32 r;
        U16_NEXT(mapeado, i, m, r);
        saida.push_back(static_cast<char32_t>(r));
    }
}

std::string mapear_texto(std::string_view texto, Caixa caixa) {
    std::u32string saida;
    saida.reserve(texto.size());
    percorrer(texto, [&](char32_t c, std::size_t, std::size_t) { mapear_caixa(c, caixa, saida); });
    return utf8(saida);
}

}  // namespace

std::u32string caracteres(std::string_view texto) {
    std::u32string saida;
    saida.reserve(texto.size());
    percorrer(texto, [&](char32_t c, std::size_t, std::size_t) { saida.push_back(c); });
    return saida;
}

void acrescentar_utf8(std::string& destino, char32_t c) {
    // U8_APPEND_UNSAFE checks nothing, so surrogates and values above U+10FFFF must be replaced
    // before it; what remains fits the four bytes of buf.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = substituto;
    std::uint8_t buf[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
    destino.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string utf8(std::u32string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (char32_t c : texto) acrescentar_utf8(saida, c);
    return saida;
}

std::size_t contar_caracteres(std::string_view texto) {
    std::size_t n = 0;
    percorrer(texto, [&](char32_t, std::size_t, std::size_t) { ++n; });
    return n;
}

std::string primeiros_caracteres(std::string_view texto, std::size_t maximo) {
    // Cutting after decoding keeps multi-byte characters whole: the first 3 of "ação" are "açã",
    // five bytes.
    std::u32string cs = caracteres(texto);
    if (cs.size() > maximo) cs.resize(maximo);
    return utf8(cs);
}

bool eh_espaco(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool eh_controle(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool tem_controle(std::string_view texto) {
    bool achou = false;
    // The walk cannot be stopped early, so once achou is true it stays true to the end.
    percorrer(texto, [&](char32_t c, std::size_t, std::size_t) { achou = achou || eh_controle(c); });
    return achou;
}

bool eh_letra_ou_numero(char32_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto u = static_cast<UChar32>(c);
    // 170 (ª) and 178 (²) are the first code points past ASCII with each property, so the limits
    // only spare lookups. A sign such as × has neither and is refused.
    if (c >= 170 && u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    return c >= 178 && u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view aparar_inicio(std::string_view texto) {
    // Leading ASCII first: a space is skipped, anything else ends the search.
    std::size_t ascii = 0;
    for (; ascii < texto.size() && static_cast<unsigned char>(texto[ascii]) < 0x80; ++ascii)
        if (!eh_espaco(static_cast<unsigned char>(texto[ascii]))) return texto.substr(ascii);
    // What is left is empty or starts with a non-ASCII byte, so white space such as U+00A0 now
    // needs real decoding.
    texto.remove_prefix(ascii);
    // Stays at the end when only white space is found, which yields an empty view.
    std::size_t inicio = texto.size();
    bool achou = false;
    percorrer(texto, [&](char32_t c, std::size_t de, std::size_t) {
        if (!achou && !eh_espaco(c)) {
            inicio = de;
            achou = true;
        }
    });
    return texto.substr(inicio);
}

std::string_view aparar(std::string_view texto) {
    texto = aparar_inicio(texto);
    // Most texts end in an ASCII byte: a space there is dropped, anything
    // else ends the search, with no walk from the start.
    while (!texto.empty() && static_cast<unsigned char>(texto.back()) < 0x80) {
        // In UTF-8 a byte below 0x80 is always a whole character, so it can be judged from the
        // back without decoding.
        if (!eh_espaco(static_cast<unsigned char>(texto.back()))) return texto;
        texto.remove_suffix(1);
    }
    // fim follows the end of the last character that is not white space; whatever comes after it
    // is cut. For "a", U+00A0, space, the loop above drops the space and this walk stops fim at 1.
    std::size_t fim = 0;
    percorrer(texto, [&](char32_t c, std::size_t, std::size_t ate) {
        if (!eh_espaco(c)) fim = ate;
    });
    return texto.substr(0, fim);
}

std::string juntar_espacos(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    bool espaco_pendente = false;
    percorrer(texto, [&](char32_t c, std::size_t de, std::size_t ate) {
        if (eh_espaco(c)) {
            // A space is only remembered here and written when the next word arrives, so leading
            // and trailing ones vanish: "  a \t b " becomes "a b".
            espaco_pendente = !saida.empty();
            return;
        }
        if (espaco_pendente) saida.push_back(' ');
        espaco_pendente = false;
        // Malformed bytes pass as U+FFFD so the result is always valid UTF-8.
        if (c == substituto && texto.substr(de, ate - de) != "\xEF\xBF\xBD") {
            acrescentar_utf8(saida, c);
        } else {
            saida.append(texto.substr(de, ate - de));
        }
    });
    return saida;
}

std::string sem_espacos(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    percorrer(texto, [&](char32_t c, std::size_t de, std::size_t ate) {
        if (!eh_espaco(c)) saida.append(texto.substr(de, ate - de));
    });
    return saida;
}

std::string minusculas(std::string_view texto) { return mapear_texto(texto, Caixa::baixa); }

std::string maiusculas(std::string_view texto) { return mapear_texto(texto, Caixa::alta); }

char32_t sem_acento(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ã': case U'ä': return U'a';
        case U'ç': return U'c';
        case U'è': case U'é': case U'ê': case U'ë': return U'e';
        case U'ì': case U'í': case U'î': case U'ï': return U'i';
        case U'ñ': return U'n';
        case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': return U'o';
        case U'ù': case U'ú': case U'û': case U'ü': return U'u';
        default: return c;
    }
}

std::string chave_de(std::string_view texto) {
    std::u32string minus;
    // Lower case must come before the accent folding, because sem_acento knows only lower-case
    // letters: "É" becomes "é", then "e". "  Calça   JEANS" gives "calca jeans".
    for (char32_t c : caracteres(juntar_espacos(texto))) mapear_caixa(c, Caixa::baixa, minus);
    std::ranges::transform(minus, minus.begin(), sem_acento);
    return utf8(minus);
}

std::string somente_digitos(std::string_view texto) {
    std::string saida;
    for (char c : texto) {
        // Testing single bytes is enough, since every byte of a multi-byte UTF-8 character is 0x80
        // or higher and can't look like a digit.
        if (eh_digito_ascii(c)) saida.push_back(c);
    }
    return saida;
}

std::uint32_t soma_digito_gtin(std::span<const std::uint8_t> digitos) {
    std::uint32_t soma = 0;
    std::uint32_t peso = 3;
    // Weighting from the right gives the digit beside the check digit weight 3 whatever the code's
    // length.
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += *it * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return soma;
}

bool gtin_confere(std::string_view codigo) {
    const std::size_t n = codigo.size();
    // This length test also keeps the writes below inside digitos.
    if (n != 8 && n != 12 && n != 13 && n != 14) return false;
    std::uint8_t digitos[14];
    for (std::size_t i = 0; i < n; ++i) {
        if (!eh_digito_ascii(codigo[i])) return false;
        digitos[i] = static_cast<std::uint8_t>(codigo[i] - '0');
    }
    const std::uint32_t s = soma_digito_gtin(std::span(digitos, n - 1));
    // Brings the sum up to the next multiple of ten: 1234567890128 sums to 92 without its last
    // digit, so 8 is expected. For 12345670 the sum is 60, and the zero case avoids an impossible
    // digit 10.
    const std::uint32_t esperado = s % 10 == 0 ? 0 : 10 - s % 10;
    return digitos[n - 1] == esperado;
}

std::uint8_t digito_mod11(std::span<const std::uint32_t> valores, std::span<const std::uint32_t> pesos) {
    const std::size_t n = std::min(valores.size(), pesos.size());
    std::uint64_t soma = 0;
    // Each product is widened to 64 bits before it is added, so it cannot wrap at 32.
    for (std::size_t i = 0; i < n; ++i) soma += std::uint64_t{valores[i]} * pesos[i];
    const auto resto = static_cast<std::uint8_t>(soma % 11);
    // Remainders 2 to 10 give 9 down to 1, so the result is always one decimal digit. Values 1, 2,
    // 3 with weights 4, 3, 2 sum to 16, remainder 5, digit 6.
    return resto < 2 ? 0 : static_cast<std::uint8_t>(11 - resto);
}

}  // namespace balcora::dominio
