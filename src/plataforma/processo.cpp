/*
 * Runs a program, looked up through PATH and without a shell, waits for it to end and returns its
 * exit code, plus its standard output when asked.
 */
#include "plataforma/processo.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace balcora::plataforma {

std::optional<SaidaProcesso> rodar_processo(const std::vector<std::string>& argv, bool capturar) {
    if (argv.empty()) return std::nullopt;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int tubo[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the new program; only the copy made on descriptor
    // 1 survives.
    if (capturar && ::pipe2(tubo, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    if (capturar)
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
    else
        posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int erro = posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    // While this process holds a write end, the read below would never see end of file.
    if (capturar) ::close(tubo[1]);

    SaidaProcesso r;
    if (capturar) {
        char buf[4096];
        // Drained before waiting: a child blocked on a full pipe would never exit.
        for (;;) {
            const auto n = ::read(tubo[0], buf, sizeof buf);
            if (n > 0) {
                r.saida.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        ::close(tubo[0]);
    }
    // Tested only now, so the pipe's read end is already closed.
    if (erro != 0) return std::nullopt;
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    // Death by signal gives no result; a non-zero exit still does.
    if (!WIFEXITED(estado)) return std::nullopt;
    r.codigo = WEXITSTATUS(estado);
    return r;
}

}  // namespace balcora::plataforma
