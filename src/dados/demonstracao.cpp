#include "dados/demonstracao.hpp"

namespace balcora::dados {

Resultado<void> semear_demonstracao(Banco&) {
    // The fictitious store arrives with the catalogue, customer and user services.
    return {};
}

}  // namespace balcora::dados
