#pragma once
// A helper program that talks in lines: the program writes lines to its
// standard input and hears each line of its standard output on a thread of
// its own. Remote support runs its screen sharing this way, so a fault of
// the media stack ends that process and never the program. Nothing the
// process does reaches the program beyond its lines: writing never waits
// and never raises SIGPIPE, whatever the program does with that signal, and
// a process that stops reading or writes a line without end is taken for
// gone (its output ends) instead of holding the program's memory or threads.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace balcora::plataforma {

class ProcessoLinhas {
public:
    // The longest line heard; a longer one ends the output.
    static constexpr std::size_t MAIOR_LINHA = 1 << 20;
    // Input the process has not taken yet beyond what its pipe holds; more
    // ends the output: the process stopped reading.
    static constexpr std::size_t MAIOR_ATRASO = 256 * 1024;

    // Each line of output without its newline; none once, when the output
    // ends (the process closed it, or broke one of the limits above).
    using AoLer = std::function<void(std::optional<std::string>)>;

    // Starts `programa` (an absolute path) with the environment of this
    // process; nothing when it cannot start.
    static std::unique_ptr<ProcessoLinhas> iniciar(const std::string& programa, AoLer ao_ler);

    // Hands the input still waiting to the process and closes it, lets the
    // process finish on its own for at most `prazo`, then kills it; waits for
    // the reading thread, which must not be the caller. `ao_ler` is not
    // called after this returns.
    ~ProcessoLinhas();
    // The same without waiting: a thread of its own does it.
    static void largar(std::unique_ptr<ProcessoLinhas> p);
    // Waits until every process let go with largar() has finished (each
    // within its deadline): a program on its way out leaves none behind.
    static void esperar_largados();

    // One line (the newline is added), sent now or as soon as the process
    // reads; never waits. False when the process no longer takes input.
    bool escrever(std::string_view linha);

    // From now on a process that says nothing for `limite` is taken for
    // frozen (stopped, or stuck where it can no longer act on its input): it
    // is killed at once and its output ends. None: no longer watched, as a
    // process asked to finish or let go is left to its own deadline.
    void vigiar_silencio(std::optional<std::chrono::milliseconds> limite);

    std::chrono::milliseconds prazo{3000};

private:
    ProcessoLinhas() = default;
    void conversar(AoLer ao_ler);
    // Sends what it can of `atraso_` without waiting; with `m_` held.
    void enviar();
    void acordar();

    pid_t pid_ = -1;
    int entrada_ = -1, saida_ = -1, despertador_ = -1;
    std::mutex m_;
    std::string atraso_;         // input not yet taken by the process
    bool entrada_aberta_ = true;  // false once it failed or was closed
    bool emperrado_ = false;     // the process stopped reading
    bool fechar_ = false;        // the owner lets it go: close the input once sent
    bool parar_ = false;         // the process is gone: the thread stops
    std::optional<std::chrono::milliseconds> silencio_;  // the longest silence allowed
    std::chrono::steady_clock::time_point ouvido_{};    // last heard (or the watch's start)
    std::thread leitor_;
};

}  // namespace balcora::plataforma
