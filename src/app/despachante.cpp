#include "app/despachante.hpp"

#include <fmt/format.h>


#include "app/janela_permissoes.hpp"
#include "app/runtime.hpp"

namespace balcora::app {

Despachante::Despachante(std::shared_ptr<Estado> estado, Aplicacao app, Comandos comandos)
    : estado_(std::move(estado)), app_(app), comandos_(std::move(comandos)) {}

void Despachante::chamar(Pedido pedido, Responder responder) {
    // The window check belongs to the framework and comes before everything.
    // The main window may call every command, so there only an unknown name
    // (or a framework operation it is not granted) fails.
    if (!janela_pode(pedido.janela, pedido.comando)) {
        const bool acl = pedido.janela != JANELA_PRINCIPAL || pedido.comando.starts_with("plugin:");
        responder(std::unexpected(acl ? recusa_acl(pedido.comando) : recusa_desconhecido(pedido.comando)));
        return;
    }
    const EntradaComando* e = buscar_comando(pedido.comando);
    if (!e) {
        responder(std::unexpected(recusa_desconhecido(pedido.comando)));
        return;
    }
    if (e->modo == Modo::sync) {
        responder(executar(*e, pedido));
        return;
    }
    if (e->modo == Modo::leitura && estado_->banco.pool) {
        if (auto reserva = estado_->banco.pool->reservar_ociosa()) {
            auto resposta = executar(*e, pedido);
            reserva.reset();
            responder(std::move(resposta));
            return;
        }
    }
    app_.runtime.tarefa([this, e, p = std::move(pedido), r = std::move(responder)]() mutable {
        r(executar(*e, p));
    });
}

Resposta Despachante::executar(const EntradaComando& e, const Pedido& p) {
    try {
        Argumentos args(p.comando, p.args, p.repetidas, &p.repeticoes);
        return comandos_.corpo(e.nome)(*estado_, args, Origem{p.janela, app_});
    } catch (...) {
        // Whatever a body throws, the call still gets its one answer and the
        // worker thread survives.
        return std::unexpected(std::string("Ocorreu um erro inesperado no programa. Feche e abra o programa."));
    }
}

std::string Despachante::serializar(const Resposta& r) {
    const Json valor = r ? *r : Json(r.error());
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace balcora::app
