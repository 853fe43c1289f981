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
// A line that is not such a request gets {"erro":"Pedido inválido: …"}, and
// so does a line longer than 16 MB, which is skipped without being held. The
// refusal carries the line's `id` whenever a readable one can be found among
// the members of its top-level object (even when another member is broken, or
// in the first 64 KiB of an overlong line); otherwise it has no `id` at all.
// Calls go through the same window permission check and dispatcher as the
// window's, so nothing is reachable here that the window could not reach.
// When standard input closes, or SIGTERM or SIGINT arrives, the program
// reads no more, waits for the running commands, ends a support session
// still open as closing the window does, makes the backup at close as the
// window's program does (app/backup/backup_app.hpp), and ends with exit code
// 0. A command that restarts the program (a prepared
// restore) gets no answer: the host ends at once with exit code 0, and the
// next start applies what was prepared. A failed setup writes its text on standard error and
// ends with exit code 2.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/despachante.hpp"
#include "app/inicio.hpp"
#include "app/pedido/linha_pedido.hpp"
#include "app/memoria.hpp"
#include "dados/sqlite.hpp"
#include "plataforma/abrir_externo.hpp"

using namespace balcora;
using app::Json;

namespace {

// Answers are written to the stdio buffer and flushed together: by the reader
// before it waits for more input, and by whoever answers while it waits, so
// an interactive caller sees each answer at once.
class Saida {
public:
    void escrever(const std::optional<Json>& id, const app::RespostaTexto& r) {
        const std::string texto = app::linha_de_resposta(id, r);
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

// SIGTERM and SIGINT wake the reader through a pipe: the handler only writes
// to it, and what ends the program runs on the reader's thread.
int despertar[2] = {-1, -1};

extern "C" void ao_sinal_de_fim(int) {
    const int salvo = errno;
    const char b = 1;
    (void)!::write(despertar[1], &b, 1);
    errno = salvo;
}

void acordar_leitor_nos_sinais_de_fim() {
    if (::pipe2(despertar, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = ao_sinal_de_fim;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT}) ::sigaction(s, &sa, nullptr);
}

}  // namespace

// A restart ends the host at once with exit status 0 and without answering
// the call that asked for it; the next start applies what was prepared.
class JanelasDoHost : public app::JanelasSemTela {
public:
    void reiniciar() override {
        std::fflush(stdout);
        std::_Exit(0);
    }
};

int main(int argc, char** argv) {
    // Before anything starts: a signal during the start-up ends the host as soon as it reads.
    acordar_leitor_nos_sinais_de_fim();
    dados::configurar_sqlite_do_processo();
    app::configurar_memoria_do_processo();
    JanelasDoHost janelas;
    plataforma::AbridorXdg abridor;
    return app::executar(argc, argv, janelas, abridor, [](app::Despachante& despachante) {
        Saida saida;
        EmCurso em_curso;
        // Standard input in large blocks; the answers are flushed around each wait.
        app::LeitorDeLinhas entrada(STDIN_FILENO, app::LIMITE_LINHA_PEDIDO, [&saida](bool sim) { saida.esperando(sim); },
                                    despertar[0]);
        while (auto linha = entrada.proxima()) {
            if (linha->longa) {
                saida.escrever(app::recuperar_id(linha->texto),
                               app::RespostaTexto(std::unexpected(std::string(app::FRASE_LINHA_LONGA))));
                continue;
            }
            if (linha->texto.find_first_not_of(" \t\r") == std::string::npos) continue;
            auto [id, pedido] = app::ler_linha_de_pedido(linha->texto);
            if (!pedido) {
                saida.escrever(id, app::RespostaTexto(std::unexpected(pedido.error())));
                continue;
            }
            em_curso.entrar();
            despachante.chamar_em_texto(std::move(*pedido), [&saida, &em_curso, id](app::RespostaTexto r) {
                saida.escrever(id, r);
                em_curso.sair();
            });
        }
        saida.esperando(true);
        em_curso.esperar();
        return 0;
    });
}
