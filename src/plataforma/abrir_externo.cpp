#include "plataforma/abrir_externo.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace balcora::plataforma {

bool AbridorXdg::abrir(const std::string& endereco) {
    // No shell: the address travels as one argument, never interpreted.
    std::string programa = "xdg-open";
    char* argv[] = {programa.data(), const_cast<char*>(endereco.c_str()), nullptr};
    // The handler and the browser it starts get none of this process's
    // standard streams: the headless host answers on standard output, and a
    // browser holding that pipe would mix its own text into the answers and
    // keep the pipe open after the host has ended.
    posix_spawn_file_actions_t acoes;
    if (posix_spawn_file_actions_init(&acoes) != 0) return false;
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&acoes, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    const int erro = posix_spawnp(&pid, "xdg-open", &acoes, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) return false;
    // xdg-open usually hands the address over and ends at once; its exit
    // code then says whether a browser or mail program took it (no handler
    // at all is a failure the user must hear about). Some handlers keep it
    // running while the browser is open: after a short while it counts as
    // taken, and its exit is collected aside so no zombie stays.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        int estado = 0;
        const pid_t r = waitpid(pid, &estado, WNOHANG);
        if (r == pid) return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
        if (r < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < limite);
    std::thread([pid] {
        int estado = 0;
        waitpid(pid, &estado, 0);
    }).detach();
    return true;
}

}  // namespace balcora::plataforma
