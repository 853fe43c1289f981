#pragma once
// Addresses of the cloud, Brazilian mobile numbers, identifiers and keys as
// the cloud sends them: small pure rules.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::nuvem {

// The text without every "/" at its end.
std::string sem_barras_finais(std::string_view texto);
// The base without its final "/" characters, then the path, unchanged.
std::string url_da_nuvem(std::string_view base, std::string_view caminho);
// Whether an address the cloud handed over may be contacted as storage: under
// base + "/storage/v1/object/" byte for byte, no "..", "@" or "\", at most 4,096 bytes.
bool url_do_armazenamento(std::string_view base, std::string_view url);
// Whether a base address may be used: HTTPS anywhere, plain HTTP only on 127.0.0.1.
bool base_aceita(std::string_view base);
// Plain HTTP on 127.0.0.1 (the tests' stand-in).
bool base_local(std::string_view base);

std::string so_digitos(std::string_view texto);
// "+55" and 11 digits: area code without a 0, the third digit 9.
std::optional<std::string> normalizar_celular(std::string_view texto);
// "(DD) NNNNN-NNNN" for 11 digits (or 13 beginning with 55); anything else unchanged.
std::string celular_para_exibir(std::string_view texto);
// "(DD) 9****-NNNN"; "(**) *****-****" for any other count of digits.
std::string mascarar_celular(std::string_view texto);

// A UUID in one of its four text forms: 32 hex digits, 8-4-4-4-12, that in braces, or "urn:uuid:" before it.
bool uuid_valido(std::string_view texto);
// The same UUID in hyphenated lower-case form, or none when the text is not one.
std::optional<std::string> normalizar_uuid(std::string_view texto);
// A new random UUID (version 4), lower case with hyphens.
std::string novo_uuid();

// Standard Base64 (with "+", "/" and "=" padding).
std::string base64(const std::uint8_t* dados, std::size_t n);
// Canonical standard Base64 only: padded, nothing else around it, re-encoding gives the same text.
std::optional<std::vector<std::uint8_t>> de_base64_estrito(std::string_view texto);

}  // namespace balcora::nuvem
