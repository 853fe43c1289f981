#pragma once
// Brazilian taxpayer numbers: CPF (individual, 11 digits) and CNPJ (company,
// 14 characters, the first twelve possibly capital letters). One check
// accepts them typed with or without punctuation and gives one stored form.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace balcora::dominio {

enum class TipoDocumento : std::uint8_t { cpf, cnpj };

struct Documento {
    TipoDocumento tipo;
    std::string numero;  // 11 digits, or 14 characters: twelve digits or capitals and two digits
    bool operator==(const Documento&) const = default;
};

enum class ErroDocumento : std::uint8_t { tamanho, cpf_invalido, cnpj_invalido };
std::string mensagem(ErroDocumento e);

std::expected<Documento, ErroDocumento> validar_documento(std::string_view texto);
// ddd.ddd.ddd-dd or cc.ccc.ccc/cccc-dd.
std::string formatar_documento(const Documento& d);
// On receipts a CPF shows only its middle six digits ("***.456.789-**"); a CNPJ shows whole.
std::string documento_mascarado(const Documento& d);

}  // namespace balcora::dominio
