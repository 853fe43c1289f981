#include "app/memoria.hpp"

#include <malloc.h>

namespace balcora::app {

void configurar_memoria_do_processo() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace balcora::app
