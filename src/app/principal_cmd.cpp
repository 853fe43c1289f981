// balcora-cmd: the program without window or tray, for tests and tools.
//
// It runs the same start-up as the desktop program (the WEBVIEW2_ variables
// are removed, then the setup sequence with the same arguments and variables:
// --demo, BALCORA_DEMO=1, BALCORA_PASTA_DADOS, COMPUTERNAME), then reads one
// JSON request per line on standard input:
//
//     {"id": 1, "janela": "main", "comando": "info_app", "args": {}}
//
// `comando` is required; `id` (any JSON value) is echoed back when given;
// `janela` defaults to "main"; `args` defaults to {}. Each request gets one
// line on standard output, in the order the commands finish:
//
//     {"id":1,"ok":{"versao":"1.2.1","demonstracao":true}}
//     {"id":2,"erro":"Entre com seu usuário e senha."}
//
// A line that is not such a request gets {"erro":"Pedido inválido: …"}.
// Calls go through the same window permission check and dispatcher as the
// window's, so nothing is reachable here that the window could not reach.
// When standard input closes, the program waits for the running commands and
// ends with exit code 0. A failed setup writes its text on standard error and
// ends with exit code 2.
#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/despachante.hpp"
#include "app/inicio.hpp"
#include "app/pedido.hpp"
#include "plataforma/abrir_externo.hpp"

using namespace balcora;
using app::Json;

namespace {

// Answers are written to the stdio buffer and flushed together: by the reader
// before it waits for more input, and by whoever answers while it waits, so
// an interactive caller sees each answer at once.
class Saida {
public:
    void escrever(const std::optional<Json>& id, const app::Resposta& r) {
        // {"id":…,"ok":…} or {"id":…,"erro":…}, written without copying the answer.
        auto json = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
        std::string texto = "{";
        if (id) texto += "\"id\":" + json(*id) + ",";
        texto += r ? "\"ok\":" + json(*r) : "\"erro\":" + json(Json(r.error()));
        texto += "}\n";
        std::scoped_lock lk(m_);
        std::fwrite(texto.data(), 1, texto.size(), stdout);
        if (esperando_) std::fflush(stdout);
    }
    // Around every wait of the reader (for input, or for the last answers).
    void esperando(bool sim) {
        std::scoped_lock lk(m_);
        esperando_ = sim;
        if (sim) std::fflush(stdout);
    }

private:
    std::mutex m_;
    bool esperando_ = false;
};

// Standard input read in large blocks, split into lines.
class Entrada {
public:
    explicit Entrada(Saida& saida) : saida_(saida) {}
    // The next line without its end; none at the end of input.
    std::optional<std::string_view> linha() {
        for (;;) {
            if (auto fim = buffer_.find('\n', inicio_); fim != std::string::npos) {
                std::string_view l(buffer_.data() + inicio_, fim - inicio_);
                inicio_ = fim + 1;
                return l;
            }
            buffer_.erase(0, inicio_);
            inicio_ = 0;
            if (acabou_) {
                if (buffer_.empty()) return std::nullopt;
                ultima_ = std::move(buffer_);
                buffer_.clear();
                return ultima_;
            }
            const auto tinha = buffer_.size();
            buffer_.resize(tinha + BLOCO);
            saida_.esperando(true);
            ssize_t n;
            do n = ::read(0, buffer_.data() + tinha, BLOCO);
            while (n < 0 && errno == EINTR);
            saida_.esperando(false);
            buffer_.resize(tinha + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n <= 0) acabou_ = true;
        }
    }

private:
    static constexpr std::size_t BLOCO = 1 << 16;
    Saida& saida_;
    std::string buffer_;
    std::string ultima_;
    std::size_t inicio_ = 0;
    bool acabou_ = false;
};

class EmCurso {
public:
    void entrar() { std::scoped_lock lk(m_); ++n_; }
    void sair() {
        std::scoped_lock lk(m_);
        if (--n_ == 0) fim_.notify_all();
    }
    void esperar() {
        std::unique_lock lk(m_);
        fim_.wait(lk, [&] { return n_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable fim_;
    int n_ = 0;
};

std::expected<app::Pedido, std::string> ler_pedido(app::JsonLido& lido, std::optional<Json>& id) {
    const Json& v = lido.valor;
    if (!v.is_object()) return std::unexpected(std::string("Pedido inválido: a linha não é um objeto JSON."));
    if (auto it = v.find("id"); it != v.end()) id = *it;
    for (const auto& [onde, chave] : lido.onde)
        if (onde != "/args" && !onde.starts_with("/args/"))
            return std::unexpected(fmt::format("Pedido inválido: a chave \"{}\" aparece mais de uma vez.", chave));
    auto c = v.find("comando");
    if (c == v.end() || !c->is_string())
        return std::unexpected(std::string("Pedido inválido: falta o texto \"comando\"."));
    std::string janela{"main"};
    if (auto j = v.find("janela"); j != v.end()) {
        if (!j->is_string()) return std::unexpected(std::string("Pedido inválido: \"janela\" deve ser um texto."));
        janela = j->get<std::string>();
    }
    Json args = Json::object();
    if (auto a = lido.valor.find("args"); a != lido.valor.end()) args = std::move(*a);
    return app::montar_pedido(c->get<std::string>(), std::move(janela), std::move(args), lido.onde, "/args");
}

}  // namespace

int main(int argc, char** argv) {
    app::JanelasSemTela janelas;
    plataforma::AbridorXdg abridor;
    return app::executar(argc, argv, janelas, abridor, [](app::Despachante& despachante) {
        Saida saida;
        EmCurso em_curso;
        Entrada entrada(saida);
        while (auto linha = entrada.linha()) {
            if (linha->find_first_not_of(" \t\r") == std::string::npos) continue;
            std::optional<Json> id;
            auto lido = app::ler_json(*linha);
            if (!lido) {
                saida.escrever(id, std::unexpected("Pedido inválido: " + lido.error()));
                continue;
            }
            auto pedido = ler_pedido(*lido, id);
            if (!pedido) {
                saida.escrever(id, std::unexpected(pedido.error()));
                continue;
            }
            em_curso.entrar();
            despachante.chamar(std::move(*pedido), [&saida, &em_curso, id](app::Resposta r) {
                saida.escrever(id, r);
                em_curso.sair();
            });
        }
        saida.esperando(true);
        em_curso.esperar();
        return 0;
    });
}
