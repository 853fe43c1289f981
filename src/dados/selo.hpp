#pragma once
// The users' integrity seal: a keyed digest of the columns of each user row
// that decide who may log in and what they may do. The key never enters the
// database: it lives in `usuarios.selo` in the data folder, protected by the
// vault, and in memory in the database handle.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cofre/cofre.hpp"
#include "dados/banco.hpp"
#include "dados/usuarios_linha.hpp"

namespace balcora::dados {

inline constexpr std::string_view ARQUIVO_CHAVE_SELO = "usuarios.selo";

// Outcome of the start-up check.
struct SituacaoSelo {
    enum class Tipo { Intacto, Falhou, Violados };
    Tipo tipo = Tipo::Intacto;
    std::vector<std::int64_t> violados;  // ascending ids, only for Violados

    static SituacaoSelo intacto() { return {Tipo::Intacto, {}}; }
    static SituacaoSelo falhou() { return {Tipo::Falhou, {}}; }
    friend bool operator==(const SituacaoSelo&, const SituacaoSelo&) = default;
};

// 64 lower-case hexadecimal characters; the row's own `selo` is not used.
std::string selo_do_usuario(const ChaveSelo& chave, const LinhaUsuario& linha);
// 32 lower-case hexadecimal characters naming the key.
std::string id_da_chave_do_selo(const ChaveSelo& chave);

// Reads the key from the data folder, or makes, protects and writes a new one
// when the file is missing or cannot be opened here. Fails with a sentence.
std::expected<ChaveSelo, std::string> chave_do_selo(const std::filesystem::path& pasta, cofre::Cofre& cofre);

// The rows as the seal reads them (one user, or all), ordered by id.
Resultado<std::vector<LinhaUsuario>> ler_usuarios_do_selo(const Conexao& c, std::optional<std::int64_t> id);
Resultado<std::vector<LinhaUsuario>> ler_usuarios_do_selo(Pool& pool, std::optional<std::int64_t> id);

// Recomputes and stores the seals on the given connection (inside the
// caller's transaction when it has one).
Resultado<void> gravar_selos(const Conexao& c, const ChaveSelo& chave, std::optional<std::int64_t> id);

// Seals with the key held by the handle; writes nothing when none is held.
Resultado<void> selar_usuarios(const Banco& banco, std::optional<std::int64_t> id);

// Ids whose stored seal is missing or differs, in row order.
std::vector<std::int64_t> usuarios_violados(const ChaveSelo& chave, const std::vector<LinhaUsuario>& linhas);

// The start-up check: loads the key into the handle, records the key id and
// reports the users whose seal fails. Never fails: problems give Falhou.
SituacaoSelo conferir_selos(const Banco& banco, const std::filesystem::path& pasta, std::string_view computador,
                            cofre::Cofre& cofre);

}  // namespace balcora::dados
