#pragma once
// SPAKE2 over Ed25519 for pairing (the station is side A, the server side B)
// and the key-confirmation proofs over both certificate fingerprints.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rede/identidade.hpp"

namespace balcora::rede {

using Chave32 = std::array<std::uint8_t, 32>;
using Mensagem33 = std::array<std::uint8_t, 33>;

enum class Lado : std::uint8_t { A, B };

struct Spake2 {
    Lado lado;
    Chave32 senha;         // the password's scalar
    Chave32 senha_digest;  // SHA-256 of the code's text, bound into the key
    Chave32 segredo;   // this exchange's secret scalar
    Mensagem33 mensagem;
};

// Fresh secret from the system random source.
Spake2 iniciar_spake2(Lado lado, std::string_view codigo);
// The same with a given 64-byte secret (reduced modulo the group order): for
// the known-answer tests.
Spake2 iniciar_spake2_com(Lado lado, std::string_view codigo, std::span<const std::uint8_t, 64> aleatorio);
inline Spake2 iniciar_spake2_caixa(std::string_view codigo) { return iniciar_spake2(Lado::A, codigo); }

// The shared key, or none when the other side's message is refused.
std::optional<Chave32> terminar_spake2(const Spake2& estado, std::span<const std::uint8_t> recebida);

enum class PapelProva : std::uint8_t { caixa, servidor };
// HMAC-SHA256 over label | X | Y (X: the server's fingerprint, Y: the station's).
Chave32 calcular_prova(const Chave32& chave, PapelProva papel, std::string_view x, std::string_view y);
// Looks at every byte; false for any length other than 32.
bool conferir_prova(const Chave32& chave, PapelProva papel, std::string_view x, std::string_view y,
                    std::span<const std::uint8_t> recebida);

}  // namespace balcora::rede
