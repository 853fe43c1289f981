#pragma once
// Remote support's side of the maker's cloud: whether support is offered on
// this computer, the one cloud function every support action goes through,
// and the records its replies are read into. Replies that do not fit the
// record become one sentence; the cloud's own failures pass through unchanged.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dominio/registro.hpp"

namespace balcora::app {

struct Estado;

inline constexpr std::string_view FRASE_RESPOSTA_INESPERADA = "Resposta inesperada da Pellmar. Tente de novo.";
inline constexpr std::string_view FRASE_SUPORTE_DEMONSTRACAO =
    "Na demonstração não há suporte remoto: os dados são fictícios.";
inline constexpr std::string_view FRASE_SUPORTE_ESTACAO =
    "Este computador é uma estação da rede. Nesta versão o suporte remoto é feito pelo computador principal da loja "
    "(o servidor).";
inline constexpr std::size_t MAXIMO_HISTORICO = 50;

// The status of a request in the cloud.
enum class StatusAtendimento : std::uint8_t { pedido, aceito, em_andamento, encerrado, recusado, cancelado, expirado };
std::string_view nome_status(StatusAtendimento s);
inline dominio::registro::Enumeracao<StatusAtendimento> descrever(dominio::registro::De<StatusAtendimento>) {
    return {"StatusAtendimento", 7, nome_status};
}

struct RespostaPedido {
    std::string id;
    StatusAtendimento status{};
    std::optional<std::string> atendente;
    std::optional<std::string> expira_em;
};
inline auto descrever(dominio::registro::De<RespostaPedido>) {
    namespace r = dominio::registro;
    return r::livre("RespostaPedido", r::campo("id", &RespostaPedido::id), r::campo("status", &RespostaPedido::status),
                    r::campo("atendente", &RespostaPedido::atendente), r::campo("expiraEm", &RespostaPedido::expira_em));
}

struct RespostaPendente {
    std::string canal;
    std::optional<RespostaPedido> pedido;
};
inline auto descrever(dominio::registro::De<RespostaPendente>) {
    namespace r = dominio::registro;
    return r::livre("RespostaPendente", r::padrao("canal", &RespostaPendente::canal),
                    r::campo("pedido", &RespostaPendente::pedido));
}

struct RespostaAceite {
    StatusAtendimento status{};
    std::vector<std::optional<dominio::registro::Json>> ice_servers;  // any JSON values, null included
};
inline auto descrever(dominio::registro::De<RespostaAceite>) {
    namespace r = dominio::registro;
    return r::livre("RespostaAceite", r::campo("status", &RespostaAceite::status),
                    r::padrao("iceServers", &RespostaAceite::ice_servers));
}

struct RespostaEstado {
    StatusAtendimento status{};
    std::optional<std::string> resposta;
};
inline auto descrever(dominio::registro::De<RespostaEstado>) {
    namespace r = dominio::registro;
    return r::livre("RespostaEstado", r::campo("status", &RespostaEstado::status),
                    r::campo("resposta", &RespostaEstado::resposta));
}

struct RespostaControle {
    StatusAtendimento status{};
    bool controle = false;
};
inline auto descrever(dominio::registro::De<RespostaControle>) {
    namespace r = dominio::registro;
    return r::livre("RespostaControle", r::campo("status", &RespostaControle::status),
                    r::campo("controle", &RespostaControle::controle));
}

// One past or current support request of this computer.
struct ItemHistorico {
    std::string id;
    StatusAtendimento status{};
    std::string atendente;
    std::string computador;
    std::optional<std::string> pedido_em;
    std::optional<std::string> iniciado_em;
    std::optional<std::string> encerrado_em;
    std::optional<std::string> encerrado_por;
    bool controle = false;
};
inline auto descrever(dominio::registro::De<ItemHistorico>) {
    namespace r = dominio::registro;
    using I = ItemHistorico;
    return r::livre("ItemHistorico", r::campo("id", &I::id), r::campo("status", &I::status),
                    r::padrao("atendente", &I::atendente), r::padrao("computador", &I::computador),
                    r::campo("pedidoEm", &I::pedido_em), r::campo("iniciadoEm", &I::iniciado_em),
                    r::campo("encerradoEm", &I::encerrado_em), r::campo("encerradoPor", &I::encerrado_por),
                    r::padrao("controle", &I::controle));
}

// Why remote support is not offered on this computer (demonstration, a station), or none.
std::optional<std::string> suporte_recusado_aqui(Estado& estado);
// This computer's identifier in the maker's cloud, or why support is not offered here
// (or why the account cannot reach the cloud).
std::expected<std::string, std::string> exigir_suporte_disponivel(Estado& estado);

// The function "suporte-cliente" with {dispositivoId, acao, ...campos} in that order.
std::expected<dominio::registro::Json, std::string> chamar_suporte(Estado& estado, std::string_view acao,
                                                                   const dominio::registro::Json& campos = {});

// A reply read as the record the caller expects, or the one sentence.
template <class T>
std::expected<T, std::string> ler_resposta_suporte(const dominio::registro::Json& v) {
    if (!v.is_object() && !v.is_array()) return std::unexpected(std::string(FRASE_RESPOSTA_INESPERADA));
    auto r = dominio::registro::ler<T>(v);
    if (!r) return std::unexpected(std::string(FRASE_RESPOSTA_INESPERADA));
    return std::move(*r);
}

// The attendant's name as kept and shown: cleaned, "Atendente" when nothing is left.
std::string nome_do_atendente(std::string_view texto);

// The history reply (a list, or an object with `itens`): the first 50 items, cleaned.
std::expected<std::vector<ItemHistorico>, std::string> ler_historico(const dominio::registro::Json& v);

// An offer or answer of the peer connection that may be passed on.
bool descricao_sessao_aceitavel(std::string_view sdp);

// The peer connection's servers from the cloud's list: at most 8, each with
// 1 to 8 usable addresses, the user name and credential when usable.
dominio::registro::Json servidores_ice(const std::vector<std::optional<dominio::registro::Json>>& lista);

// Where the interface listens for news: {url, canal}, or null without a usable address.
dominio::registro::Json aviso_do_suporte(Estado& estado, std::string_view canal, std::string_view dispositivo);

}  // namespace balcora::app
