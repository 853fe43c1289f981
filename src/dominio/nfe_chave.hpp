#pragma once
// The 44-character access key of an NF-e or NFC-e and its modulo-11 check
// digit. Positions 7 to 20 hold the issuer's CNPJ, which may carry capitals.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace balcora::dominio {

// Why a key was refused; the caller completes the phrase into its own sentence.
enum class MotivoChaveNfe : std::uint8_t { tamanho, caractere_invalido, digito_nao_confere };
// "precisa ter 44 posições", "caractere inválido", "dígito verificador não confere".
std::string mensagem(MotivoChaveNfe m);

// Accepts the key trimmed, after any leading "NFe" (the Id attribute form) and with white space
// anywhere inside (keys printed in groups of four); gives the 44 characters.
std::expected<std::string, MotivoChaveNfe> validar_chave_nfe(std::string_view texto);
// Série (positions 23 to 25) and number (26 to 34); 0 when the key is short or they are not digits.
std::uint32_t serie_da_chave(std::string_view chave);
std::uint32_t numero_da_chave(std::string_view chave);

}  // namespace balcora::dominio
