#pragma once
// Where every call of the interface arrives. The window check comes first
// (the framework's refusal texts), then the exact name match; the quick
// commands are answered on the calling thread, the short reads there too when
// a store connection is idle at that moment and no lock would make them wait
// (Modo::leitura; a read that meets a lock is done again as a task), every other one
// runs as a task of its own on the runtime and answers when it ends, in any
// order.
//
// Invariant: the calls that check one login's password (the row's senha_de)
// run one at a time, in the order they arrived here. The lock-out after five
// failures is a rule about that order: a right password sent after five wrong
// ones is refused, whichever worker happens to get to its check first. The
// order is taken here, on the calling thread, because the workers start their
// tasks in any order; while one such call runs, the next ones wait as queued
// work and hold no worker.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/comandos.hpp"
#include "app/estado.hpp"

namespace balcora::app {

struct Pedido {
    std::string comando;
    Json args = Json::object();
    std::string janela{"main"};
    // Top-level argument keys whose value repeated a key (see Argumentos).
    std::map<std::string, std::string> repetidas{};
    // Each object of the arguments that repeated a key, by JSON pointer.
    registro::Repeticoes repeticoes{};
};

// Called exactly once per call, from the calling thread (quick commands and
// refusals) or from a worker thread.
using Responder = std::function<void(Resposta)>;
using ResponderTexto = std::function<void(RespostaTexto)>;

// Lives as long as the program serves calls: the tasks it starts refer to it.
class Despachante {
public:
    Despachante(std::shared_ptr<Estado> estado, Aplicacao app, Comandos comandos);

    void chamar(Pedido pedido, Responder responder);
    // The same call answered as JSON text (the window's bridge, the headless
    // host): a typed body's result is written straight as text.
    void chamar_em_texto(Pedido pedido, ResponderTexto responder);

    // The answer as the window receives it: the result's compact JSON, or the
    // sentence as a JSON string.
    static std::string serializar(const Resposta& r);

private:
    template <class Saida, class R>
    void despachar(Pedido pedido, R responder);
    Resposta executar(const EntradaComando& e, const Pedido& p);
    RespostaTexto executar_em_texto(const EntradaComando& e, const Pedido& p);
    // The calls waiting for their login's turn, by login as the store compares
    // logins: an entry while one of its calls runs, holding the calls that
    // arrived after it. Held by the tasks too: a call's answer may be the last
    // thing its caller waits for before destroying the dispatcher, and the turn
    // is passed on after that answer.
    struct Vezes {
        std::mutex m;
        std::map<std::string, std::deque<std::function<void()>>, std::less<>> filas;
    };
    // Runs `tarefa` on the runtime after the calls queued before it for `login`.
    void na_vez_do_login(std::string login, std::function<void()> tarefa);
    static void rodar_e_passar_a_vez(Runtime& runtime, std::shared_ptr<Vezes> vezes, std::string login,
                                     std::function<void()> tarefa);

    std::shared_ptr<Estado> estado_;
    Aplicacao app_;
    Comandos comandos_;
    std::shared_ptr<Vezes> vezes_ = std::make_shared<Vezes>();
};

// Parses JSON text, noting repeated keys: for each repeated key, the path of
// keys from the top down to it, and each object holding one by its JSON
// pointer (array elements included). Fails with the parser's description,
// never throws. Defined with the request line reader (app/pedido/).
struct JsonLido {
    Json valor;
    std::vector<std::vector<std::string>> repeticoes;
    registro::Repeticoes onde;
};
std::expected<JsonLido, std::string> ler_json(std::string_view texto);

}  // namespace balcora::app
