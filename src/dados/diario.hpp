#pragma once
// The store's write-ahead log kept small over a long day.
#include <cstdint>

#include "dados/sqlite.hpp"

namespace balcora::dados {

// The size the store's write-ahead log is cut back to whenever SQLite starts
// it over, and the most that esvaziar_diario leaves standing.
inline constexpr std::int64_t LIMITE_DIARIO = 8 * 1024 * 1024;

// The write-ahead log of `c`'s file brought back to empty once nobody holds
// it. A reader keeps the log from starting over for as long as it reads, so
// with reports back to back beside sales it only grows, and SQLite cuts it
// back only when the next write starts it over. What the log holds is copied
// into the store as far as the readers allow, without waiting on anyone; when
// all of it was copied and no connection reads or writes, the file is
// emptied. Never waits: answers whether the log now stands at or under
// LIMITE_DIARIO (true at once when it already did, or for a store not on disk).
// `c` must hold no transaction.
Resultado<bool> esvaziar_diario(const Conexao& c);

}  // namespace balcora::dados
