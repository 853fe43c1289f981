#pragma once
// Passwords are never stored: only a self-describing Argon2 hash in the PHC
// string form ($argon2id$v=19$m=…,t=…,p=…$salt$hash). New hashes are made
// with libsodium; stored texts are checked with the reference Argon2 library,
// which computes every variant and version a text may name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dados/erro.hpp"

namespace balcora::dados {

// The parameters every new hash is made with.
inline constexpr std::uint32_t SENHA_MEMORIA_KIB = 19456;
inline constexpr std::uint32_t SENHA_PASSADAS = 2;
inline constexpr std::uint32_t SENHA_LINHAS = 1;
// A stored text asking for more than this is refused instead of computed: a
// hash text edited by hand must not make a login allocate without bound.
inline constexpr std::uint32_t SENHA_MEMORIA_MAXIMA_KIB = 65536;  // 64 MiB
inline constexpr std::uint32_t SENHA_PASSADAS_MAXIMAS = 10;
inline constexpr std::uint32_t SENHA_LINHAS_MAXIMAS = 16;

// A PHC text taken apart.
struct TextoPhc {
    std::string algoritmo;     // argon2d, argon2i or argon2id
    std::uint32_t versao = 0;  // 16 when the text has no v= field
    std::uint32_t memoria_kib = 0;
    std::uint32_t passadas = 0;
    std::uint32_t linhas = 0;
    std::vector<std::uint8_t> chave_id;  // keyid=, empty when absent; names a key, carries none
    std::vector<std::uint8_t> dados;     // data=, the associated data; empty when absent
    std::vector<std::uint8_t> sal;
    std::vector<std::uint8_t> hash;
};

// Parses a PHC Argon2 text; none on any malformed piece.
std::optional<TextoPhc> ler_texto_phc(std::string_view texto);

// Hashes a new password with fresh random salt; Invalido("não foi possível proteger a senha") on failure.
Resultado<std::string> proteger_senha(std::string_view senha);

// True exactly when `senha` matches `armazenado`; every problem is a false.
bool conferir_senha(std::string_view senha, std::string_view armazenado);

// How many Argon2 computations this process has made (hashes and
// verifications): every login attempt must cost the same, whatever the login
// or the password, and the demonstration starts without any.
std::uint64_t calculos_de_senha();

}  // namespace balcora::dados
