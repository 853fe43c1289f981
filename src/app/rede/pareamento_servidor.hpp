#pragma once
// The store server's side of pairing: the start spends an attempt of the
// code and runs SPAKE2; the confirmation checks the station's proof,
// registers the station and answers the server's proof.
#include <string>

#include "app/rede/estado_rede.hpp"
#include "rede/servidor.hpp"

namespace balcora::app {

inline constexpr std::size_t MAXIMO_PENDENTES = 8;
inline constexpr auto VIDA_PENDENTE = std::chrono::seconds(60);

rede::RespostaHttp atender_inicio_pareamento(EstadoServidor& s, const rede::Pedido& pedido);
rede::RespostaHttp atender_confirmacao_pareamento(EstadoServidor& s, const rede::Pedido& pedido);
// Tells a paired station who it is and which server it reached.
rede::RespostaHttp atender_ola(EstadoServidor& s, const rede::Pedido& pedido);

// RFC 9562 version 7 in hyphenated lower case; increasing within the process.
std::string uuid_v7();

}  // namespace balcora::app
