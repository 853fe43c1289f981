// Provisional guards, until the users' area brings the real ones: the checks
// in their fixed order over the session kept in Estado.
#include <algorithm>

#include "app/guarda.hpp"

namespace balcora::app {

// Holds the session lock from the first check to the returned copy, so the session cannot be
// replaced through that lock in between.
ResultadoGuarda exigir_sessao(Estado& estado, Permissao permissao) {
    auto sessao = estado.sessao_equipe.travar();
    if (!sessao) return std::unexpected(sessao.error());
    if (!**sessao) return std::unexpected(std::string("Entre com seu usuário e senha."));
    auto tempo = estado.tempo_sessao.ler();
    if (!tempo) return std::unexpected(tempo.error());
    auto agora = estado.relogio->monotonico();
    // The three stars pass the lock result, the lock and the optional, which the checks above
    // found filled.
    auto& s = ***sessao;
    if (*tempo) {
        auto ocioso = std::max(agora - s.ultima_atividade, std::chrono::steady_clock::duration::zero());
        // Strictly greater: with a limit of 600 seconds, exactly 600 idle seconds still pass and
        // anything more ends the session.
        if (ocioso > **tempo) {
            (*sessao)->reset();
            return std::unexpected(std::string("Sua sessão expirou. Entre de novo."));
        }
    }
    if (std::ranges::find(s.permissoes, permissao) == s.permissoes.end())
        return std::unexpected(std::string("Seu usuário não tem permissão para esta ação."));
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa) && permissao != Permissao::acessar_gerencia &&
        permissao != Permissao::configurar_rede)
        return std::unexpected(
            std::string("Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá)."));
    // Reached only when each check has passed, so a refused command does not extend the session.
    s.ultima_atividade = agora;
    return s.copia();
}

ResultadoGuarda exigir_escrita(Estado& estado, Permissao permissao) { return exigir_sessao(estado, permissao); }

}  // namespace balcora::app
