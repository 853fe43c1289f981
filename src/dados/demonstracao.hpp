#pragma once
#include "dados/banco.hpp"

namespace balcora::dados {

// Fills a freshly migrated in-memory database with the fictitious store, in
// this order: the store row, the users, the products with their opening
// stock, the salespeople and the customers. Everything goes through the same
// rules and data functions the commands use; nothing is audited. The first
// failure stops the seed.
Resultado<void> semear_demonstracao(Banco& banco);

}  // namespace balcora::dados
