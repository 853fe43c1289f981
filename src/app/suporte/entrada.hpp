#pragma once
// Remote input carried out: each admitted event turned into synthesized
// input for the shared monitor, and every key and button the attendant holds
// remembered so that nothing stays down when control ends.
#include <string_view>

#include "app/suporte/estado_suporte.hpp"

namespace balcora::app {

// One message of the attendant's console. Never fails: a message that is
// too long, unreadable, invalid, refused or impossible to place is dropped.
void tratar_entrada(EstadoSuporte& s, Instante agora, std::string_view mensagem);

// Sends up every held key, then every held button, in the order pressed,
// then presses and lets go of each lock key the attendant toggled, and
// empties the record (its lock held by the caller). No injector: only empties.
void soltar_tudo(EntradaPresa& presa, plataforma::InjetorEntrada* injetor);

// Whether what this computer just saw (a click, or with `f12` the emergency
// key) came from the attendant: the attendant's own went out within a second.
bool do_atendente(EstadoSuporte& s, Instante agora, bool f12);

}  // namespace balcora::app
