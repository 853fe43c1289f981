#pragma once
// The store's backup key as the user meets it: its short public id, and the
// recovery key text (52 Base32 characters of the key and four check
// characters, shown in 14 groups of four) in both directions.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backup/formato.hpp"

namespace balcora::backup {

// Mixed into every key id, so an id names a backup key and nothing else.
inline constexpr std::string_view ROTULO_ID_CHAVE = "Balcora chave de backup v1.0";
static_assert(ROTULO_ID_CHAVE.size() == 28);

// 16 lower-case hexadecimal characters: the start of SHA-256(label ‖ key).
std::string id_da_chave(const Chave& chave);

// "ABCD-EFGH-…-1F2E": 56 characters in 14 groups joined by "-".
std::string texto_chave_recuperacao(const Chave& chave);

// Reads a typed recovery key: only ASCII letters and digits count, in any
// case; refuses a wrong length, a character outside Base32 or wrong check characters.
std::expected<Chave, ErroBackup> ler_chave_recuperacao(std::string_view digitado);

// A new key from the random source; GerarChave when it fails.
std::expected<Chave, ErroBackup> gerar_chave(const FonteAleatoria& aleatorio = aleatorio_do_sistema);

// The companion file of a prepared restore: the key that opened the backup,
// protected for this computer, with its id.
struct ChaveRestaurada {
    std::string id;
    Bytes protegida;
};
// {"id":"…","protegida":"<lower-case hex>"}, compact.
std::string escrever_chave_restaurada(const ChaveRestaurada& c);
// Members found by name; hexadecimal of either case; none for anything else.
std::optional<ChaveRestaurada> ler_chave_restaurada(std::string_view texto);

}  // namespace balcora::backup
