#pragma once
// What every exchange of the local-network protocol shares: the routes, the
// protocol header, the error body and the small readers of its fields.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "rede/identidade.hpp"

namespace balcora::rede {

inline constexpr std::uint16_t PORTA_PADRAO = 47800;
inline constexpr std::string_view CABECALHO_PROTOCOLO = "x-pm-protocolo";

inline constexpr std::string_view ROTA_PAREAR_INICIO = "/v1/parear/inicio";
inline constexpr std::string_view ROTA_PAREAR_CONFIRMAR = "/v1/parear/confirmar";
inline constexpr std::string_view ROTA_OLA = "/v1/ola";
inline constexpr std::string_view ROTA_SINC_ENVIAR = "/v1/sinc/enviar";
inline constexpr std::string_view ROTA_SINC_RECEBER = "/v1/sinc/receber";

inline constexpr std::string_view FRASE_PEDIDO_INVALIDO = "pedido inválido";

// A refusal inside the server: an HTTP status and the text of its error body.
struct Recusa {
    unsigned status = 0;
    std::string texto;
    bool operator==(const Recusa&) const = default;
};

// {"erro":"…"} written compactly.
std::string corpo_de_erro(std::string_view texto);
Recusa resposta_pedido_invalido();
Recusa resposta_proibida();
// The same 403 when the code still has attempts left; a station that does
// not know this sentence shows its usual one for any 403.
Recusa resposta_codigo_errado();

// True when the header value reads as the protocol version 1.
bool protocolo_aceito(std::optional<std::string_view> valor);

// Hexadecimal field of at most 256 characters, even length.
std::expected<Bytes, Recusa> ler_hex(std::string_view texto);
// A port from 1024 to 65535, optional leading plus, leading zeros allowed.
std::optional<std::uint16_t> ler_porta(std::string_view texto);

// The member `chave` of an object when it is a JSON integer that fits a
// signed 64-bit number (no fraction, no exponent); none otherwise.
std::optional<std::int64_t> membro_inteiro(const nlohmann::json& j, std::string_view chave);

}  // namespace balcora::rede
