#pragma once
// The cloud's answers as this program reads them: the failure kinds with
// their sentences, the answer of the account service's token endpoints, and
// the account session built from it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nuvem/http.hpp"

namespace balcora::nuvem {

inline constexpr std::string_view FRASE_SEM_CONEXAO = "Sem conexão com a Pellmar. Confira a internet e tente de novo.";
inline constexpr std::string_view FRASE_CODIGO_INVALIDO = "Código errado ou vencido. Peça um código novo.";
inline constexpr std::string_view FRASE_RESPOSTA_INESPERADA = "Resposta inesperada da Pellmar. Tente de novo.";
inline constexpr std::string_view FRASE_RECUSA_PADRAO = "A Pellmar recusou o pedido. Tente de novo.";

struct SemConexao {};
struct Recusa {
    std::string erro;      // the body's "erro", empty when it had none
    std::string mensagem;  // what the user reads
    std::uint16_t status = 0;
};
struct CodigoInvalido {};
struct RespostaInesperada {};
using ErroNuvem = std::variant<SemConexao, Recusa, CodigoInvalido, RespostaInesperada>;

std::string mensagem_erro_nuvem(const ErroNuvem& e);
// The error of a request that got no usable answer from the client.
ErroNuvem erro_de_transporte(FalhaHttp f);

struct Usuario {
    std::optional<std::string> email;
    std::optional<std::string> phone;
};
struct RespostaAuth {
    std::string access_token;
    std::string refresh_token;
    std::optional<std::int64_t> expires_at;
    std::optional<std::int64_t> expires_in;
    std::optional<Usuario> user;
};

// 2xx: any JSON value (members kept in the order received); otherwise the refusal with its sentence.
std::expected<nlohmann::ordered_json, ErroNuvem> ler_resposta_nuvem(const std::expected<RespostaHttp, FalhaHttp>& r);
std::expected<RespostaAuth, ErroNuvem> ler_resposta_auth(const std::expected<RespostaHttp, FalhaHttp>& r);

struct Sessao {
    std::string access;
    std::string refresh;
    std::int64_t expira_em = 0;
    std::string conta;
    std::optional<std::string> celular;
    bool operator==(const Sessao&) const = default;
};
// The saved form: compact JSON with the members in this order.
std::string escrever_sessao(const Sessao& s);
// None unless the text is exactly one complete session.
std::optional<Sessao> ler_sessao(std::string_view texto);

// `agora`: whole Unix seconds.
Sessao sessao_da_resposta(const RespostaAuth& r, const std::optional<Sessao>& anterior, std::int64_t agora);

}  // namespace balcora::nuvem
