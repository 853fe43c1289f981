#include "app/memoria.hpp"

#include <malloc.h>

namespace balcora::app {

namespace {
// The C library's own starting value, kept from then on.
constexpr int LIMIAR_MAPA = 128 * 1024;
}  // namespace

void configurar_memoria_do_processo() {
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, LIMIAR_MAPA);
}

}  // namespace balcora::app
