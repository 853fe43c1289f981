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

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "app/despachante.hpp"
#include "app/inicio.hpp"
#include "plataforma/abrir_externo.hpp"

using namespace balcora;
using app::Json;

namespace {

class Saida {
public:
    void escrever(const std::optional<Json>& id, const app::Resposta& r) {
        Json linha = Json::object();
        if (id) linha["id"] = *id;
        if (r) linha["ok"] = *r;
        else linha["erro"] = r.error();
        auto texto = linha.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::scoped_lock lk(m_);
        std::fwrite(texto.data(), 1, texto.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex m_;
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

std::expected<app::Pedido, std::string> ler_pedido(const app::JsonLido& lido, std::optional<Json>& id) {
    const Json& v = lido.valor;
    if (!v.is_object()) return std::unexpected(std::string("Pedido inválido: a linha não é um objeto JSON."));
    if (auto it = v.find("id"); it != v.end()) id = *it;
    app::Pedido p;
    for (const auto& caminho : lido.repeticoes) {
        if (caminho.size() >= 2 && caminho[0] == "args") p.repetidas.emplace(caminho[1], caminho.back());
        else return std::unexpected(fmt::format("Pedido inválido: a chave \"{}\" aparece mais de uma vez.", caminho.back()));
    }
    auto c = v.find("comando");
    if (c == v.end() || !c->is_string())
        return std::unexpected(std::string("Pedido inválido: falta o texto \"comando\"."));
    p.comando = c->get<std::string>();
    if (auto j = v.find("janela"); j != v.end()) {
        if (!j->is_string()) return std::unexpected(std::string("Pedido inválido: \"janela\" deve ser um texto."));
        p.janela = j->get<std::string>();
    }
    if (auto a = v.find("args"); a != v.end()) p.args = *a;
    for (const auto& [onde, chave] : lido.onde)
        if (onde.starts_with("/args")) p.repeticoes.emplace(onde.substr(5), chave);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    app::JanelasSemTela janelas;
    plataforma::AbridorXdg abridor;
    return app::executar(argc, argv, janelas, abridor, [](app::Despachante& despachante) {
        Saida saida;
        EmCurso em_curso;
        std::string linha;
        while (std::getline(std::cin, linha)) {
            if (linha.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::optional<Json> id;
            auto lido = app::ler_json(linha);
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
        em_curso.esperar();
        return 0;
    });
}
