#pragma once
// Helpers for the users' tests: a migrated in-memory store and password
// hashes made with the smallest Argon2 cost, so tests do not pay for a full
// hash each time they need a user.
#include <sodium.h>

#include <string>

#include "dados/banco.hpp"
#include "dados/usuarios.hpp"

namespace balcora::teste {

inline std::string hash_barato(const std::string& senha) {
    if (sodium_init() < 0) return {};
    char saida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(saida, senha.data(), senha.size(), 1, 8192, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return saida;
}

inline std::int64_t criar_usuario(const dados::Banco& banco, const std::string& login, const std::string& perfil,
                                  const std::string& senha, std::optional<std::string> permissoes = std::nullopt) {
    auto id = dados::inserir_usuario(
        banco, dados::NovaLinhaUsuario{login, "Nome de " + login, perfil, hash_barato(senha), permissoes, {}});
    return id ? *id : -1;
}

inline void sql(const dados::Banco& banco, const std::string& texto) {
    auto c = banco.pool->emprestar();
    if (c) (void)(*c)->executar_script(texto);
}

}  // namespace balcora::teste
