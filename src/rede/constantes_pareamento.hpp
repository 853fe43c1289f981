#pragma once
// Every fixed text of the pairing cryptography in one place. Changing any of
// them breaks pairing between computers of different versions: the lengths
// are asserted and the known-answer tests pin the derived values.
#include <string_view>

namespace balcora::rede::pareamento {

// The two sides' identities, bound into the shared key.
inline constexpr std::string_view IDENTIDADE_A = "balcora/caixa/v001";
inline constexpr std::string_view IDENTIDADE_B = "balcora/servidor/v001";
static_assert(IDENTIDADE_A.size() == 18);
static_assert(IDENTIDADE_B.size() == 21);

// Labels of the two key-confirmation proofs.
inline constexpr std::string_view ROTULO_PROVA_CAIXA = "balcora pareamento prova caixa 1";
inline constexpr std::string_view ROTULO_PROVA_SERVIDOR = "balcora pareamento prova servidor 1";
static_assert(ROTULO_PROVA_CAIXA.size() == 32);
static_assert(ROTULO_PROVA_SERVIDOR.size() == 35);

// The seeds hashed onto the curve for SPAKE2's fixed elements M and N, and
// the domain of the password's mapping to a scalar.
inline constexpr std::string_view SEMENTE_M = "balcora spake2 ed25519 elemento M";
inline constexpr std::string_view SEMENTE_N = "balcora spake2 ed25519 elemento N";
inline constexpr std::string_view DOMINIO_SENHA = "balcora spake2 ed25519 senha";

}  // namespace balcora::rede::pareamento
