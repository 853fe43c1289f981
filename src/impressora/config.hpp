#pragma once
// The printer settings of one computer: where the print job goes, the paper
// width, the character table and what the printer has (cutter, cash drawer,
// native QR). Stored per computer as one compact JSON document; whatever is
// wrong with a stored document, readers fall back to settings that print nothing.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "impressora/cupom.hpp"

namespace balcora::impressora {

struct ConexaoNenhuma {
    bool operator==(const ConexaoNenhuma&) const = default;
};
// A printer queue of the operating system, by the name the system lists it under.
struct ConexaoWindows {
    std::string nome;
    bool operator==(const ConexaoWindows&) const = default;
};
// A network printer reached by raw TCP (usually port 9100).
struct ConexaoRede {
    std::string ip;
    std::uint16_t porta = 9100;
    bool operator==(const ConexaoRede&) const = default;
};
// Accepts every job and prints nothing; demonstration mode only.
struct ConexaoSimulada {
    bool operator==(const ConexaoSimulada&) const = default;
};
using ConexaoImpressora = std::variant<ConexaoNenhuma, ConexaoWindows, ConexaoRede, ConexaoSimulada>;

struct ConfigImpressora {
    ConexaoImpressora conexao = ConexaoNenhuma{};
    std::uint8_t colunas = 48;
    PaginaDeCodigo pagina = PaginaDeCodigo::cp860;
    bool guilhotina = true;
    bool gaveta = true;
    bool qr_nativo = true;
    bool imprimir_cupom = true;
    bool operator==(const ConfigImpressora&) const = default;
};

// 48 columns, cp860, every flag on; the connection Simulada in demonstration mode, else Nenhuma.
ConfigImpressora configuracao_padrao(bool demonstracao);

// The failure of the settings and of printing, with its sentence.
struct ErroConfigImpressora {
    enum class Tipo : std::uint8_t { nao_configurada, falhou, invalida };
    Tipo tipo;
    std::string detalhe{};

    static ErroConfigImpressora falhou(std::string d) { return {Tipo::falhou, std::move(d)}; }
    static ErroConfigImpressora invalida(std::string d) { return {Tipo::invalida, std::move(d)}; }
    bool operator==(const ErroConfigImpressora&) const = default;
};
std::string mensagem(const ErroConfigImpressora& e);

std::expected<void, ErroConfigImpressora> validar_config_impressora(const ConfigImpressora& c, bool demonstracao);

// Whether the text is an IPv4 address in dotted decimal or an IPv6 address in text form.
bool eh_endereco_ip(std::string_view ip);

// "cp860", "cp850", "sem_acento".
std::string_view nome_da_pagina(PaginaDeCodigo p);
// The name, or an object whose only key is the name with null; the detail of the refusal otherwise.
std::expected<PaginaDeCodigo, std::string> ler_pagina(const nlohmann::ordered_json& v);

// The stored form: keys in field order, the connection's `tipo` first.
nlohmann::ordered_json json_config_impressora(const ConfigImpressora& c);
std::string escrever_config_impressora(const ConfigImpressora& c);
// Keys in any order; `qr_nativo` optional (true); any other key refused. The detail on refusal.
std::expected<ConfigImpressora, std::string> ler_config_impressora_json(const nlohmann::ordered_json& v);
std::expected<ConfigImpressora, std::string> ler_config_impressora_texto(std::string_view texto);

// "2025-03-07" and "2025-03-07 10:15" give "07/03/2025"; any other text comes back unchanged.
std::string formatar_data(std::string_view texto);

}  // namespace balcora::impressora
