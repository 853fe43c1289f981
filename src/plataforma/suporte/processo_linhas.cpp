/*
 * Starts a child process with a socket pair as its standard input and a pipe as its standard
 * output, and exchanges lines with it. A caller's line joins `atraso_` and is sent at once as far
 * as the socket takes it; the thread in conversar() sends the rest and cuts the output into lines.
 * The two sides share the queue and the flags under `m_`, and a write to the eventfd makes the
 * thread look at them again. Ending has two stages: `fechar_` lets the queue drain and closes the
 * input, then, with the process reaped, `parar_` ends the thread.
 */
#include "plataforma/suporte/processo_linhas.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>

extern char** environ;

namespace balcora::plataforma {

namespace {

// What the process's input holds before writing waits for it to read:
// small, so that a process that stopped reading is found out early.
constexpr int PIPE_DA_ENTRADA = 64 * 1024;

// Does nothing on -1 and leaves -1 behind, so the same cleanup serves descriptors that were never
// opened.
void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<ProcessoLinhas> ProcessoLinhas::iniciar(const std::string& programa, AoLer ao_ler) {
    // The input is a socket pair, not a pipe: each send can refuse SIGPIPE
    // itself, so no process-wide setting is needed in any program.
    int entrada[2] = {-1, -1}, saida[2] = {-1, -1};
    // Nonblocking, so neither waking the thread nor clearing the counter can ever wait.
    int despertador = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const bool feitos = despertador >= 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, entrada) == 0 &&
                        ::pipe2(saida, O_CLOEXEC) == 0;
    pid_t pid = -1;
    int r = -1;
    if (feitos) {
        ::setsockopt(entrada[0], SOL_SOCKET, SO_SNDBUF, &PIPE_DA_ENTRADA, sizeof PIPE_DA_ENTRADA);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        // dup2 leaves the copies at 0 and 1 without the close-on-exec flag, so they survive into
        // the program while the originals close there.
        posix_spawn_file_actions_adddup2(&acoes, entrada[1], 0);
        posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
        std::string nome = programa;
        char* argv[] = {nome.data(), nullptr};
        r = ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&acoes);
    }
    // These ends belong to the child. If this process kept the pipe's writing end, reading would
    // never reach the end of the output.
    fechar(entrada[1]);
    fechar(saida[1]);
    // `r` is still -1 when a descriptor could not be made, so this branch cleans up after that
    // failure and after a failed start alike.
    if (r != 0) {
        fechar(entrada[0]);
        fechar(saida[0]);
        fechar(despertador);
        return nullptr;
    }
    std::unique_ptr<ProcessoLinhas> p(new ProcessoLinhas());
    p->pid_ = pid;
    p->entrada_ = entrada[0];
    p->saida_ = saida[0];
    p->despertador_ = despertador;
    // Started last, because the thread reads the pid and the descriptors without the lock. The raw
    // pointer holds because the destructor joins the thread.
    p->leitor_ = std::thread([raw = p.get(), f = std::move(ao_ler)]() mutable { raw->conversar(std::move(f)); });
    return p;
}

void ProcessoLinhas::acordar() {
    const std::uint64_t um = 1;
    (void)!::write(despertador_, &um, sizeof um);
}

void ProcessoLinhas::enviar() {
    while (!atraso_.empty() && entrada_aberta_) {
        const ssize_t n = ::send(entrada_, atraso_.data(), atraso_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A partial send drops only what was taken; the tail stays in front, so the order of
            // bytes is kept.
            atraso_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // The process closed its input or is gone.
            entrada_aberta_ = false;
            atraso_.clear();
        }
    }
}

bool ProcessoLinhas::escrever(std::string_view linha) {
    std::scoped_lock lk(m_);
    if (!entrada_aberta_ || emperrado_ || fechar_) return false;
    // Line and newline enter the queue under one lock, behind whatever still waits, so lines from
    // several threads never mix.
    atraso_.append(linha);
    atraso_.push_back('\n');
    enviar();
    if (!entrada_aberta_) return false;
    // Measured after the attempt to send: 262144 bytes left over are still accepted, 262145 mark
    // the process as stuck.
    if (atraso_.size() > MAIOR_ATRASO) {
        emperrado_ = true;
        atraso_.clear();
    }
    // The thread sends the rest as the process reads, or reports the end.
    if (!atraso_.empty() || emperrado_) acordar();
    return !emperrado_;
}

void ProcessoLinhas::vigiar_silencio(std::optional<std::chrono::milliseconds> limite) {
    std::scoped_lock lk(m_);
    silencio_ = limite;
    // The silence counts from this call, not from the last output. The wake-up makes a thread
    // already in poll() work out its timeout again.
    ouvido_ = std::chrono::steady_clock::now();
    acordar();
}

