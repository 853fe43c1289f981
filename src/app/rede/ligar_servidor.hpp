#pragma once
// Turns this computer into the running store server: stops what ran before,
// opens the listener, builds the server's shared record, announces the
// service and records all of it in the network state.
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "app/protegido.hpp"
#include "app/rede/anuncio.hpp"
#include "app/rede/estado_rede.hpp"
#include "rede/identidade.hpp"
#include "rede/servidor.hpp"

namespace balcora::app {

// The handlers of the server's routes over its shared record.
rede::Rotas rotas_do_servidor(std::shared_ptr<EstadoServidor> s);

// The server task runs on `executor`; a failed announcement leaves the server
// running without it and is not reported.
std::expected<void, std::string> ligar_servidor(boost::asio::any_io_executor executor,
                                                const rede::IdentidadeRede& identidade, Protegido<EstadoRede>& rede,
                                                std::shared_ptr<dados::Pool> pool, std::string computador,
                                                std::uint16_t porta, Anunciante& anunciante,
                                                rede::Prazos prazos = {});

}  // namespace balcora::app
