#pragma once
// The security confirmation as pure rules: the address parser the
// navigation filter uses, the filter itself (which navigations of the
// confirmation window may load, and which one carries the token back), and
// the one-shot reply slot shared by the window's handlers and the waiting call.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace balcora::nuvem {

struct Endereco {
    std::string esquema;  // lower case
    std::optional<std::string> host;  // lower case, without port or user part; none without "//"
    std::string caminho;
    std::optional<std::string> consulta;  // after "?", without the fragment
};
// An absolute address (a scheme, then ":"); none otherwise.
std::optional<Endereco> analisar_endereco(std::string_view url);

struct Navegacao {
    bool permitir = false;
    std::optional<std::string> token;  // the token page's token (the navigation is then refused)
};
// The decision on one navigation of the confirmation window.
Navegacao filtrar_navegacao(std::string_view pagina_captcha, std::string_view host_desafio, std::string_view destino);

// One value, the first one sent: a token or a refusal sentence.
struct Token {
    std::string valor;
};
struct Recusada {
    std::string frase;
};
using ValorConfirmacao = std::variant<Token, Recusada>;

class SlotConfirmacao {
public:
    // True when this value was the first; later values are dropped.
    bool enviar(ValorConfirmacao v);
    // A holder of the sending end is gone (the window's handlers). Once all are
    // gone without a value the slot is closed.
    void soltar_remetente();
    void acrescentar_remetente();
    // Waits for the value until the deadline; none when the deadline passed,
    // and a Recusada with an empty sentence when the slot closed empty.
    std::optional<ValorConfirmacao> esperar_ate(std::chrono::steady_clock::time_point prazo);

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<ValorConfirmacao> valor_;
    int remetentes_ = 0;
    bool fechado_ = false;
};

}  // namespace balcora::nuvem
