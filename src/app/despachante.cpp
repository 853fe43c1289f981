#include "app/despachante.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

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

namespace {
// Copying and writing a JSON value recurse once per level: a request nested
// without end would exhaust the stack. No argument of any command comes near.
constexpr std::size_t PROFUNDIDADE_MAXIMA = 128;
struct FundoDemais {};
}  // namespace

std::expected<JsonLido, std::string> ler_json(std::string_view texto) {
    // The keys of one object seen so far: a short list searched in order (no
    // allocation for short keys), or a set once the object is large.
    struct Chaves {
        std::vector<std::string> poucas;
        std::set<std::string> muitas;
        bool inserir(const std::string& k) {
            if (muitas.empty()) {
                if (std::find(poucas.begin(), poucas.end(), k) != poucas.end()) return false;
                poucas.push_back(k);
                if (poucas.size() < 32) return true;
                muitas.insert(poucas.begin(), poucas.end());
                poucas.clear();
                return true;
            }
            return muitas.insert(k).second;
        }
    };
    struct Nivel {
        bool objeto;
        Chaves chaves;
        std::string atual;
        std::size_t elementos = 0;  // of an array: how many were read so far
    };
    // The pointer of the object at the top of the stack.
    auto ponteiro = [](const std::vector<Nivel>& pilha) {
        std::string p;
        for (std::size_t i = 0; i + 1 < pilha.size(); ++i)
            p = pilha[i].objeto ? registro::detalhe::filho(p, pilha[i].atual)
                                : registro::detalhe::filho(p, std::to_string(pilha[i].elementos));
        return p;
    };
    std::vector<Nivel> pilha;
    JsonLido lido;
    auto observar = [&](int, Json::parse_event_t ev, Json& v) -> bool {
        switch (ev) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                if (pilha.size() >= PROFUNDIDADE_MAXIMA) throw FundoDemais{};
                pilha.push_back({ev == Json::parse_event_t::object_start, {}, {}});
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!pilha.empty()) pilha.pop_back();
                if (!pilha.empty() && !pilha.back().objeto) ++pilha.back().elementos;
                break;
            case Json::parse_event_t::key: {
                auto& topo = pilha.back();
                topo.atual = v.get<std::string>();
                if (!topo.chaves.inserir(topo.atual)) {
                    std::vector<std::string> caminho;
                    for (const auto& n : pilha)
                        if (n.objeto) caminho.push_back(n.atual);
                    lido.repeticoes.push_back(std::move(caminho));
                    lido.onde.try_emplace(ponteiro(pilha), topo.atual);
                }
                break;
            }
            case Json::parse_event_t::value:
                if (!pilha.empty() && !pilha.back().objeto) ++pilha.back().elementos;
                break;
        }
        return true;
    };
    try {
        lido.valor = Json::parse(texto.begin(), texto.end(), observar);
    } catch (const FundoDemais&) {
        return std::unexpected(fmt::format("more than {} nested levels", PROFUNDIDADE_MAXIMA));
    } catch (const Json::parse_error& e) {
        std::string s = e.what();
        if (auto i = s.find("] "); s.starts_with("[json.exception") && i != std::string::npos) s = s.substr(i + 2);
        return std::unexpected(s);
    }
    return lido;
}

}  // namespace balcora::app
