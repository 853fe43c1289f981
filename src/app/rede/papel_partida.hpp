#pragma once
// At start the stored role comes back to life: the store server listens and
// announces itself again, a paired station runs its loop again.
#include <expected>
#include <memory>
#include <string>

#include "app/rede/meios_rede.hpp"

namespace balcora::app {

class Runtime;

// The program's network means on the runtime's workers, announcing through `anunciante`.
MeiosRede meios_do_programa(Runtime& runtime, std::shared_ptr<Anunciante> anunciante);

// Sets the role from the stored settings, then starts the server or the
// loop. A row that cannot be read leaves the computer a station, so nothing
// is written here that belongs to a server.
std::expected<void, std::string> restaurar_papel_na_rede(Estado& estado);

}  // namespace balcora::app
