#pragma once
// How the web views paint: the environment the engine reads, set by
// pintar_na_cpu_sem_gpu before the first web view exists, and each web view's
// own settings. The desktop program and the bare window its launch is
// measured against both paint through these two.
#include <webkit2/webkit2.h>

#include "plataforma/ambiente.hpp"

namespace balcora::plataforma {

// Each web view's painting settings, given what pintar_na_cpu_sem_gpu answered.
void ajustar_pintura(WebKitSettings* ajustes, bool na_cpu);

}  // namespace balcora::plataforma
