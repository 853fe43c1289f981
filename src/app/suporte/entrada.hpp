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

// Sends up every held key, then every held button, in the order pressed, and
// empties the record (its lock held by the caller). No injector: only empties.
void soltar_tudo(EntradaPresa& presa, plataforma::InjetorEntrada* injetor);

}  // namespace balcora::app
