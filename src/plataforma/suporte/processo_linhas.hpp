#pragma once
// A helper program that talks in lines: the program writes lines to its
// standard input and hears each line of its standard output on a thread of
// its own. Remote support runs its screen sharing this way, so a fault of
// the media stack ends that process and never the program.
#include <sys/types.h>

#include <chrono>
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
    // Each line of output without its newline; none once, when the output ends.
    using AoLer = std::function<void(std::optional<std::string>)>;

    // Starts `programa` (an absolute path) with the environment of this
    // process; nothing when it cannot start.
    static std::unique_ptr<ProcessoLinhas> iniciar(const std::string& programa, AoLer ao_ler);

    // Closes the input and lets the process finish on its own for at most
    // `prazo`, then kills it; waits for the reading thread, which must not be
    // the caller. `ao_ler` is not called after this returns.
    ~ProcessoLinhas();
    // The same without waiting: a thread of its own does it.
    static void largar(std::unique_ptr<ProcessoLinhas> p);

    // One line (the newline is added); false when the process is gone.
    bool escrever(std::string_view linha);

    std::chrono::milliseconds prazo{3000};

private:
    ProcessoLinhas() = default;
    void ler(AoLer ao_ler);

    pid_t pid_ = -1;
    int entrada_ = -1, saida_ = -1;
    std::mutex m_;
    std::thread leitor_;
};

}  // namespace balcora::plataforma
