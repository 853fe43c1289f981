#pragma once
// The cloud copy of a backup just made, and the reply reader and role
// refusal the cloud-backup commands share.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>

#include "app/backup/backup_app.hpp"
#include "app/nuvem/estado_conta.hpp"

namespace balcora::app {

inline constexpr std::string_view TEXTO_CONSENTIMENTO = "1.0";
inline constexpr std::uint64_t TAMANHO_MAXIMO_NUVEM = 209'715'200;

// A station refuses: the server (or the only computer) keeps the cloud copies.
std::expected<void, std::string> exigir_servidor_ou_sozinho(Estado& estado);
// The text member `nome` of a cloud-backup reply.
std::expected<std::string, std::string> ler_resposta_backup_nuvem(const nlohmann::ordered_json& resposta, const std::string& nome);

// The word the cloud gets for a backup's kind; none for a safety copy before a restore.
std::optional<std::string> motivo_na_nuvem(backup::MotivoBackup motivo);

// Uploads the file when the cloud copy is on and records the outcome in
// backup_config; never reports to its caller.
void enviar_backup_nuvem(EstadoConta& conta, cofre::Cofre& cofre, dados::Pool& pool, const BackupFeito& feito,
                         backup::MotivoBackup motivo);

}  // namespace balcora::app
