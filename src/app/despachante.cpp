#include "app/despachante.hpp"

#include <fmt/format.h>


#include "app/janela_permissoes.hpp"
#include "app/runtime.hpp"
#include "dominio/json_texto.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

// The login of the password a call checks, as the store compares logins
// (trimmed, ASCII letters in either case alike): from the login itself, a
// credential object or a pair of texts. None when the row checks no password
// or the argument holds no login text, which its body refuses anyway.
std::optional<std::string> login_da_senha(const EntradaComando& e, const Json& args) {
    if (e.senha_de.empty() || !args.is_object()) return std::nullopt;
    auto it = args.find(std::string(e.senha_de));
    if (it == args.end()) return std::nullopt;
    const Json* login = &*it;
    if (login->is_object()) {
        auto l = login->find("login");
        if (l == login->end()) return std::nullopt;
        login = &*l;
    } else if (login->is_array()) {
        if (login->empty()) return std::nullopt;
        login = &(*login)[0];
    }
    if (!login->is_string()) return std::nullopt;
    std::string chave(dominio::aparar(login->get_ref<const std::string&>()));
    for (auto& c : chave) c = dominio::minuscula_ascii(c);
    return chave;
}

}  // namespace

Despachante::Despachante(std::shared_ptr<Estado> estado, Aplicacao app, Comandos comandos)
    : estado_(std::move(estado)), app_(app), comandos_(std::move(comandos)) {}

template <class Saida, class R>
void Despachante::despachar(Pedido pedido, R responder) {
    auto executar_aqui = [this](const EntradaComando& e, const Pedido& p) {
        if constexpr (std::is_same_v<Saida, RespostaTexto>) return executar_em_texto(e, p);
        else return executar(e, p);
    };
    // The window check belongs to the framework and comes before everything.
    // The main window may call every command, so there only an unknown name
    // (or a framework operation it is not granted) fails: a command found in
    // the table needs no second look for it.
    const EntradaComando* e = buscar_comando(pedido.comando);
    if (!(e && pedido.janela == JANELA_PRINCIPAL) && !janela_pode(pedido.janela, pedido.comando)) {
        const bool acl = pedido.janela != JANELA_PRINCIPAL || pedido.comando.starts_with("plugin:");
        responder(std::unexpected(acl ? recusa_acl(pedido.comando) : recusa_desconhecido(pedido.comando)));
        return;
    }
    if (!e) {
        responder(std::unexpected(recusa_desconhecido(pedido.comando)));
        return;
    }
    if (e->modo == Modo::sync) {
        responder(executar_aqui(*e, pedido));
        return;
    }
    if (e->modo == Modo::leitura && estado_->banco.pool) {
        if (auto reserva = estado_->banco.pool->reservar_ociosa()) {
            auto resposta = executar_aqui(*e, pedido);
            const bool esperaria = reserva->esperaria();
            reserva.reset();
            if (!esperaria) {
                responder(std::move(resposta));
                return;
            }
            // It met another connection's lock, which the calling thread (the
            // window's) must not wait on: the read is done again where it may.
        }
    }
    auto login = login_da_senha(*e, pedido.args);
    auto tarefa = [executar_aqui, e, p = std::move(pedido), r = std::move(responder)]() mutable {
        r(executar_aqui(*e, p));
    };
    if (login) na_vez_do_login(std::move(*login), std::move(tarefa));
    else app_.runtime.tarefa(std::move(tarefa));
}

void Despachante::na_vez_do_login(std::string login, std::function<void()> tarefa) {
    {
        std::scoped_lock lk(vezes_->m);
        auto [fila, livre] = vezes_->filas.try_emplace(login);
        if (!livre) {
            fila->second.push_back(std::move(tarefa));
            return;
        }
    }
    rodar_e_passar_a_vez(app_.runtime, vezes_, std::move(login), std::move(tarefa));
}

void Despachante::rodar_e_passar_a_vez(Runtime& runtime, std::shared_ptr<Vezes> vezes, std::string login,
                                       std::function<void()> tarefa) {
    runtime.tarefa([&runtime, vezes = std::move(vezes), login = std::move(login), tarefa = std::move(tarefa)]() mutable {
        tarefa();
        std::function<void()> proxima;
        {
            std::scoped_lock lk(vezes->m);
            auto fila = vezes->filas.find(login);
            if (fila->second.empty()) {
                vezes->filas.erase(fila);
                return;
            }
            proxima = std::move(fila->second.front());
            fila->second.pop_front();
        }
        rodar_e_passar_a_vez(runtime, std::move(vezes), std::move(login), std::move(proxima));
    });
}

void Despachante::chamar(Pedido pedido, Responder responder) {
    despachar<Resposta>(std::move(pedido), std::move(responder));
}

void Despachante::chamar_em_texto(Pedido pedido, ResponderTexto responder) {
    despachar<RespostaTexto>(std::move(pedido), std::move(responder));
}

namespace {

// Whatever a body throws, the call still gets its one answer and the worker
// thread survives.
constexpr std::string_view FRASE_INESPERADA = "Ocorreu um erro inesperado no programa. Feche e abra o programa.";

}  // namespace

Resposta Despachante::executar(const EntradaComando& e, const Pedido& p) {
    try {
        Argumentos args(p.comando, p.args, p.repetidas, &p.repeticoes);
        return comandos_.corpo(e.nome)(*estado_, args, Origem{p.janela, app_});
    } catch (...) {
        return std::unexpected(std::string(FRASE_INESPERADA));
    }
}

RespostaTexto Despachante::executar_em_texto(const EntradaComando& e, const Pedido& p) {
    try {
        Argumentos args(p.comando, p.args, p.repetidas, &p.repeticoes);
        if (const CorpoTexto* corpo = comandos_.corpo_texto(e.nome))
            return (*corpo)(*estado_, args, Origem{p.janela, app_});
        auto r = comandos_.corpo(e.nome)(*estado_, args, Origem{p.janela, app_});
        if (!r) return std::unexpected(std::move(r.error()));
        std::string texto;
        dominio::json_texto::valor(texto, *r);
        return texto;
    } catch (...) {
        return std::unexpected(std::string(FRASE_INESPERADA));
    }
}

std::string Despachante::serializar(const Resposta& r) {
    const Json valor = r ? *r : Json(r.error());
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace balcora::app
