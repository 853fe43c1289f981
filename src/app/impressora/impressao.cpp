/*
 * Turns sales and shift closings into printer bytes and delivers them to the connection chosen for
 * this computer. Callers read the settings, build the document and pass it to
 * enviar_para_impressora, which runs tarefa_imprimir through no_bloqueio and waits for the result.
 * Reads that only add to the paper, such as the store name or the exchange policy, fall back to a
 * default instead of stopping the print. Delivery errors come back as sentences for the user.
 */
#include "app/impressora/impressao.hpp"

#include <future>
#include <memory>

#include "app/fiscal/registros_fiscais.hpp"
#include "app/runtime.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dados/impressora/config_impressora.hpp"
#include "dados/loja.hpp"
#include "plataforma/impressao/impressao.hpp"

namespace balcora::app {

using impressora::ConfigImpressora;
using impressora::ErroConfigImpressora;

namespace {

// Used when the job gave no result at all: the runtime had stopped, the task was dropped or it
// threw.
const std::string SEM_RESPOSTA = "A impressora não respondeu.";

// Separates two cases for its caller: no row yet is normal and gives the defaults for the current
// mode, while none means a row or connection that could not be used.
std::optional<ConfigImpressora> config_gravada(Estado& estado) {
    auto c = estado.banco.pool->emprestar();
    if (!c) return std::nullopt;
    auto texto = dados::ler_config_impressora_gravada(**c, estado.computador);
    if (!texto) return std::nullopt;
    if (!*texto) return impressora::configuracao_padrao(estado.demonstracao);
    auto config = impressora::ler_config_impressora_texto(**texto);
    // The rules take the demonstration flag, so the stored text is checked again at each read
    // under the mode now in force.
    if (!config || !impressora::validar_config_impressora(*config, estado.demonstracao)) return std::nullopt;
    return *config;
}

// Runs f on the blocking pool and waits for its value; none when the task never ran to the end.
template <class T, class F>
std::optional<T> no_bloqueio(Runtime* runtime, F f) {
    // Without a runtime an exception from f reaches the caller; on the pool the same exception
    // becomes an empty result.
    if (!runtime) return f();
    if (runtime->parado()) return std::nullopt;
    // Shared by this function and the task, so whichever finishes last releases it.
    auto promessa = std::make_shared<std::promise<T>>();
    auto futuro = promessa->get_future();
    runtime->bloqueante([promessa, f = std::move(f)]() mutable {
        try {
            promessa->set_value(f());
        } catch (...) {
            promessa->set_exception(std::current_exception());
        }
    });
    // The task now holds the remaining reference. If it is destroyed without running, the promise
    // dies with it and get() throws instead of waiting for ever.
    promessa.reset();  // a dropped task breaks the promise
    try {
        // Waits without a time limit, so the calling thread stays here as long as the printer
        // takes. An exception stored by the task is thrown again here and ends as an empty result.
        return futuro.get();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ConfigImpressora ler_config_impressora(Estado& estado) {
    if (auto c = config_gravada(estado)) return *c;
    // Passes false even in demonstration mode, so a damaged row does not fall back to the
    // simulated printer and report prints as done.
    return impressora::configuracao_padrao(false);
}

std::string ler_nome_da_loja(Estado& estado) {
    auto loja = dados::ler_loja(*estado.banco.pool);
    if (!loja || !*loja) return "Loja";
    return (*loja)->nome;
}

// Picks the delivery by the kind of connection. The title is used by the print queue alone; the
// network printer receives just the bytes.
std::expected<void, ErroConfigImpressora> tarefa_imprimir(const impressora::ConexaoImpressora& conexao,
                                                          std::string_view titulo,
                                                          std::span<const std::uint8_t> bytes) {
    // Keeps the platform's detail text and carries over whether the settings or the printing
    // itself was at fault.
    auto de_falha = [](const plataforma::FalhaImpressao& f) {
        return f.configuracao_invalida ? ErroConfigImpressora::invalida(f.detalhe)
                                       : ErroConfigImpressora::falhou(f.detalhe);
    };
    if (std::holds_alternative<impressora::ConexaoNenhuma>(conexao))
        return std::unexpected(ErroConfigImpressora{ErroConfigImpressora::Tipo::nao_configurada});
    // Success without sending anything: the bytes are dropped.
    if (std::holds_alternative<impressora::ConexaoSimulada>(conexao)) return {};
    if (const auto* fila = std::get_if<impressora::ConexaoWindows>(&conexao)) {
        auto r = plataforma::imprimir_na_fila(fila->nome, titulo, bytes);
        if (!r) return std::unexpected(de_falha(r.error()));
        return {};
    }
    // The branches above leave the network connection. A new kind of connection needs its own
    // branch before this line, or std::get throws and the user reads SEM_RESPOSTA when the job
    // runs on the pool.
    const auto& rede = std::get<impressora::ConexaoRede>(conexao);
    auto r = plataforma::imprimir_em_rede(rede.ip, rede.porta, bytes);
    if (!r) return std::unexpected(de_falha(r.error()));
    return {};
}

std::expected<void, std::string> enviar_para_impressora(Runtime* runtime, impressora::ConexaoImpressora conexao,
                                                        std::string titulo, impressora::Bytes bytes) {
    using Saida = std::expected<void, ErroConfigImpressora>;
    // The closure owns the connection, title and bytes, so the views given to tarefa_imprimir stay
    // valid while the job runs.
    auto r = no_bloqueio<Saida>(runtime, [conexao = std::move(conexao), titulo = std::move(titulo),
                                          bytes = std::move(bytes)] { return tarefa_imprimir(conexao, titulo, bytes); });
    // Two layers: an empty optional means the job never finished, and an error inside it means the
    // job ran and failed.
    if (!r) return std::unexpected(SEM_RESPOSTA);
    if (!*r) return std::unexpected(impressora::mensagem(r->error()));
    return {};
}

std::vector<std::string> listar_impressoras(Runtime* runtime) {
    return no_bloqueio<std::vector<std::string>>(runtime, [] { return plataforma::listar_filas_de_impressao(); })
        .value_or(std::vector<std::string>{});
}

std::optional<impressora::DadosDanfe> ler_dados_danfe(Estado& estado, std::int64_t numero) {
    // Any absence or failure prints the non-fiscal receipt instead; nothing is reported.
    auto nfce = dados::com_conexao(*estado.banco.pool, dados::ler_nfce_da_venda, numero);
    if (!nfce || !*nfce) return std::nullopt;
    auto fiscal = dados::com_conexao(*estado.banco.pool, dados::ler_config_fiscal);
    if (!fiscal || !*fiscal) return std::nullopt;
    // The issuer comes from the fiscal settings as they are now, not from the stored NFC-e, so a
    // reprint after a change uses the new details.
    auto emitente = ler_emitente((*fiscal)->emitente);
    if (!emitente) return std::nullopt;
    const auto& n = **nfce;
    impressora::DadosDanfe d{.chave = n.chave,
                             .qr_code = n.qr_code,
                             .url_chave = n.url_chave,
                             .data_emissao = n.data_emissao,
                             .consumidor = n.consumidor,
                             .protocolo = n.protocolo,
                             .serie = n.serie,
                             .numero = n.numero,
                             .ambiente = n.ambiente};
    impressora::completar_com_emitente(d, *emitente);
    return d;
}

std::expected<void, std::string> imprimir_venda(Estado& estado, Runtime* runtime, const ConfigImpressora& config,
                                                const dominio::VendaCompleta& venda, bool segunda_via) {
    if (std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao))
        return std::unexpected(impressora::mensagem({ErroConfigImpressora::Tipo::nao_configurada}));
    auto loja = ler_nome_da_loja(estado);
    auto politica = dados::ler_politica_troca(*estado.banco.pool).value_or(std::string());
    auto comprovante = impressora::comprovante_da_venda(venda, loja, estado.computador, politica, segunda_via);
    // A cancelled sale skips the lookup and gets the non-fiscal receipt even when an NFC-e is
    // stored for it.
    auto danfe = venda.cancelada ? std::nullopt : ler_dados_danfe(estado, venda.numero);
    auto bytes = impressora::documento_da_venda(config, comprovante, danfe, impressora::abre_gaveta(venda, segunda_via));
    return enviar_para_impressora(runtime, config.conexao, "Venda " + std::to_string(venda.numero), std::move(bytes));
}

// Null makes no_bloqueio run the job on the calling thread.
Runtime* runtime_da_chamada(const Chamada& ch) { return ch.origem ? &ch.origem->app.runtime : nullptr; }

// A returned text is a warning, not a refusal: the sale is already registered. Receipts switched
// off and no printer both give none, so silence does not prove that paper came out.
std::optional<std::string> imprimir_venda_registrada(const Chamada& ch, const dominio::VendaCompleta& venda) {
    auto config = ler_config_impressora(ch.estado);
    if (!config.imprimir_cupom || std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao))
        return std::nullopt;
    auto r = imprimir_venda(ch.estado, runtime_da_chamada(ch), config, venda, false);
    if (!r) return r.error();
    return std::nullopt;
}

// Does not look at imprimir_cupom, so a computer with receipts switched off still prints its
// closing report.
std::optional<std::string> imprimir_fechamento_de_caixa(const Chamada& ch, const dominio::FechamentoDeCaixa& f) {
    auto config = ler_config_impressora(ch.estado);
    if (std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao)) return std::nullopt;
    // The time comes from the database; if that read fails, the report prints with an empty time.
    auto quando = dados::com_conexao(*ch.estado.banco.pool, dados::caixa::ler_data_hora_local).value_or(std::string());
    auto bytes = impressora::montar_cupom_de_fechamento(config, ler_nome_da_loja(ch.estado), ch.estado.computador,
                                                        quando, f, ch.ator().nome);
    auto r = enviar_para_impressora(runtime_da_chamada(ch), config.conexao, "Fechamento de caixa", std::move(bytes));
    if (!r) return r.error();
    return std::nullopt;
}

}  // namespace balcora::app
