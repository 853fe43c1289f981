#pragma once
// The printer settings of one computer: where the print job goes, the paper
// width, the character table and what the printer has (cutter, cash drawer,
// native QR). Stored per computer as one compact JSON document; whatever is
// wrong with a stored document, readers fall back to settings that print nothing.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "dominio/descricao.hpp"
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

namespace registro = dominio::registro;
// Each connection takes only its own keys beside `tipo`, the data-less ones included.
inline auto descrever(registro::De<ConexaoNenhuma>) { return registro::estrito<ConexaoNenhuma>("ConexaoNenhuma"); }
inline auto descrever(registro::De<ConexaoWindows>) {
    return registro::estrito("ConexaoWindows", registro::campo("nome", &ConexaoWindows::nome));
}
inline auto descrever(registro::De<ConexaoRede>) {
    return registro::estrito("ConexaoRede", registro::campo("ip", &ConexaoRede::ip),
                             registro::campo("porta", &ConexaoRede::porta));
}
inline auto descrever(registro::De<ConexaoSimulada>) { return registro::estrito<ConexaoSimulada>("ConexaoSimulada"); }
inline registro::Variante<ConexaoImpressora> descrever(registro::De<ConexaoImpressora>) {
    return {"ConexaoImpressora", "tipo", {"nenhuma", "windows", "rede", "simulada"}};
}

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

// "cp860", "cp850", "sem_acento".
std::string_view nome_da_pagina(PaginaDeCodigo p);
inline registro::Enumeracao<PaginaDeCodigo> descrever(registro::De<PaginaDeCodigo>) {
    return {"PaginaDeCodigo", 3, nome_da_pagina};
}
// Stored compactly with the keys in this order; `qr_nativo` may be absent (older settings: on).
inline auto descrever(registro::De<ConfigImpressora>) {
    using C = ConfigImpressora;
    return registro::estrito("ConfigImpressora", registro::campo("conexao", &C::conexao),
                             registro::campo("colunas", &C::colunas), registro::campo("pagina", &C::pagina),
                             registro::campo("guilhotina", &C::guilhotina), registro::campo("gaveta", &C::gaveta),
                             registro::padrao("qr_nativo", &C::qr_nativo),
                             registro::campo("imprimir_cupom", &C::imprimir_cupom));
}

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

// The stored text: compact, keys in field order, the connection's `tipo` first.
std::string escrever_config_impressora(const ConfigImpressora& c);
// The detail of the refusal when the text is not settings.
std::expected<ConfigImpressora, std::string> ler_config_impressora_texto(std::string_view texto);

// "2025-03-07" and "2025-03-07 10:15" give "07/03/2025"; any other text comes back unchanged.
std::string formatar_data(std::string_view texto);

}  // namespace balcora::impressora
