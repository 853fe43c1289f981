#pragma once
// Walking the audit log's hash chain to find a record changed outside the program.
#include <cstdint>
#include <optional>

#include "dados/pool.hpp"

namespace balcora::dados {

// None when every record links to the one before it and its hash is right;
// otherwise the id of the first record that breaks the chain.
Resultado<std::optional<std::int64_t>> primeiro_registro_quebrado(Pool& pool);

}  // namespace balcora::dados
