#pragma once
// The clock behind SQLite's 'now' on every connection this program opens.
//
// The business date is SQLite's date('now', 'localtime') (`hoje`), and every
// time stamp written by SQL uses strftime(…, 'now'). Connections are opened on
// a thin VFS of our own over the system's default one, whose current-time
// function asks the clock set here (the system clock when none is set), so a
// test moves the whole program's "now" — C++ and SQL alike — with one clock.
// Local dates follow TZ, which the tests fix.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "dados/sqlite.hpp"

namespace balcora::dados {

using RelogioBanco = std::function<std::chrono::system_clock::time_point()>;

// Sets the clock for every connection, open or not; an empty one goes back to the system clock.
void definir_relogio_do_banco(RelogioBanco relogio);

// The name of the VFS the connections open on (registered on first use).
const char* vfs_do_programa();

// Today's business date, year-month-day, in local time.
Resultado<std::string> hoje(const Conexao& c);

// An SQL expression giving `carimbo` (a stored UTC stamp, or 'now') as the
// local time with its offset, AAAA-MM-DDTHH:MM:SS±HH:MM: the first ten
// characters are the shop's date, and the text still names one instant.
std::string sql_carimbo_local(std::string_view carimbo);

}  // namespace balcora::dados
