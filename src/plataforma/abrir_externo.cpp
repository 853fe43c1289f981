#include "plataforma/abrir_externo.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
    // The handler is not waited for; its exit is collected aside so no zombie stays.
    std::thread([pid] {
        int estado = 0;
        waitpid(pid, &estado, 0);
    }).detach();
    return true;
}

}  // namespace balcora::plataforma
