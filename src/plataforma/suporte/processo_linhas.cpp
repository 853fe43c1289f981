#include "plataforma/suporte/processo_linhas.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace balcora::plataforma {

std::unique_ptr<ProcessoLinhas> ProcessoLinhas::iniciar(const std::string& programa, AoLer ao_ler) {
    int entrada[2], saida[2];
    if (::pipe2(entrada, O_CLOEXEC) != 0) return nullptr;
    if (::pipe2(saida, O_CLOEXEC) != 0) {
        ::close(entrada[0]);
        ::close(entrada[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    std::string nome = programa;
    char* argv[] = {nome.data(), nullptr};
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(entrada[0]);
    ::close(saida[1]);
    if (r != 0) {
        ::close(entrada[1]);
        ::close(saida[0]);
        return nullptr;
    }
    std::unique_ptr<ProcessoLinhas> p(new ProcessoLinhas());
    p->pid_ = pid;
    p->entrada_ = entrada[1];
    p->saida_ = saida[0];
    p->leitor_ = std::thread([raw = p.get(), f = std::move(ao_ler)]() mutable { raw->ler(std::move(f)); });
    return p;
}

void ProcessoLinhas::ler(AoLer ao_ler) {
    std::string resto;
    char bloco[65536];
    for (;;) {
        const ssize_t n = ::read(saida_, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        resto.append(bloco, static_cast<std::size_t>(n));
        for (std::size_t fim; (fim = resto.find('\n')) != std::string::npos;) {
            ao_ler(resto.substr(0, fim));
            resto.erase(0, fim + 1);
        }
    }
    ao_ler(std::nullopt);
}

bool ProcessoLinhas::escrever(std::string_view linha) {
    std::scoped_lock lk(m_);
    if (entrada_ < 0) return false;
    std::string t(linha);
    t.push_back('\n');
    std::size_t feito = 0;
    while (feito < t.size()) {
        const ssize_t n = ::write(entrada_, t.data() + feito, t.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

ProcessoLinhas::~ProcessoLinhas() {
    {
        std::scoped_lock lk(m_);
        if (entrada_ >= 0) ::close(entrada_);
        entrada_ = -1;
    }
    if (pid_ > 0) {
        const auto limite = std::chrono::steady_clock::now() + prazo;
        int estado = 0;
        while (::waitpid(pid_, &estado, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= limite) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &estado, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
    }
    // The process is gone, so its output ends and the reader finishes.
    if (leitor_.joinable()) leitor_.join();
    if (saida_ >= 0) ::close(saida_);
}

void ProcessoLinhas::largar(std::unique_ptr<ProcessoLinhas> p) {
    if (p) std::thread([q = std::move(p)]() mutable { q.reset(); }).detach();
}

}  // namespace balcora::plataforma
