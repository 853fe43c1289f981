#pragma once
// This computer's identity on the shop's network: a self-signed ECDSA P-256
// certificate and its private key. Nobody checks these certificates through a
// chain; a certificate is known by its fingerprint (SHA-256 of its DER bytes)
// and trust is pinned at pairing.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rede/erro_rede.hpp"

namespace balcora::rede {

using Bytes = std::vector<std::uint8_t>;

struct IdentidadeRede {
    Bytes cert_der;
    Bytes chave_pkcs8;  // unencrypted PKCS#8, 138 bytes for P-256
};

inline constexpr std::string_view NOME_DNS_CERTIFICADO = "servidor.balcora.local";

// A fresh key pair and its certificate; `nome` (the computer name) goes into
// the commonName, cut to its first 60 characters.
std::expected<IdentidadeRede, ErroRede> gerar_identidade_rede(std::string_view nome);

// SHA-256 of the DER bytes in 64 lower-case hexadecimal characters.
std::string impressao(std::span<const std::uint8_t> cert_der);
// The first 16 characters in groups of four joined by "-".
std::string impressao_curta(std::string_view impressao);

// True when the key loads and is the one the certificate names: a server
// whose stored key does not match its certificate must not start.
bool chave_confere(const IdentidadeRede& id);

}  // namespace balcora::rede
