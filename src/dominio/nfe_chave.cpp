/*
 * Checks an invoice access key by its shape and check digit, and reads two numbers out of it.
 * validar_chave_nfe strips what surrounds the key, then tests length, characters and check digit
 * in that order, each test relying on the one before. The two field readers use fixed offsets and
 * do not validate the key, so they expect the stripped 44-character form it returns.
 */
#include "dominio/nfe_chave.hpp"

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

constexpr std::size_t tamanho_chave = 44;

// An unsigned decimal field of the key (a leading "+" is tolerated), 0 when it cannot be read.
std::uint32_t campo_numerico(std::string_view chave, std::size_t inicio, std::size_t tamanho) {
    if (chave.size() < inicio + tamanho) return 0;
    std::string_view campo = chave.substr(inicio, tamanho);
    if (campo.starts_with('+')) campo.remove_prefix(1);
    if (campo.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : campo) {
        if (!eh_digito_ascii(c)) return 0;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v > UINT32_MAX ? 0 : static_cast<std::uint32_t>(v);
}

}  // namespace

std::string mensagem(MotivoChaveNfe m) {
    switch (m) {
        case MotivoChaveNfe::tamanho: return "precisa ter 44 posições";
        case MotivoChaveNfe::caractere_invalido: return "caractere inválido";
        case MotivoChaveNfe::digito_nao_confere: return "dígito verificador não confere";
    }
    return "caractere inválido";
}

std::expected<std::string, MotivoChaveNfe> validar_chave_nfe(std::string_view texto) {
    std::string_view t = aparar(texto);
    while (t.starts_with("NFe")) t.remove_prefix(3);
    if (t.empty()) return std::unexpected(MotivoChaveNfe::tamanho);

    // The length is counted in the bytes as given: a stray byte is an invalid character, not a
    // longer key.
    const std::string chave = sem_espacos(t);
    if (chave.size() != tamanho_chave) return std::unexpected(MotivoChaveNfe::tamanho);

    for (std::size_t i = 0; i < tamanho_chave; ++i) {
        const std::size_t posicao = i + 1;
        const bool letra_aceita = posicao >= 7 && posicao <= 20 && chave[i] >= 'A' && chave[i] <= 'Z';
        // Capitals pass only at positions 7 to 20, so position 44 is sure to be a digit when it is
        // compared below.
        if (!eh_digito_ascii(chave[i]) && !letra_aceita) return std::unexpected(MotivoChaveNfe::caractere_invalido);
    }

    // Weights 2..9 repeating, from position 43 leftwards.
    std::uint32_t soma = 0;
    std::uint32_t peso = 2;
    for (std::size_t i = tamanho_chave - 1; i-- > 0;) {
        // A capital counts as its ASCII code minus 48, so 'A' adds 17 times the weight and '7'
        // adds 7 times.
        soma += static_cast<std::uint32_t>(chave[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const std::uint32_t resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0; a
    // sum of 500 leaves 5 and expects 6.
    const std::uint32_t esperado = resto < 2 ? 0 : 11 - resto;
    if (static_cast<std::uint32_t>(chave[tamanho_chave - 1] - '0') != esperado) {
        return std::unexpected(MotivoChaveNfe::digito_nao_confere);
    }
    return chave;
}

std::uint32_t serie_da_chave(std::string_view chave) { return campo_numerico(chave, 22, 3); }

std::uint32_t numero_da_chave(std::string_view chave) { return campo_numerico(chave, 25, 9); }

}  // namespace balcora::dominio
