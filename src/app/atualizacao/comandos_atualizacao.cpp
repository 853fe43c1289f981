// The update commands: the status, a fresh check, and the installation after a safety backup.
#include "app/atualizacao/atualizacao.hpp"
#include "app/backup/backup_app.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/janelas.hpp"
#include "app/nuvem/envio.hpp"
#include "dados/caixa/turnos.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

Retorno<> atualizacao_situacao(const Chamada& ch) { return situacao_atualizacao(ch.estado); }

// The demonstration is refused here with its own sentence, because the check would just report
// that nothing is new. The answer is read back from the state, so it also carries the installing
// flag.
Retorno<> atualizacao_procurar(const Chamada& ch) {
    if (ch.estado.demonstracao) return std::unexpected(Falha("Na demonstração não há atualização para procurar."));
    TRY(procurar_atualizacao(ch.estado));
    return situacao_atualizacao(ch.estado);
}

// Everything between claiming the installing flag and leaving the program. It is a separate
// function so that each early return, those inside TRY included, comes back to
// atualizacao_instalar, which clears the flag.
Retorno<void> instalar(const Chamada& ch, const std::filesystem::path& pasta) {
    auto& estado = ch.estado;
    // The release is asked for again, since the state keeps only version, notes and the mandatory
    // mark, not the address or signature.
    auto lancamento = TRY(montar_atualizador(estado));
    if (!lancamento) return std::unexpected(Falha("Não há versão nova para instalar agora."));
    const auto meios = meios_do_programa(estado);
    // A call that came from a window runs the backup through the runtime's no_bloqueio, and an
    // empty result there becomes an error. Without an origin it runs directly on this thread.
    auto bloquear = [&](auto&& f) -> std::invoke_result_t<decltype(f)> {
        if (ch.origem) return no_bloqueio(ch.origem->app.runtime, f).value_or(std::unexpected(std::string("O backup foi interrompido.")));
        return f();
    };
    auto feito = bloquear([&] {
        return fazer_backup(pasta, estado.computador, ch.pool(), backup::MotivoBackup::antes_de_atualizar, meios);
    });
    // No backup, no update: nothing has been downloaded at this point.
    if (!feito) return std::unexpected(Falha(feito.error()));
    enviar_backup_nuvem(*estado.estado_conta, *meios.cofre, ch.pool(), *feito, backup::MotivoBackup::antes_de_atualizar);
    (void)auditar(ch, Auditoria{"atualizacao_iniciada", {{"de", std::string(VERSAO_PROGRAMA)}, {"para", lancamento->versao}}});
    if (auto r = instalar_lancamento(estado, *lancamento); !r) {
        (void)auditar(ch, Auditoria{"atualizacao_recusada",
                                    {{"motivo", dominio::primeiros_caracteres(r.error(), 200)}, {"versao", lancamento->versao}}});
        // The precise reason, cut to 200 characters, goes to the audit; the user reads one fixed
        // sentence for every cause.
        return std::unexpected(Falha(
            "A atualização não foi instalada (download incompleto ou assinatura que não confere). A versão atual continua "
            "funcionando."));
    }
    return {};
}

// The data folder and the open shift are checked before the flag is claimed, so those refusals
// have nothing to undo.
Retorno<void> atualizacao_instalar(const Chamada& ch) {
    auto& estado = ch.estado;
    auto pasta = TRY(exigir_pasta_de_dados(estado));
    auto turno = TRY(dados::caixa::consultar_turno_aberto(ch.pool(), estado.computador));
    if (turno) return std::unexpected(Falha("Feche o caixa antes de atualizar: a atualização reinicia o programa."));
    // Test and set happen inside one call on the state, so of two requests only one gets true. The
    // outer result says whether the state could be reached, the inner one whether the flag was
    // free.
    auto marcado = estado.estado_atualizacao->com([](EstadoAtualizacao& e) {
        if (e.instalando) return false;
        e.instalando = true;
        return true;
    });
    if (!marcado) return std::unexpected(Falha(std::string(FRASE_ATUALIZACAO_INDISPONIVEL)));
    if (!*marcado) return std::unexpected(Falha("A atualização já está em andamento."));
    auto r = instalar(ch, pasta);
    // Without this reset, every later attempt would be told that an update is already in progress.
    if (!r) {
        (void)estado.estado_atualizacao->com([](EstadoAtualizacao& e) { e.instalando = false; });
        return r;
    }
    // The system installer has the package: the program ends for it, with the flag still set.
    if (ch.origem) ch.origem->app.janelas.sair(0);
    return {};
}

}  // namespace

void registrar_comandos_atualizacao(Comandos& c) {
    c.implementar("atualizacao_situacao", atualizacao_situacao);
    c.implementar("atualizacao_procurar", atualizacao_procurar);
    c.implementar("atualizacao_instalar", atualizacao_instalar);
}

}  // namespace balcora::app
