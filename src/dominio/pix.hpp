#pragma once
// The store's static PIX key and the "copia e cola" payload the till shows as
// text and QR code: EMV tag-length-value fields of the Brazilian central
// bank's BR Code, closed by a CRC-16.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

// The store's static PIX: the key as validar_chave_pix normalised it, and the receiver's name and city
// that the payload carries.
struct DadosPix {
    std::string chave{};
    std::string nome{};
    std::string cidade{};
    bool operator==(const DadosPix&) const = default;
};
// Every key required and none other; also read from the array of the three texts.
inline auto descrever(registro::De<DadosPix>) {
    return registro::estrito("DadosPix", registro::campo("chave", &DadosPix::chave),
                             registro::campo("nome", &DadosPix::nome), registro::campo("cidade", &DadosPix::cidade))
        .tambem_lista();
}

enum class ErroPix : std::uint8_t { chave_invalida, sem_nome, sem_cidade, valor_invalido };
std::string mensagem(ErroPix e);

// The key in its stored form: a random key (8-4-4-4-12 hexadecimal) or an e-mail in lower case,
// a mobile number as "+55" and its national digits, or a CPF/CNPJ as its bare characters.
std::expected<std::string, ErroPix> validar_chave_pix(std::string_view texto);
// The name or city reduced to what the payload may carry: Latin accents folded, only A-Z, a-z,
// 0-9, space, "-" and "."; single spaces; at most `maximo` characters.
std::string texto_pix(std::string_view texto, std::size_t maximo);
// The payload for an amount of R$ 0,01 to R$ 9.999.999.999,99. The key is expected already in its
// stored form.
std::expected<std::string, ErroPix> payload_pix(std::string_view chave, std::string_view nome, std::string_view cidade,
                                                Dinheiro valor);
// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
std::uint16_t crc16_pix(std::string_view bytes);

}  // namespace balcora::dominio
