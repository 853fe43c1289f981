/*
 * Makes a fresh random Ed25519 key pair and key id for each object, then writes both sides of a
 * minisign check: publica() gives the key text and assinar() the four-line signature for a
 * package. The two match only when they come from the same object, so a second object serves as a
 * foreign key.
 */
#pragma once
// A signing key pair made by the test itself, writing signatures and public
// keys in the minisign text format the updater checks.
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nuvem/enderecos.hpp"

namespace balcora::teste {

class ChaveAssinatura {
public:
    ChaveAssinatura() {
        // A negative result alone means failure; later objects get 1, already initialised.
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(publica_.data(), secreta_.data());
        randombytes_buf(id_.data(), id_.size());
    }
    // The public-key file: comment line and the Base64 of "Ed" ‖ id ‖ key.
    std::string publica() const {
        std::vector<std::uint8_t> b{'E', 'd'};
        b.insert(b.end(), id_.begin(), id_.end());
        b.insert(b.end(), publica_.begin(), publica_.end());
        return "untrusted comment: chave de teste\n" + nuvem::base64(b.data(), b.size()) + "\n";
    }
    std::string assinar(std::string_view pacote, std::string_view comentario = "timestamp:1 file:pacote") const {
        // The signature covers the 64-byte BLAKE2b digest, not the package itself, which the "ED"
        // tag below announces.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
        crypto_generichash(resumo.data(), resumo.size(), reinterpret_cast<const std::uint8_t*>(pacote.data()),
                           pacote.size(), nullptr, 0);
        std::array<std::uint8_t, 64> sig{};
        crypto_sign_detached(sig.data(), nullptr, resumo.data(), resumo.size(), secreta_.data());
        std::vector<std::uint8_t> linha{'E', 'D'};
        linha.insert(linha.end(), id_.begin(), id_.end());
        linha.insert(linha.end(), sig.begin(), sig.end());
        // The second signature covers the first one followed by the trusted comment, so changing
        // either breaks it. The comment must stay on one line, or the four-line layout shifts.
        std::vector<std::uint8_t> global_msg(sig.begin(), sig.end());
        global_msg.insert(global_msg.end(), comentario.begin(), comentario.end());
        std::array<std::uint8_t, 64> global{};
        crypto_sign_detached(global.data(), nullptr, global_msg.data(), global_msg.size(), secreta_.data());
        return "untrusted comment: assinatura de teste\n" + nuvem::base64(linha.data(), linha.size()) +
               "\ntrusted comment: " + std::string(comentario) + "\n" + nuvem::base64(global.data(), global.size()) +
               "\n";
    }

private:
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publica_{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secreta_{};
    std::array<std::uint8_t, 8> id_{};
};

}  // namespace balcora::teste
