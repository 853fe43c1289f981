#pragma once
// The store server's synchronisation routes: the calling station is known by
// its certificate before its body is read; uploads are acknowledged, and the
// catalogue (store row and users) goes out whenever the versions differ.
#include <optional>

#include "app/rede/estado_rede.hpp"
#include "rede/servidor.hpp"

namespace balcora::app {

// None when the certificate belongs to an active station (its contact is
// recorded); otherwise the refusal to answer.
std::optional<rede::RespostaHttp> identificar_lote(EstadoServidor& s, const rede::Par& par);
// Whether the connection's certificate is an active station's (a failed read: no).
bool reconhecer_estacao(EstadoServidor& s, const rede::Par& par);

// For an identified station.
rede::RespostaHttp atender_envio(const rede::Pedido& pedido);
rede::RespostaHttp atender_recebimento(EstadoServidor& s, const rede::Pedido& pedido);

}  // namespace balcora::app
