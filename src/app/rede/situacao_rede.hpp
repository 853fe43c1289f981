#pragma once
// One picture of this computer's place on the shop's network, answered by the
// status command and by every network command after its change.
#include <optional>
#include <string>

#include "app/comandos.hpp"
#include "app/rede/estado_rede.hpp"

namespace balcora::app {

Retorno<Json> situacao_rede(Estado& estado);

// This computer's IPv4 address on the route out, ":" and the port; none
// without a network (or only the loopback).
std::optional<std::string> endereco_local(std::uint16_t porta);

}  // namespace balcora::app
