/*
 * Answers the synchronisation requests of stations. The certificate's fingerprint settles who is
 * calling, and the two answering functions rely on that check having passed, since neither looks
 * at the caller again. An upload's answer echoes the sequence number it carried; a download
 * compares versions and builds the catalogue on one connection.
 */
#include "app/rede/sinc_servidor.hpp"

#include <nlohmann/json.hpp>

#include "dados/rede/rede.hpp"
#include "dados/rede/sinc.hpp"
#include "plataforma/ambiente.hpp"

namespace balcora::app {

namespace {

using rede::RespostaHttp;
using Json = nlohmann::json;

RespostaHttp recusa(unsigned status, std::string texto) { return rede::resposta_de_recusa({status, std::move(texto)}); }

}  // namespace

std::optional<RespostaHttp> identificar_lote(EstadoServidor& s, const rede::Par& par) {
    // The outer result is empty when the read failed, the inner one when no active station
    // matches, so a database fault is never reported as an unpaired station.
    auto estacao = dados::identificar_estacao(*s.pool, par.impressao, par.ip);
    if (!estacao) return recusa(500, "erro no servidor da loja");
    if (!*estacao) return recusa(401, rede::mensagem(rede::erro_rede(rede::ErroRede::Tipo::NaoPareada)));
    return std::nullopt;
}

bool reconhecer_estacao(EstadoServidor& s, const rede::Par& par) {
    auto pareada = dados::estacao_pareada(*s.pool, par.impressao);
    return pareada && *pareada;
}

RespostaHttp atender_envio(const rede::Pedido& pedido) {
    // Starts as the discarded value, so a body that is not valid UTF-8 leaves by the same refusal
    // as one that does not parse.
    Json j = Json(Json::value_t::discarded);
    if (plataforma::utf8_valido(pedido.corpo)) j = Json::parse(pedido.corpo, nullptr, false);
    if (j.is_discarded()) return recusa(409, dados::ErroDados::invalido("lote ilegível").mensagem());
    auto ate = rede::membro_inteiro(j, "ate_seq");
    if (!ate) return recusa(409, dados::ErroDados::invalido("lote sem ate_seq").mensagem());
    return rede::resposta_json(Json{{"ate_seq", *ate}}.dump());
}

RespostaHttp atender_recebimento(EstadoServidor& s, const rede::Pedido& pedido) {
    // A body that does not say which version the station holds counts as 0.
    auto lida = rede::membro_inteiro(Json::parse(pedido.corpo, nullptr, false), "versao");
    const std::int64_t da_estacao = lida.value_or(0);
    auto resposta = dados::com_conexao(*s.pool, [&](const dados::Conexao& c) -> dados::Resultado<std::string> {
        auto versao = TRY(dados::ler_versao_catalogo(c));
        std::string catalogo = "null";
        // Any difference sends the catalogue, not only an older station: with 7 here, a station at
        // 9 gets it and one at 7 gets null.
        if (versao != da_estacao) catalogo = TRY(dados::montar_catalogo(c));
        return "{\"versao\":" + std::to_string(versao) + ",\"catalogo\":" + catalogo + "}";
    });
    if (!resposta) return recusa(409, dados::ErroDados::consulta("").mensagem());
    return rede::resposta_json(std::move(*resposta));
}

}  // namespace balcora::app
