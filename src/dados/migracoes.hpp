#pragma once
// Schema migrations embedded in the program (src/dados/migracoes/NNNN_descricao.sql).
#include <cstdint>
#include <vector>

#include "dados/sqlite.hpp"

namespace balcora::dados {

struct MigracaoEmbutida {
    std::int64_t versao;
    const char* descricao;
    const char* sql;
};

// Every migration built into the program, in ascending version.
const std::vector<MigracaoEmbutida>& migracoes_embutidas();

// SHA-384 of a migration's SQL text (48 bytes).
Bytes checksum_migracao(std::string_view sql);

// Applies what is missing, each migration in one transaction with its record.
// Refuses a record left unfinished, a version the program does not have and a
// changed checksum. Failures are Migrar.
Resultado<void> aplicar_migracoes(const Conexao& c, const std::vector<MigracaoEmbutida>& lista);
inline Resultado<void> aplicar_migracoes(const Conexao& c) { return aplicar_migracoes(c, migracoes_embutidas()); }

// The highest recorded version; 0 when none.
Resultado<std::int64_t> versao_esquema(const Conexao& c);

}  // namespace balcora::dados
