#pragma once
#include "dados/banco.hpp"

namespace balcora::dados {

// Fills a freshly migrated in-memory database with the fictitious store.
Resultado<void> semear_demonstracao(Banco& banco);

}  // namespace balcora::dados
