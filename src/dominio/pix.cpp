/*
 * Checks PIX keys and builds the text behind a PIX QR code. validar_chave_pix brings a key to the
 * form payload_pix expects; payload_pix itself only checks that the key fits. Name and city go
 * through texto_pix, which cuts them down to plain ASCII. The payload is a run of fields, each an
 * id, a two-digit length and a value, closed by a checksum over everything before it, so the
 * checksum has to come last.
 */
#include "dominio/pix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "dominio/documento.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// With a key of 77 bytes the account field holds 18 bytes for the identifier and 81 for the key,
// exactly the 99 that a two-digit length can state.
constexpr std::size_t maximo_chave = 77;
constexpr std::size_t maximo_nome = 25;
constexpr std::size_t maximo_cidade = 15;
constexpr Dinheiro maximo_valor = 999'999'999'999;

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool digito(char c) { return c >= '0' && c <= '9'; }
bool ascii_visivel(char c) { return c >= 33 && c <= 126; }

std::string minusculas_ascii(std::string_view t) {
    std::string s(t);
    std::ranges::transform(s, s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

bool chave_aleatoria(std::string_view t) {
    constexpr std::array<std::size_t, 5> tamanhos{8, 4, 4, 4, 12};
    std::size_t parte = 0;
    std::size_t inicio = 0;
    while (true) {
        const std::size_t fim = t.find('-', inicio);
        const std::string_view pedaco = t.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio);
        // The bound is tested first, so a sixth piece is refused before it could index past the
        // five sizes.
        if (parte >= tamanhos.size() || pedaco.size() != tamanhos[parte] || !std::ranges::all_of(pedaco, hexadecimal)) {
            return false;
        }
        ++parte;
        if (fim == std::string_view::npos) break;
        inicio = fim + 1;
    }
    return parte == tamanhos.size();
}

bool email_aceito(std::string_view t) {
    if (t.size() > maximo_chave || !std::ranges::all_of(t, ascii_visivel)) return false;
    // The caller has already found an at sign; a second one, or no dot after the first, is
    // refused.
    const std::size_t arroba = t.find('@');
    if (arroba == 0) return false;
    const std::string_view dominio = t.substr(arroba + 1);
    return dominio.find('.') != std::string_view::npos && dominio.find('@') == std::string_view::npos;
}

std::expected<std::string, ErroPix> telefone(std::string_view t) {
    const auto aceito = [](char c) { return digito(c) || c == ' ' || c == '(' || c == ')' || c == '-'; };
    if (!std::ranges::all_of(t.substr(1), aceito)) return std::unexpected(ErroPix::chave_invalida);
    const std::string digitos = somente_digitos(t);
    // "+55 (11) 98765-4321" gives 13 digits and comes back as +5511987654321; 12 digits is the
    // same with an eight-digit number.
    if ((digitos.size() != 12 && digitos.size() != 13) || !digitos.starts_with("55")) {
        return std::unexpected(ErroPix::chave_invalida);
    }
    return "+" + digitos;
}

// Latin letters with the accents the payload cannot carry, folded to their base letter; Ñ and ñ
// and every other letter beyond ASCII are left as they are, to be dropped.
char32_t sem_acento_pix(char32_t c) {
    if (c == U'ñ' || c == U'Ñ') return c;
    if (c >= U'À' && c <= U'Ü' && c != U'×') {
        // Capitals are folded through their lower-case form, 0x20 above, and brought back: Ç to ç
        // to c to C. The multiplication sign sits in this range but is no letter.
        const char32_t base = sem_acento(c + 0x20);
        return base < 128 ? base - 0x20 : c;
    }
    return sem_acento(c);
}

bool aceito_no_payload(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U' ' || c == U'-' ||
           c == U'.';
}

// Writes "5904LOJA" for id 59 and value LOJA. The value must stay under 100 bytes, or the length
// would take three digits and shift what follows.
void campo(std::string& payload, std::string_view id, std::string_view valor) {
    payload += fmt::format("{}{:02}{}", id, valor.size(), valor);
}

}  // namespace

