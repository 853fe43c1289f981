#include "plataforma/abrir_externo.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace balcora::plataforma {

bool AbridorXdg::abrir(const std::string& endereco) {
    // No shell: the address travels as one argument, never interpreted.
    std::string programa = "xdg-open";
    char* argv[] = {programa.data(), const_cast<char*>(endereco.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The handler is not waited for; its exit is collected aside so no zombie stays.
    std::thread([pid] {
        int estado = 0;
        waitpid(pid, &estado, 0);
    }).detach();
    return true;
}

}  // namespace balcora::plataforma
