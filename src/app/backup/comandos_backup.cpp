// The backup screen's commands: the status, the settings, a backup now, the
// recovery key, and a restore prepared for the next start.
#include <fstream>

#include "app/autorizar.hpp"
#include "app/backup/backup_app.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/janelas.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace fs = std::filesystem;

namespace {

// The owner's password typed again, checked as a login would be.
std::expected<void, std::string> conferir_senha(Estado& estado, const CopiaSessao& sessao,
                                                const std::string& senha) {
    // The login comes from the session, so the password is tried against the person already signed
    // in, and configurar_loja is asked of that same person.
    auto ok = autorizar_credencial(estado, Credencial{sessao.login, senha}, Permissao::configurar_loja,
                                   "Senha incorreta.");
    if (!ok) return std::unexpected(ok.error());
    return {};
}

Runtime* runtime_de(const Chamada& ch) { return ch.origem ? &ch.origem->app.runtime : nullptr; }

// Blocking work goes to the blocking pool when the call came through the dispatcher.
template <class F>
auto bloqueante(const Chamada& ch, F&& f) -> std::optional<std::invoke_result_t<F>> {
    // Both branches end in an optional: the direct call wraps its result, and an empty one means
    // the pool gave no result. Callers turn that into an interruption message with value_or.
    if (ch.origem) return no_bloqueio(ch.origem->app.runtime, std::forward<F>(f));
    return f();
}

Retorno<> backup_situacao(const Chamada& ch) {
    return montar_situacao_backup(ch.estado, runtime_de(ch));
}

// An absolute folder of at most 500 bytes; this system's absolute paths begin at the root.
bool pasta_completa(const std::string& pasta) {
    // The limit counts bytes, not letters: 260 accented letters of two bytes each make 520 and are
    // refused. A relative path is refused because its meaning would depend on the working
    // directory.
    return pasta.size() <= 500 && fs::path(pasta).is_absolute();
}

Retorno<> backup_configurar(const Chamada& ch, const bool& ativo, const std::uint32_t& intervalo,
                            const std::optional<std::string>& pasta_digitada) {
    TRY(exigir_pasta_de_dados(ch.estado));
    if (intervalo < 1 || intervalo > 24)
        return std::unexpected(Falha("Escolha um intervalo de 1 a 24 horas."));
    std::optional<std::string> pasta;
    if (pasta_digitada) {
        // A folder of only spaces counts as none: aparar leaves it empty, pasta stays unset, and
        // the audit records null.
        auto aparada = dominio::aparar(*pasta_digitada);
        if (!aparada.empty()) pasta = std::string(aparada);
    }
    if (pasta) {
        if (!pasta_completa(*pasta))
            return std::unexpected(
                Falha("Informe a pasta completa, por exemplo /media/pendrive/Backup Balcora."));
        std::error_code ec;
        // An existing folder is no error; ec is set when the folder cannot be made. The trial
        // write below finds what this call cannot, such as a read-only disk.
        fs::create_directories(*pasta, ec);
        const fs::path teste = fs::path(*pasta) / ".teste-balcora";
        bool gravou = false;
        if (!ec) {
            std::ofstream f(teste, std::ios::binary | std::ios::trunc);
            f << "ok";
            // The stream buffers its output, so a full disk may show only when close flushes it;
            // testing f earlier would miss that.
            f.close();
            gravou = static_cast<bool>(f);
        }
        if (!gravou)
            return std::unexpected(
                Falha("Não foi possível gravar em " + *pasta + ". Confira se o disco está ligado."));
        // The outcome is ignored: a leftover test file does not stop the settings from being
        // saved, and the next trial truncates it.
        fs::remove(teste, ec);
    }
    // Saved only after the folder has taken a write, so a mistyped or unplugged one does not
    // replace the stored settings.
    TRY(dados::com_conexao(ch.pool(), dados::gravar_config_backup, ativo, intervalo, pasta));
    TRY(auditar(ch, Auditoria{"backup_configurado",
                              {{"ativo", ativo},
                               {"intervalo_horas", intervalo},
                               {"pasta_extra", pasta ? nlohmann::json(*pasta) : nlohmann::json()}}}));
    return montar_situacao_backup(ch.estado, runtime_de(ch));
}

Retorno<> backup_fazer_agora(const Chamada& ch) {
    auto& estado = ch.estado;
    auto pasta = TRY(exigir_pasta_de_dados(estado));
    (void)estado.situacao_backup->com([](SituacaoBackup& s) { s.em_andamento = true; });
    const auto meios = meios_do_programa(estado);
    auto feito =
        bloqueante(ch, [&] {
            return fazer_backup(pasta, estado.computador, ch.pool(), backup::MotivoBackup::manual, meios);
        }).value_or(std::unexpected(std::string("O backup foi interrompido.")));
    // Recorded before the failure check so that a failed or interrupted backup is reported too.
    registrar_resultado_backup(estado, feito);
    if (!feito) return std::unexpected(Falha(feito.error()));
    envio_nuvem_do_programa(estado)->enviar(estado.computador, ch.pool(), *feito, backup::MotivoBackup::manual);
    const auto nome = feito->arquivo.filename();
    // An empty file name is logged as null. Any other goes through caracteres and utf8 first,
    // because a file name may hold arbitrary bytes and the JSON library refuses to serialise
    // invalid UTF-8.
    TRY(auditar(ch, Auditoria{"backup_manual",
                              {{"arquivo", nome.empty() ? nlohmann::json()
                                                        : nlohmann::json(dominio::utf8(
                                                              dominio::caracteres(nome.string())))}}}));
    return montar_situacao_backup(estado, runtime_de(ch));
}

Retorno<> backup_chave_recuperacao(const Chamada& ch, const std::string& senha) {
    // Ownership, data folder and password are all checked before the key is fetched, so a refused
    // call leaves it unread.
    TRY(exigir_dono(ch.ator()));
    TRY(exigir_pasta_de_dados(ch.estado));
    TRY(conferir_senha(ch.estado, ch.ator(), senha));
    auto chave = TRY(chave_do_backup(ch.pool(), *meios_do_programa(ch.estado).cofre));
    const auto id = backup::id_da_chave(chave);
    // Marking and auditing come before the reply: if either fails, TRY returns the error and the
    // key is not shown. The audit keeps the key's id, not the key.
    TRY(dados::com_conexao(ch.pool(), dados::marcar_recuperacao_vista, ch.ator().login));
    TRY(auditar(ch, Auditoria{"backup_chave_vista", {{"chave_id", id}}}));
    return Json{{"chave", backup::texto_chave_recuperacao(chave)}, {"id", id}};
}

Retorno<> backup_restaurar(const Chamada& ch, const std::string& arquivo,
                           const std::optional<std::string>& chave_digitada, const std::string& senha) {
    auto& estado = ch.estado;
    TRY(exigir_dono(ch.ator()));
    auto pasta = TRY(exigir_pasta_de_dados(estado));
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa))
        return std::unexpected(
            Falha("Este computador é uma estação da rede: tire-o da rede antes de restaurar um backup."));
    TRY(conferir_senha(estado, ch.ator(), senha));

    const fs::path caminho(arquivo);
    const auto nome = caminho.filename().string();
    // The last dot counts, so loja.1.pmbk yields pmbk and passes. The comparison is exact:
    // loja.PMBK and a name without a dot are refused.
    const auto ponto = nome.rfind('.');
    std::error_code ec;
    if (ponto == std::string::npos || nome.substr(ponto + 1) != "pmbk" || !fs::is_regular_file(caminho, ec))
        return std::unexpected(Falha("Escolha um arquivo de backup (.pmbk) da lista."));

    const auto meios = meios_do_programa(estado);
    backup::Chave chave{};
    // This is a view into chave_digitada, which outlives it. An absent key and one of only spaces
    // both give an empty view, and so lead to this installation's own key.
    const auto digitada = chave_digitada ? dominio::aparar(*chave_digitada) : std::string_view();
    if (digitada.empty()) {
        chave = TRY(chave_do_backup(ch.pool(), *meios.cofre));
    } else {
        // A typed key that cannot be read ends the command; it does not fall back to the stored
        // key.
        auto lida = backup::ler_chave_recuperacao(digitada);
        if (!lida) return std::unexpected(Falha(std::string(backup::mensagem(lida.error()))));
        chave = *lida;
    }
    auto manifesto = bloqueante(ch, [&] {
                         return restaurar_backup(caminho, ch.pool(), estado.computador, pasta, chave, meios);
                     }).value_or(std::unexpected(std::string("A restauração foi interrompida.")));
    if (!manifesto) return std::unexpected(Falha(manifesto.error()));
    // Audited before the restart, because nothing after reiniciar can be counted on to run.
    TRY(auditar(ch, Auditoria{"backup_restaurado",
                              {{"arquivo", arquivo},
                               {"computador", manifesto->computador},
                               {"criado_em", manifesto->criado_em},
                               {"loja", manifesto->loja}}}));
    // The restored database takes over at the next start; the call gets no answer.
    if (ch.origem) ch.origem->app.janelas.reiniciar();
    return Json(nullptr);
}

}  // namespace

void registrar_comandos_backup(Comandos& c) {
    c.implementar("backup_situacao", backup_situacao);
    c.implementar("backup_configurar", backup_configurar);
    c.implementar("backup_fazer_agora", backup_fazer_agora);
    c.implementar("backup_chave_recuperacao", backup_chave_recuperacao);
    c.implementar("backup_restaurar", backup_restaurar);
}

}  // namespace balcora::app
