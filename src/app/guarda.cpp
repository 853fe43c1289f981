// The session guard: the checks every logged-in command passes, in a fixed
// order, under the session lock (the time-out and network locks are taken
// inside it only long enough to read one value).
#include "app/guarda.hpp"

#include <algorithm>

#include "dados/usuarios.hpp"

namespace balcora::app {

namespace {
constexpr std::string_view FRASE_SEM_SESSAO = "Entre com seu usuário e senha.";
constexpr std::string_view FRASE_EXPIROU = "Sua sessão expirou. Entre de novo.";
constexpr std::string_view FRASE_SEM_PERMISSAO = "Seu usuário não tem permissão para esta ação.";
constexpr std::string_view FRASE_ESTACAO =
    "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";

std::unexpected<std::string> recusa(std::string_view frase) { return std::unexpected(std::string(frase)); }

bool permitida_na_estacao(Permissao p) { return p == Permissao::acessar_gerencia || p == Permissao::configurar_rede; }
}  // namespace

ResultadoGuarda exigir_sessao(Estado& estado, Permissao permissao) {
    auto acesso = estado.sessao_equipe.travar();
    if (!acesso) return std::unexpected(acesso.error());
    auto& slot = **acesso;
    if (!slot) return recusa(FRASE_SEM_SESSAO);

    auto tempo = estado.tempo_sessao.ler();
    if (!tempo) return std::unexpected(tempo.error());
    auto agora = estado.relogio->monotonico();
    if (*tempo) {
        // Monotonic time only; a clock that seems to run backwards counts as no idle time.
        auto ocioso = std::max(agora - slot->ultima_atividade, std::chrono::steady_clock::duration::zero());
        if (ocioso > **tempo) {
            slot.reset();
            return recusa(FRASE_EXPIROU);
        }
    }
    // Refusals below neither end the session nor count as activity.
    if (std::ranges::find(slot->permissoes, permissao) == slot->permissoes.end()) return recusa(FRASE_SEM_PERMISSAO);
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa) && !permitida_na_estacao(permissao))
        return recusa(FRASE_ESTACAO);
    slot->ultima_atividade = agora;
    return slot->copia();
}

std::expected<void, std::string> exigir_fora_da_estacao(Estado& estado) {
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa)) return recusa(FRASE_ESTACAO);
    return {};
}

ResultadoGuarda exigir_escrita(Estado& estado, Permissao permissao) { return exigir_sessao(estado, permissao); }

std::expected<std::string, std::string> exigir_dono_se_houver_usuarios(Estado& estado) {
    auto ha_usuarios = dados::contar_usuarios(*estado.banco.pool);
    if (!ha_usuarios) return std::unexpected(ha_usuarios.error().mensagem());
    if (!*ha_usuarios) return std::string("instalacao");
    auto sessao = exigir_sessao(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    if (sessao->perfil != Perfil::dono) return recusa("Só o dono pode fazer isso.");
    return sessao->login;
}

}  // namespace balcora::app