void ProcessoLinhas::conversar(AoLer ao_ler) {
    std::string resto;
    std::size_t procurado = 0;  // bytes of `resto` already known to hold no newline
    char bloco[65536];
    for (;;) {
        bool quer_escrever = false;
        int espera = -1;
        {
            std::scoped_lock lk(m_);
            if (parar_ || emperrado_) break;
            if (fechar_ && atraso_.empty() && entrada_aberta_) {
                ::shutdown(entrada_, SHUT_WR);
                entrada_aberta_ = false;
            }
            quer_escrever = entrada_aberta_ && !atraso_.empty();
            // Skipped once `fechar_` is set. The destructor sets it under this lock before it
            // reaps the process, so the kill below cannot hit a reused pid.
            if (silencio_ && !fechar_) {
                // Rounded up: 0.4 ms left would otherwise become 0 and count as expired.
                const auto resta = std::chrono::ceil<std::chrono::milliseconds>(ouvido_ + *silencio_ -
                                                                                std::chrono::steady_clock::now());
                if (resta.count() <= 0) {
                    // Frozen: it cannot be asked to finish, so it is not.
                    ::kill(pid_, SIGKILL);
                    break;
                }
                espera = static_cast<int>(resta.count());
            }
        }
        // The input comes last so that a count of 2 leaves it out: with nothing to send, its free
        // space would make poll() return at once, over and over.
        pollfd fds[3] = {{despertador_, POLLIN, 0}, {saida_, POLLIN, 0}, {entrada_, POLLOUT, 0}};
        if (::poll(fds, quer_escrever ? 3 : 2, espera) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            std::uint64_t v;
            (void)!::read(despertador_, &v, sizeof v);
        }
        if (quer_escrever && fds[2].revents) {
            std::scoped_lock lk(m_);
            enviar();
        }
        if (!fds[1].revents) continue;
        const ssize_t n = ::read(saida_, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        {
            std::scoped_lock lk(m_);
            ouvido_ = std::chrono::steady_clock::now();
        }
        resto.append(bloco, static_cast<std::size_t>(n));
        std::size_t inicio = 0;
        // Finds lines across reads without searching old bytes again. From "ab\ncd" it delivers
        // "ab" and keeps "cd" with `procurado` 2; when "e\n" follows, the search starts at 2,
        // finds the newline at 3 and delivers "cde".
        for (std::size_t fim; (fim = resto.find('\n', std::max(inicio, procurado))) != std::string::npos;) {
            // Called without `m_`, so the callback may itself call escrever().
            ao_ler(resto.substr(inicio, fim - inicio));
            inicio = fim + 1;
        }
        resto.erase(0, inicio);
        procurado = resto.size();
        if (resto.size() > MAIOR_LINHA) break;
    }
    {
        // Nothing more is heard: the process gets the end of its input too.
        std::scoped_lock lk(m_);
        if (entrada_aberta_) ::shutdown(entrada_, SHUT_WR);
        entrada_aberta_ = false;
        atraso_.clear();
    }
    ao_ler(std::nullopt);
}

ProcessoLinhas::~ProcessoLinhas() {
    {
        std::scoped_lock lk(m_);
        fechar_ = true;
        acordar();
    }
    if (pid_ > 0) {
        const auto limite = std::chrono::steady_clock::now() + prazo;
        int estado = 0;
        // waitpid answers 0 only while the process still runs; its pid or an error ends the loop.
        while (::waitpid(pid_, &estado, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= limite) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &estado, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
    }
    {
        // Gone: whatever still holds its output open, the thread stops.
        std::scoped_lock lk(m_);
        parar_ = true;
        acordar();
    }
    if (leitor_.joinable()) leitor_.join();
    // Closed after the join, since the thread polls these numbers and an earlier close would let
    // another open reuse them.
    fechar(entrada_);
    fechar(saida_);
    fechar(despertador_);
}

namespace {

struct Largados {
    std::mutex m;
    std::condition_variable zerou;
    int n = 0;
};
Largados& largados() {
    static Largados* l = new Largados();  // never destroyed: detached threads may outlive static destruction
    return *l;
}

}  // namespace

void ProcessoLinhas::largar(std::unique_ptr<ProcessoLinhas> p) {
    if (!p) return;
    Largados& l = largados();
    {
        // Counted before the thread starts, so esperar_largados() cannot see zero while this
        // process is still being let go.
        std::scoped_lock lk(l.m);
        ++l.n;
    }
    std::thread([q = std::move(p), &l]() mutable {
        // The destructor, with all its waiting, runs before the lock is taken and the count goes
        // down.
        q.reset();
        std::scoped_lock lk(l.m);
        if (--l.n == 0) l.zerou.notify_all();
    }).detach();
}

void ProcessoLinhas::esperar_largados() {
    Largados& l = largados();
    std::unique_lock lk(l.m);
    l.zerou.wait(lk, [&] { return l.n == 0; });
}

}  // namespace balcora::plataforma
