#pragma once
// Update packages are accepted only with a signature in the minisign format:
// Ed25519 over the BLAKE2b-512 digest of the package ("ED"), made by the key
// whose public half the program carries, plus the global signature over the
// signature and its trusted comment. Anything that does not parse fails.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace balcora::nuvem {

struct ChavePublica {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> chave{};
};
// The public key as its Base64 line (56 characters), as the whole public-key
// file (an "untrusted comment:" line, then that line), or as the Base64 of that file.
std::optional<ChavePublica> ler_chave_publica(std::string_view texto);

// True only when the signature file (its text, or the Base64 of its text) parses and both signatures hold.
bool assinatura_confere(std::span<const std::uint8_t> pacote, std::string_view assinatura,
                        const ChavePublica& chave);

}  // namespace balcora::nuvem
