/*
 * Binds the pairing, greeting and synchronisation handlers to one shared record and starts the
 * listener over them. Control runs strictly forward: the earlier server goes down, the record is
 * filled, the listener opens, and only then do the announcement and the network state learn of it.
 * The record is owned jointly by the routes and the network state, so it lives as long as either
 * still needs it.
 */
#include "app/rede/ligar_servidor.hpp"

#include "app/rede/pareamento_servidor.hpp"
#include "app/rede/sinc_servidor.hpp"
#include "backup/formato.hpp"
#include "dados/loja.hpp"

namespace balcora::app {

// Each handler that needs the record captures the shared pointer by value, so the routes stay
// valid after the caller drops its own.
rede::Rotas rotas_do_servidor(std::shared_ptr<EstadoServidor> s) {
    rede::Rotas r;
    r.parear_inicio = [s](const rede::Pedido& p) { return atender_inicio_pareamento(*s, p); };
    r.parear_confirmar = [s](const rede::Pedido& p) { return atender_confirmacao_pareamento(*s, p); };
    r.ola = [s](const rede::Pedido& p) { return atender_ola(*s, p); };
    r.identificar_lote = [s](const rede::Par& par) { return identificar_lote(*s, par); };
    r.reconhecer = [s](const rede::Par& par) { return reconhecer_estacao(*s, par); };
    r.sinc_enviar = [](const rede::Pedido& p) { return atender_envio(p); };
    r.sinc_receber = [s](const rede::Pedido& p) { return atender_recebimento(*s, p); };
    return r;
}

std::expected<void, std::string> ligar_servidor(boost::asio::any_io_executor executor,
                                                const rede::IdentidadeRede& identidade, Protegido<EstadoRede>& rede,
                                                std::shared_ptr<dados::Pool> pool, std::string computador,
                                                std::uint16_t porta, Anunciante& anunciante, rede::Prazos prazos) {
    // The earlier listener may hold the very port asked for, so it has to go before the bind
    // below.
    parar_servidor(rede);

    // The record is built before the listener opens because the routes hold
    // it; a failed bind simply drops it.
    std::string nome(NOME_SERVIDOR_PADRAO);
    // A failed read and a missing row both keep the default name; neither stops the server from
    // starting.
    if (auto loja = dados::ler_loja(*pool); loja && *loja) nome = (*loja)->nome;
    auto s = std::make_shared<EstadoServidor>(pool, computador, nome, backup::sha256_hex(identidade.cert_der));

    auto servidor = rede::ligar_servidor_tls(executor, porta, identidade, rotas_do_servidor(s), prazos);
    // A port in use, or a stored key that does not match its certificate,
    // is refused here, before anything reports success.
    if (!servidor) return std::unexpected(rede::mensagem(servidor.error()));

    // The port comes from the open listener, not from the argument. A null announcement is stored
    // like any other.
    std::shared_ptr<Anuncio> anuncio = anunciante.anunciar(montar_anuncio(s->computador, s->nome_servidor, (*servidor)->porta()));

    std::shared_ptr<rede::TarefaRede> antigo_parar;
    std::shared_ptr<Anuncio> antigo_anuncio;
    // The old handles are only swapped out inside the callback; stopping and releasing them waits
    // until it has returned.
    auto gravado = rede.com([&](EstadoRede& r) {
        antigo_parar = std::exchange(r.parar, *servidor);
        antigo_anuncio = std::exchange(r.anuncio, anuncio);
        r.estado_servidor = s;
        r.papel = static_cast<std::uint8_t>(Papel::servidor);
    });
    if (antigo_parar) antigo_parar->parar();
    // The state did not take the new server, so it is stopped here; its announcement ends with the
    // local pointer.
    if (!gravado) {
        (*servidor)->parar();
        return std::unexpected(gravado.error());
    }
    return {};
}

}  // namespace balcora::app
