#pragma once
// Tests that must run inside private namespaces (a network of their own, a
// private /run) start themselves again through unshare: the first run checks
// what they need and re-executes the same program inside; the run inside is
// told so by its first argument.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace balcora::teste {

inline constexpr const char* UNSHARE = "/usr/bin/unshare";
inline constexpr const char* DENTRO_DO_NAMESPACE = "--dentro-do-namespace";

// Runs a program and answers its exit code (-1 when it did not end normally).
inline int rodar_programa(std::vector<std::string> args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> v;
        for (auto& a : args) v.push_back(a.data());
        v.push_back(nullptr);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// Outside: never returns on success (the program runs again inside); answers
// 1 when a needed program is missing (`pacotes` names the Debian packages)
// and 77 (skipped) when the namespaces may not be made here. Inside: answers
// -1 and drops the marker argument, so the caller goes on.
inline int entrar_no_namespace(int& argc, char**& argv, const std::vector<std::string>& opcoes,
                               const std::vector<const char*>& exigidos, const char* pacotes) {
    if (argc > 1 && std::string(argv[1]) == DENTRO_DO_NAMESPACE) {
        argv[1] = argv[0];
        ++argv;
        --argc;
        return -1;
    }
    for (const char* p : exigidos)
        if (::access(p, X_OK) != 0) {
            std::fprintf(stderr, "falta %s (pacotes %s)\n", p, pacotes);
            return 1;
        }
    std::vector<std::string> teste{UNSHARE};
    teste.insert(teste.end(), opcoes.begin(), opcoes.end());
    teste.emplace_back("/bin/true");
    if (rodar_programa(teste) != 0) {
        std::fprintf(stderr, "unshare não é permitido aqui: teste pulado\n");
        return 77;
    }
    std::vector<std::string> args{UNSHARE};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    args.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    args.emplace_back(DENTRO_DO_NAMESPACE);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    ::execv(UNSHARE, v.data());
    std::perror("unshare");
    return 1;
}

inline constexpr const char* IP = "/usr/sbin/ip";

// Inside a new network namespace: loopback up, and a veth pair pm0/pm1 with
// 10.77.0.1 and 10.77.0.2, since WebRTC peers leave loopback candidates out.
// False (and says which step) when the network could not be made.
inline bool montar_par_veth() {
    for (std::vector<std::string> passo :
         {std::vector<std::string>{IP, "link", "set", "lo", "up"},
          {IP, "link", "add", "pm0", "type", "veth", "peer", "name", "pm1"},
          {IP, "addr", "add", "10.77.0.1/24", "dev", "pm0"},
          {IP, "addr", "add", "10.77.0.2/24", "dev", "pm1"},
          {IP, "link", "set", "pm0", "up"},
          {IP, "link", "set", "pm1", "up"}})
        if (rodar_programa(passo) != 0) {
            std::fprintf(stderr, "a rede do namespace não pôde ser montada (ip %s %s)\n", passo[1].c_str(), passo[2].c_str());
            return false;
        }
    return true;
}

}  // namespace balcora::teste
