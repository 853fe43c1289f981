#pragma once
// The station's side of pairing: reading what the user typed, and the two
// requests that bind the code, the server's certificate and a new identity
// of this computer.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "rede/cliente.hpp"
#include "rede/identidade.hpp"

namespace balcora::app {

// Six ASCII digits once white space and "-" are taken out; none otherwise.
std::optional<std::string> ler_codigo_pareamento(std::string_view codigo);
// "host:port" in lower case, 47800 when no port is given; none for anything
// else, an IPv6 address included (the server listens on IPv4 only).
std::optional<std::string> normalizar_endereco(std::string_view endereco);

struct Pareado {
    rede::IdentidadeRede identidade;  // this computer's new one
    std::string impressao_servidor;
    std::string nome_servidor;        // at most 80 characters
    std::string estacao;
};
std::expected<Pareado, rede::ErroRede> parear_com_servidor(const std::string& endereco, const std::string& codigo,
                                                           const std::string& computador,
                                                           const rede::PrazosCliente& prazos);

}  // namespace balcora::app
