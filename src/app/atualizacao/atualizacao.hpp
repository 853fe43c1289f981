#pragma once
// Keeping the program current: the check of the maker's update endpoint
// (HTTPS only), the status the interface reads, and the download, signature
// check and hand-over of a release to the system's installer.
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/atualizacao/estado_atualizacao.hpp"
#include "app/comandos.hpp"

namespace balcora::app {

inline constexpr std::string_view ALVO_ATUALIZACAO = "windows-x86_64";

struct Lancamento {
    std::string versao;
    std::string notas;
    std::string url;
    std::string assinatura;
    nlohmann::json resposta;
};

// The check; none when there is no newer release (or nothing to ask).
std::expected<std::optional<Lancamento>, std::string> montar_atualizador(Estado& estado);
// The check, stored in the updater state.
std::expected<std::optional<AtualizacaoDisponivel>, std::string> procurar_atualizacao(Estado& estado);
Json situacao_atualizacao(Estado& estado);
// Downloads the package, checks its signature and starts the installer; the reason on failure.
std::expected<void, std::string> instalar_lancamento(Estado& estado, const Lancamento& l);
// Checks 60 seconds after the start and then every hour.
void iniciar_tarefa_atualizacoes(std::shared_ptr<Estado> estado, Runtime& runtime);

}  // namespace balcora::app
