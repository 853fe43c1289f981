/*
 * Opens, reports and ends the staff session, reads and sets its idle limit, and checks the audit
 * chain. The bodies taking a Chamada do the work; the overloads taking an Estado hand the same
 * bodies to executar_corpo under the command's name. The session and its idle limit live in
 * Estado, where exigir_sessao reads both, so a change made here governs the next guarded call.
 */
#include "app/gestao.hpp"

#include "app/autorizar.hpp"
#include "app/efeitos.hpp"
#include "app/guarda.hpp"
#include "dados/auditoria_cadeia.hpp"
#include "dados/loja.hpp"

namespace balcora::app {

namespace {
constexpr std::uint32_t MINUTOS_MAXIMOS = 480;
}

Retorno<> gestao_entrar(const Chamada& ch, const std::string& login, const std::string& senha) {
    return escrever_sessao(TRY(abrir_sessao_equipe(ch.estado, login, senha)));
}

Retorno<> gestao_situacao(const Chamada& ch) {
    // Its own guard: no session (or an expired one) answers null instead of refusing.
    auto copia = exigir_sessao(ch.estado, Permissao::acessar_gerencia);
    // Every refusal becomes null here, a missing permission or a failed lock included, so the
    // caller cannot tell why there is no session.
    if (!copia) return Json(nullptr);
    return escrever_sessao(resposta_de(*copia));
}

Retorno<void> gestao_sair(const Chamada& ch) { return ch.estado.sessao_equipe.trocar(std::nullopt); }

Retorno<std::uint32_t> sessao_tempo(const Chamada& ch) { return dados::ler_sessao_minutos(ch.pool()); }

Retorno<void> sessao_definir_tempo(const Chamada& ch, std::uint32_t minutos) {
    if (ch.ator().perfil != Perfil::dono) return std::unexpected(Falha("Só o dono muda o tempo de sessão."));
    if (minutos > MINUTOS_MAXIMOS)
        return std::unexpected(Falha(dados::ErroDados::invalido("tempo de sessão: de 0 (nunca) a 480 minutos")));
    std::optional<std::chrono::seconds> tempo;
    // Zero leaves the limit empty, which makes exigir_sessao skip the idle check; 30 minutes
    // become 1800 seconds.
    if (minutos > 0) tempo = std::chrono::seconds(std::int64_t{minutos} * 60);
    // The limit is kept twice: as stored minutes, and as the value in Estado that the guard
    // compares with.
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::gravar_sessao_minutos(c, minutos); },
        [&] { return Auditoria{"sessao_tempo", {{"minutos", minutos}}}; },
        [&] { return ch.estado.tempo_sessao.trocar(tempo); });
}

Retorno<std::optional<std::int64_t>> auditoria_conferir(const Chamada& ch) {
    // These profiles get the same null as a whole chain, so null alone does not prove that the
    // chain was checked.
    if (ch.ator().perfil == Perfil::operador || ch.ator().perfil == Perfil::fiscal) return std::nullopt;
    return dados::primeiro_registro_quebrado(ch.pool());
}

Resposta gestao_entrar(Estado& estado, const std::string& login, const std::string& senha) {
    return executar_corpo("gestao_entrar", estado, gestao_entrar, login, senha);
}
Resposta gestao_situacao(Estado& estado) { return executar_corpo("gestao_situacao", estado, gestao_situacao); }
Resposta gestao_sair(Estado& estado) { return executar_corpo("gestao_sair", estado, gestao_sair); }
Resposta sessao_tempo(Estado& estado) { return executar_corpo("sessao_tempo", estado, sessao_tempo); }
Resposta sessao_definir_tempo(Estado& estado, std::uint32_t minutos) {
    return executar_corpo("sessao_definir_tempo", estado, sessao_definir_tempo, minutos);
}
Resposta auditoria_conferir(Estado& estado) {
    return executar_corpo("auditoria_conferir", estado, auditoria_conferir);
}

}  // namespace balcora::app