std::string mensagem(ErroPix e) {
    switch (e) {
        case ErroPix::chave_invalida:
            return "Chave PIX inválida. Use CPF, CNPJ, e-mail, celular com DDD (ex.: +5511987654321) ou a chave aleatória.";
        case ErroPix::sem_nome: return "Informe o nome de quem recebe o PIX.";
        case ErroPix::sem_cidade: return "Informe a cidade de quem recebe o PIX.";
        case ErroPix::valor_invalido: return "Valor do PIX inválido.";
    }
    return "Valor do PIX inválido.";
}

std::expected<std::string, ErroPix> validar_chave_pix(std::string_view texto) {
    const std::string_view t = aparar(texto);
    if (chave_aleatoria(t)) return minusculas_ascii(t);
    // A text with an at sign is an e-mail or nothing: never a telephone or a document.
    if (t.find('@') != std::string_view::npos) {
        if (!email_aceito(t)) return std::unexpected(ErroPix::chave_invalida);
        return minusculas_ascii(t);
    }
    // Without the plus sign a telephone is read as a document, so 11 bare digits are judged as a
    // CPF.
    if (t.starts_with('+')) return telefone(t);
    const auto documento = validar_documento(t);
    if (!documento) return std::unexpected(ErroPix::chave_invalida);
    return documento->numero;
}

std::string texto_pix(std::string_view texto, std::size_t maximo) {
    std::string limpo;
    for (char32_t c : caracteres(texto)) {
        const char32_t base = sem_acento_pix(c);
        // Dropping comes before joining spaces because a dropped sign leaves a gap: "A & B" first
        // keeps two spaces between the letters, then one.
        if (aceito_no_payload(base)) limpo.push_back(static_cast<char>(base));
    }
    // What is left is ASCII, so characters and bytes are the same count.
    std::string saida = juntar_espacos(limpo).substr(0, maximo);
    while (saida.ends_with(' ')) saida.pop_back();
    return saida;
}

std::expected<std::string, ErroPix> payload_pix(std::string_view chave, std::string_view nome, std::string_view cidade,
                                                Dinheiro valor) {
    const std::string n = texto_pix(nome, maximo_nome);
    if (n.empty()) return std::unexpected(ErroPix::sem_nome);
    const std::string c = texto_pix(cidade, maximo_cidade);
    if (c.empty()) return std::unexpected(ErroPix::sem_cidade);
    if (valor < 1 || valor > maximo_valor) return std::unexpected(ErroPix::valor_invalido);
    // A key that is empty, too long for its two-digit length or not plain ASCII would corrupt the
    // payload; the stored forms never are.
    if (chave.empty() || chave.size() > maximo_chave || !std::ranges::all_of(chave, ascii_visivel)) {
        return std::unexpected(ErroPix::chave_invalida);
    }

    std::string conta;
    campo(conta, "00", "br.gov.bcb.pix");
    campo(conta, "01", chave);
    std::string adicional;
    campo(adicional, "05", "***");

    std::string payload;
    campo(payload, "00", "01");
    campo(payload, "26", conta);
    campo(payload, "52", "0000");
    campo(payload, "53", "986");
    // 1050 centavos is written 10.50 and 5 is 0.05; the range check above keeps the remainder from
    // being negative.
    campo(payload, "54", fmt::format("{}.{:02}", valor / 100, valor % 100));
    campo(payload, "58", "BR");
    campo(payload, "59", n);
    campo(payload, "60", c);
    campo(payload, "62", adicional);
    payload += "6304";
    // The checksum also covers its own id and length, 6304, so these are added first; padding to
    // four digits keeps that length true.
    payload += fmt::format("{:04X}", crc16_pix(payload));
    return payload;
}

// CRC-16 with polynomial 0x1021 and start value 0xFFFF, high bit first; "123456789" gives 0x29B1.
std::uint16_t crc16_pix(std::string_view bytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

}  // namespace balcora::dominio
