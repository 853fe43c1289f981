#pragma once
// Starts a program of the build as a child process with its own environment
// and talks to it line by line through pipes (black-box tests).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace balcora::teste {

class Processo {
public:
    // `ambiente` is the child's whole environment (nothing is inherited but PATH, HOME and TZ).
    Processo(const std::string& programa, const std::vector<std::string>& argumentos,
             std::map<std::string, std::string> ambiente) {
        for (const char* herdada : {"PATH", "HOME", "TZ"})
            if (const char* v = std::getenv(herdada); v && !ambiente.contains(herdada)) ambiente[herdada] = v;
        int entrada[2], saida[2], erro[2];
        if (::pipe2(entrada, O_CLOEXEC) || ::pipe2(saida, O_CLOEXEC) || ::pipe2(erro, O_CLOEXEC)) return;
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
        posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
        posix_spawn_file_actions_adddup2(&acoes, erro[1], 2);
        std::vector<std::string> textos{programa};
        textos.insert(textos.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (auto& t : textos) argv.push_back(t.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_textos;
        for (const auto& [k, v] : ambiente) env_textos.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& t : env_textos) envp.push_back(t.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, programa.c_str(), &acoes, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&acoes);
        ::close(entrada[0]);
        ::close(saida[1]);
        ::close(erro[1]);
        entrada_ = ::fdopen(entrada[1], "w");
        saida_ = ::fdopen(saida[0], "r");
        erro_ = ::fdopen(erro[0], "r");
    }
    ~Processo() {
        fechar_entrada();
        esperar();
        if (saida_) std::fclose(saida_);
        if (erro_) std::fclose(erro_);
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    bool iniciou() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void escrever_linha(const std::string& linha) {
        if (!entrada_) return;
        std::fputs(linha.c_str(), entrada_);
        std::fputc('\n', entrada_);
        std::fflush(entrada_);
    }
    // None at the end of the output.
    std::optional<std::string> ler_linha() {
        std::string linha;
        int c;
        while ((c = std::fgetc(saida_)) != EOF) {
            if (c == '\n') return linha;
            linha.push_back(static_cast<char>(c));
        }
        if (linha.empty()) return std::nullopt;
        return linha;
    }
    // Sends a line and waits for the one answer.
    std::string pedir(const std::string& linha) {
        escrever_linha(linha);
        return ler_linha().value_or("");
    }
    void fechar_entrada() {
        if (entrada_) std::fclose(entrada_);
        entrada_ = nullptr;
    }
    std::string erro_inteiro() {
        std::string t;
        int c;
        while (erro_ && (c = std::fgetc(erro_)) != EOF) t.push_back(static_cast<char>(c));
        return t;
    }
    // Sends a signal to the child (SIGKILL: it dies at once, mid-write or not).
    void sinalizar(int sinal) {
        if (pid_ > 0) ::kill(pid_, sinal);
    }
    // The exit code (-1 when killed by a signal or never started).
    int esperar() {
        if (pid_ > 0) {
            int estado = 0;
            ::waitpid(pid_, &estado, 0);
            codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
            pid_ = 0;
        }
        return codigo_;
    }

private:
    pid_t pid_ = -1;
    int codigo_ = -1;
    FILE* entrada_ = nullptr;
    FILE* saida_ = nullptr;
    FILE* erro_ = nullptr;
};

}  // namespace balcora::teste
