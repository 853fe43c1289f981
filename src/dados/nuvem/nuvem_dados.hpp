#pragma once
// What the cloud services keep in the database: the protected rows of the
// local key/value table (the account session) and the cloud columns of the
// backup settings row.
#include <optional>
#include <string>

#include "dados/acesso.hpp"

namespace balcora::dados {

// Inserts the row, or replaces its value and stamps `atualizado_em`.
Resultado<void> gravar_protegido(const Conexao& c, const std::string& chave, const Bytes& valor);
Resultado<std::optional<Bytes>> ler_protegido(const Conexao& c, const std::string& chave);

// The switch with its consent version and who flipped it; clears the last upload error.
Resultado<void> gravar_nuvem_backup_config(const Conexao& c, bool ativa, const std::string& texto,
                                           const std::string& login);
// The outcome of an upload: none for a success (stamped now), else its sentence.
Resultado<void> registrar_envio_nuvem(const Conexao& c, const std::optional<std::string>& erro);

}  // namespace balcora::dados
