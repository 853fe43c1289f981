#pragma once
// What the backups keep in and take from the database: the settings row
// `backup_config` (settings, the protected store key, the cloud columns),
// the consistent snapshot of the live database, the integrity check of a
// copy, and the edits that fit a restored database to this computer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/pool.hpp"

namespace balcora::dados {

struct ConfigBackup {
    bool ativo = true;
    std::uint32_t intervalo_horas = 4;
    std::optional<std::string> pasta_extra;
    std::optional<std::string> chave_id;
    std::optional<std::string> recuperacao_vista_em;
};
Resultado<ConfigBackup> ler_config_backup(const Conexao& c);

// The three settings together; a CHECK refusal is Invalido with its detail.
Resultado<void> gravar_config_backup(const Conexao& c, bool ativo, std::uint32_t intervalo_horas,
                                     const std::optional<std::string>& pasta_extra);

struct SituacaoNuvem {
    bool ativa = false;
    std::optional<std::string> texto, por, em, ultimo_envio_em, ultimo_erro;
};
Resultado<SituacaoNuvem> ler_estado_nuvem(const Conexao& c);

// The stored key: its protected bytes (none until a key exists).
Resultado<std::optional<Bytes>> ler_chave_protegida(const Conexao& c);
// Replaces the stored key and its id (a restore installing its key).
Resultado<void> gravar_chave_backup(const Conexao& c, const Bytes& protegida, const std::string& chave_id);
// Stores a first key only while none is stored; true when this one was stored.
Resultado<bool> gravar_primeira_chave_backup(const Conexao& c, const Bytes& protegida,
                                             const std::string& chave_id);
Resultado<void> marcar_recuperacao_vista(const Conexao& c, const std::string& login);

// Each function takes the caller's connection (dados::com_conexao borrows one).

// The program's own schema version: its highest embedded migration.
std::int64_t versao_do_programa();
// The highest applied migration of the open database (0 when none).
Resultado<std::int64_t> versao_do_esquema(const Conexao& c);

// A consistent copy of the live database into a new file, by VACUUM INTO.
Resultado<void> fotografar_banco(const Conexao& c, const std::filesystem::path& destino);
// Opens the file on a connection of its own and runs PRAGMA integrity_check:
// "ok", or Invalido "banco danificado: " and SQLite's first line.
Resultado<void> conferir_integridade(const std::filesystem::path& arquivo);

// The rows of the local key/value table, by key.
using LinhaProtegida = std::pair<std::string, Bytes>;
Resultado<std::vector<LinhaProtegida>> ler_config_protegida(const Conexao& c);

// Fits a restored database file to this computer in one transaction: the
// local key/value rows of the database being replaced, and, with a seal key,
// every user's seal and the seal key id; `enviado_a_nuvem_em`, for a copy
// taken from the cloud, the moment that copy was made, which its own row could
// not yet record as sent. Leaves it in journal mode DELETE.
Resultado<void> ajustar_banco_restaurado(const std::filesystem::path& arquivo,
                                         const std::vector<LinhaProtegida>& linhas,
                                         const std::optional<ChaveSelo>& chave_selo,
                                         const std::optional<std::string>& enviado_a_nuvem_em = std::nullopt);

// Makes this computer standalone, dropping the identity and the pairing.
Resultado<void> tornar_sozinho(const Conexao& c);

}  // namespace balcora::dados
