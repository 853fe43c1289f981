#pragma once
// Sending one finished print job to a receipt printer: to a queue of the
// system's print service (CUPS) as a raw job, or straight to a network
// printer over TCP. Blocking calls: run them off the command threads. Each
// failure comes back as the detail of the user's sentence.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::plataforma {

struct FalhaImpressao {
    // The settings themselves are wrong (an IP that is not an address), not the printer.
    bool configuracao_invalida = false;
    std::string detalhe;
    bool operator==(const FalhaImpressao&) const = default;
};

// The printer names the print service offers, sorted by their bytes; empty when it cannot be asked.
std::vector<std::string> listar_filas_de_impressao();

// One raw job with the title shown in the queue. Detail: the queue name, ": " and the service's reason.
std::expected<void, FalhaImpressao> imprimir_na_fila(std::string_view nome, std::string_view titulo,
                                                     std::span<const std::uint8_t> bytes);

struct TemposDeRede {
    std::chrono::milliseconds conectar{3000};
    std::chrono::milliseconds envio{5000};
};

// Connects (waiting at most tempos.conectar), sends every byte (each stalled send waiting at most
// tempos.envio) and closes. Nothing is read from the printer.
std::expected<void, FalhaImpressao> imprimir_em_rede(std::string_view ip, std::uint16_t porta,
                                                     std::span<const std::uint8_t> bytes, TemposDeRede tempos = {});

}  // namespace balcora::plataforma
