// The diagnostics log: what went wrong underneath a failure the user saw as
// a sentence. Only causes are written (SQLite's and the program's own
// messages), never arguments, so no password, key or CSC reaches the file.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/comandos.hpp"

namespace balcora::app {

namespace {
constexpr std::uintmax_t TAMANHO_MAXIMO = 1 << 20;
std::mutex arquivo;

void anotar(const std::filesystem::path& pasta, std::string_view comando, std::string_view causa) {
    const auto caminho = pasta / "diagnostico.log";
    const auto linha = linha_de_diagnostico(std::chrono::system_clock::now(), comando, causa);
    std::scoped_lock lk(arquivo);
    std::error_code ec;
    // One older file is kept beside the current one, so the log never grows without end.
    if (std::filesystem::file_size(caminho, ec) > TAMANHO_MAXIMO && !ec) {
        std::filesystem::rename(caminho, pasta / "diagnostico.log.1", ec);
    }
    if (std::FILE* f = std::fopen(caminho.c_str(), "a")) {
        std::fwrite(linha.data(), 1, linha.size(), f);
        std::fclose(f);
    }
}
}  // namespace

std::string linha_de_diagnostico(std::chrono::system_clock::time_point quando, std::string_view comando,
                                 std::string_view causa) {
    // In UTC, as its "Z" says (a time point formatted directly comes out in local time).
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z {}: {}\n", fmt::gmtime(std::chrono::system_clock::to_time_t(quando)),
                       comando, causa);
}

std::string frase_da_falha(std::string_view comando, const Estado& estado, const Falha& f) {
    if (!f.causa.empty() && estado.pasta_dados) anotar(*estado.pasta_dados, comando, f.causa);
    return f.frase;
}

}  // namespace balcora::app
