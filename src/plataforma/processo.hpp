#pragma once
// Child processes started from an argument vector, never through a shell:
// each argument reaches the program as it is.
#include <optional>
#include <string>
#include <vector>

namespace balcora::plataforma {

struct SaidaProcesso {
    int codigo = -1;
    std::string saida;  // standard output, when asked for
};

// Runs argv[0] (looked up on PATH when it has no "/") with standard input and
// error on /dev/null, waits for it without a time limit and answers its exit
// code; none when it could not start or did not end normally. Standard
// output is kept when `capturar`, otherwise discarded.
std::optional<SaidaProcesso> rodar_processo(const std::vector<std::string>& argv, bool capturar = false);

}  // namespace balcora::plataforma
