#pragma once
// Whether the pages are offered to the desktop's assistive technologies.
#include <gio/gio.h>

namespace balcora::plataforma {

// Whether an assistive technology is on (a screen reader running, or the
// desktop's accessibility switched on), as the desktop's accessibility bus
// reports it through the session bus `sessao`. False when that bus is not
// running: an assistive technology would have started it.
bool tecnologia_assistiva_ligada(GDBusConnection* sessao);

// Connected to the accessibility bus, the engine keeps about 75 KB more for
// each sale the till makes (500 sales: 50.7 MB against 14.1 off the bus), for
// as long as the page lives: the pages are offered to that bus only while an
// assistive technology is on when the program starts. Decided once, before
// the first web view and before other threads read the environment; a
// WEBKIT_A11Y_BUS_ADDRESS already set, even empty, is kept as it is. True
// when the pages are offered.
bool decidir_acessibilidade_das_paginas();

}  // namespace balcora::plataforma
