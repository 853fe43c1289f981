// The server's inbound firewall rule: its situation, and adding it with the
// administrator's confirmation.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/rede/firewall.hpp"
#include "app/rede/servicos_rede.hpp"
#include "app/rede/trabalho_bloqueante.hpp"
#include "dados/rede/rede.hpp"
#include "plataforma/ambiente.hpp"

namespace balcora::app {

namespace {

// The rule opens the server's port, the one stored in the settings.
Retorno<std::uint16_t> porta_do_servidor(const Chamada& ch) {
    auto config = TRY(dados::com_conexao(ch.pool(), dados::ler_rede_config));
    return config.porta;
}

// Both the port reading and the firewall call can fail, and neither failure writes anything; this
// command only reads.
Retorno<SituacaoFirewall> rede_firewall(const Chamada& ch) {
    const auto porta = TRY(porta_do_servidor(ch));
    auto firewall = ch.estado.servicos_rede->firewall;
    // The job captures its own copies of the firewall handle and the port, so it needs nothing
    // from the call while it runs.
    auto r = trabalho_bloqueante(ch, [firewall, porta] { return ler_situacao_firewall(*firewall, porta); });
    if (!r) return std::unexpected(Falha(FRASE_REDE_INDISPONIVEL));
    return *r;
}

Retorno<SituacaoFirewall> rede_liberar_firewall(const Chamada& ch) {
    // Refused before any reading, so demonstration mode never gets as far as creating a rule.
    if (ch.estado.demonstracao) return std::unexpected(Falha(FRASE_FIREWALL_DEMONSTRACAO));
    const auto porta = TRY(porta_do_servidor(ch));
    auto firewall = ch.estado.servicos_rede->firewall;
    auto r = trabalho_bloqueante(ch, [firewall, porta] {
        return adicionar_regra_firewall(*firewall, porta, plataforma::programa_em_execucao());
    });
    if (!r) return std::unexpected(Falha(FRASE_REDE_INDISPONIVEL));
    // There are two layers of failure: the outer one is the blocking job itself, the inner one is
    // the sentence chosen by adicionar_regra_firewall, which is passed on unchanged.
    if (!*r) return std::unexpected(Falha(r->error()));
    // Audited only once the rule has been seen in the firewall. A rule that was already there also
    // succeeds, so repeating the command adds another audit entry.
    TRY(auditar(ch, Auditoria{"rede_firewall_liberado", {{"regra", plataforma::NOME_REGRA_FIREWALL}}}));
    return **r;
}

}  // namespace

void registrar_comandos_firewall(Comandos& c) {
    c.implementar("rede_firewall", rede_firewall);
    c.implementar("rede_liberar_firewall", rede_liberar_firewall);
}

}  // namespace balcora::app
