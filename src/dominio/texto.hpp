#pragma once
// Small text operations that every rule uses before checking what the user
// typed: white space collapsing, case mapping, the category key, digits only,
// and the two weighted-sum check digits. Texts are UTF-8; lengths are counted
// in Unicode scalar values, never in bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace balcora::dominio {

// UTF-8 to scalar values; a byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string caracteres(std::string_view texto);
std::string utf8(std::u32string_view texto);
void acrescentar_utf8(std::string& destino, char32_t c);
std::size_t contar_caracteres(std::string_view texto);
// The first `maximo` characters of the text (the whole text when shorter); a malformed sequence as U+FFFD.
std::string primeiros_caracteres(std::string_view texto, std::size_t maximo);

// Unicode White_Space (tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool eh_espaco(char32_t c);
// A code point below 32 or from 127 to 159.
bool eh_controle(char32_t c);
bool tem_controle(std::string_view texto);
// An ASCII letter or digit, or a letter or number of any script: from U+00AA on with the
// Alphabetic property, or from U+00B2 on with a numeric type.
bool eh_letra_ou_numero(char32_t c);

// White space removed at both ends / at the start only.
std::string_view aparar(std::string_view texto);
std::string_view aparar_inicio(std::string_view texto);
// The words of the text, split at white space, joined by single spaces.
std::string juntar_espacos(std::string_view texto);
// Every white-space character removed; every other byte kept as it was (malformed ones too).
std::string sem_espacos(std::string_view texto);

// Full Unicode case mapping of each character on its own, without locale (İ gives i + U+0307,
// ß gives SS).
std::string minusculas(std::string_view texto);
std::string maiusculas(std::string_view texto);

// Folds the accented lower-case Latin-1 letters (à..ü, ç, ñ) to their base letter; every other
// character, upper-case accented letters included, stays.
char32_t sem_acento(char32_t c);
// The category key: words joined by single spaces, lower case, without accents.
std::string chave_de(std::string_view texto);
inline std::string chave_de_busca(std::string_view texto) { return chave_de(texto); }

// ASCII-only classes, for fields whose every byte must be plain ASCII.
constexpr bool eh_digito_ascii(char c) { return c >= '0' && c <= '9'; }
constexpr char minuscula_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The ASCII digits 0 to 9 of the text, in order; everything else (other scripts' digits too) dropped.
std::string somente_digitos(std::string_view texto);

// GS1 weighted sum: from the rightmost digit leftwards, weights 3, 1, 3, 1, ...
std::uint32_t soma_digito_gtin(std::span<const std::uint8_t> digitos);
// A barcode of 8, 12, 13 or 14 ASCII digits whose last digit is the GS1 check digit of the others.
bool gtin_confere(std::string_view codigo);
// Σ valor × peso over the shorter of the two; 0 when the sum mod 11 is 0 or 1, else 11 − (sum mod 11).
std::uint8_t digito_mod11(std::span<const std::uint32_t> valores, std::span<const std::uint32_t> pesos);

}  // namespace balcora::dominio
