/*
 * Sends a finished backup to the cloud in three steps: a function call announces it and answers
 * with an id and an upload address, a PUT carries the bytes, and a second call closes the entry.
 * Whether to send at all is decided first, from the backup's kind and the stored cloud setting.
 * Whatever stops the upload becomes a sentence recorded in the database, so the backup that
 * triggered it is not disturbed. A small adapter offers this to the backup code through its sender
 * interface.
 */
#include "app/nuvem/envio.hpp"

#include <fstream>

#include "app/nuvem/conta.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dados/nuvem/nuvem_dados.hpp"
#include "dominio/texto.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view FRASE_RESPOSTA_BACKUP = "Resposta inesperada do servidor de backup.";

// One upload, up to the closing call; the failure sentence otherwise.
std::expected<void, std::string> enviar(EstadoConta& conta, cofre::Cofre& cofre, dados::Pool& pool,
                                        const fs::path& arquivo, const std::string& motivo) {
    // The size first: a file past the cloud's limit is never read into memory.
    std::error_code ec;
    const auto tamanho = fs::file_size(arquivo, ec);
    if (ec) return std::unexpected(std::string("Não foi possível ler o backup local."));
    // The limit itself is accepted: 209715200 bytes pass, 209715201 do not.
    if (tamanho > TAMANHO_MAXIMO_NUVEM)
        return std::unexpected(std::string("O backup passou do tamanho aceito pela nuvem. Fale com a PM."));
    // The whole file is held in memory so that the announced size, the digest and the body sent
    // all come from the same bytes, even if the file changes meanwhile.
    std::string bytes;
    {
        std::ifstream in(arquivo, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A stream that could not be opened is failed without being at its end, so it stops here
        // instead of going on as an empty backup.
        if (!in.good() && !in.eof()) return std::unexpected(std::string("Não foi possível ler o backup local."));
    }
    if (bytes.size() > TAMANHO_MAXIMO_NUVEM)  // grew since it was measured
        return std::unexpected(std::string("O backup passou do tamanho aceito pela nuvem. Fale com a PM."));
    // The key, device and schema version are obtained before the first backup call, so a failure
    // in any of them leaves no entry begun in the cloud. The key serves only to give its id; the
    // bytes go up as read.
    auto chave = TRY(chave_do_backup(pool, cofre));
    auto dispositivo = TRY(token_nuvem(conta, pool));
    auto esquema = dados::com_conexao(pool, dados::versao_do_esquema);
    if (!esquema) return std::unexpected(esquema.error().mensagem());
    const auto resumo = backup::sha256_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    auto inicio = TRY(chamar_funcao_nuvem(conta, pool, "backup-iniciar",
                                          json{{"dispositivoId", dispositivo},
                                               {"kid", backup::id_da_chave(chave)},
                                               {"motivo", motivo},
                                               {"sha256", resumo},
                                               {"tamanho", bytes.size()},
                                               {"versaoApp", std::string(VERSAO_PROGRAMA)},
                                               {"versaoSchema", *esquema}}));
    auto id = TRY(ler_resposta_backup_nuvem(inicio, "backupId"));
    auto url = TRY(ler_resposta_backup_nuvem(inicio, "url"));
    auto config = TRY(contexto_da_conta(conta));
    // The address comes from a reply, so it is checked against the account's base before any byte
    // of the backup leaves.
    if (!nuvem::url_do_armazenamento(config.base, url)) return std::unexpected(std::string(nuvem::FRASE_RESPOSTA_INESPERADA));
    nuvem::PedidoHttp put;
    put.metodo = "PUT";
    put.url = url;
    // The storage request carries neither the API key nor the session, just the content type.
    put.cabecalhos = {{"content-type", "application/octet-stream"}};
    // Moved to avoid a second copy of a large file; the size and digest must have been taken by
    // now, since `bytes` is no longer usable.
    put.corpo = std::move(bytes);
    put.total = std::chrono::seconds(900);
    auto enviado = config.http->enviar(put);
    if (!enviado) return std::unexpected(std::string(nuvem::FRASE_SEM_CONEXAO));
    if (enviado->status < 200 || enviado->status > 299)
        return std::unexpected(
            std::string("O envio do backup para a nuvem falhou. Ele será tentado de novo no próximo backup."));
    // Reached only after a 2xx answer to the PUT. If this call fails the upload counts as failed,
    // although the bytes were accepted.
    TRY(chamar_funcao_nuvem(conta, pool, "backup-concluir", json{{"backupId", id}, {"dispositivoId", dispositivo}}));
    return {};
}

}  // namespace

std::expected<void, std::string> exigir_servidor_ou_sozinho(Estado& estado) {
    // Only the station role is refused; any other role value passes.
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa))
        return std::unexpected(std::string("O backup na nuvem é feito pelo servidor da loja (ou pelo computador único)."));
    return {};
}

std::expected<std::string, std::string> ler_resposta_backup_nuvem(const nlohmann::ordered_json& resposta, const std::string& nome) {
    // A missing member and one of another type end alike: {"backupId": 7} gives the
    // unexpected-reply sentence instead of an exception.
    if (resposta.is_object())
        if (auto it = resposta.find(nome); it != resposta.end() && it->is_string()) return it->get<std::string>();
    return std::unexpected(std::string(FRASE_RESPOSTA_BACKUP));
}

std::optional<std::string> motivo_na_nuvem(backup::MotivoBackup motivo) {
    switch (motivo) {
        case backup::MotivoBackup::automatico: return "automatico";
        case backup::MotivoBackup::fechamento: return "fechamento";
        case backup::MotivoBackup::manual: return "manual";
        // The cloud's word differs from the enumerator's name here, so these texts cannot be
        // derived from the names.
        case backup::MotivoBackup::antes_de_atualizar: return "antes_atualizar";
        // A kind not listed above is not uploaded, so a new one needs its own case to reach the
        // cloud.
        default: return std::nullopt;
    }
}

void enviar_backup_nuvem(EstadoConta& conta, cofre::Cofre& cofre, dados::Pool& pool, const BackupFeito& feito,
                         backup::MotivoBackup motivo) {
    auto palavra = motivo_na_nuvem(motivo);
    if (!palavra) return;
    auto situacao = dados::com_conexao(pool, dados::ler_estado_nuvem);
    // Nothing is recorded when the copy is off or its state cannot be read; an outcome is written
    // only for an upload that was tried.
    if (!situacao || !situacao->ativa) return;
    auto r = enviar(conta, cofre, pool, feito.arquivo, *palavra);
    std::optional<std::string> erro;
    // An empty `erro` records success; a failure sentence is cut to 400 characters first.
    if (!r) erro = dominio::primeiros_caracteres(r.error(), 400);
    (void)dados::com_conexao(pool, dados::registrar_envio_nuvem, erro);
}

namespace {
class EnvioDaConta final : public EnvioNuvem {
public:
    EnvioDaConta(std::shared_ptr<EstadoConta> conta, std::shared_ptr<cofre::Cofre> cofre)
        : conta_(std::move(conta)), cofre_(std::move(cofre)) {}
    // The unnamed first argument is not used. The pool comes with each call, while the account and
    // vault are shared, so they live at least as long as this sender.
    void enviar(const std::string&, dados::Pool& pool, const BackupFeito& feito, backup::MotivoBackup motivo) override {
        enviar_backup_nuvem(*conta_, *cofre_, pool, feito, motivo);
    }

private:
    std::shared_ptr<EstadoConta> conta_;
    std::shared_ptr<cofre::Cofre> cofre_;
};
}  // namespace

std::shared_ptr<EnvioNuvem> envio_nuvem_do_programa(Estado& estado) {
    return std::make_shared<EnvioDaConta>(estado.estado_conta, meios_do_programa(estado).cofre);
}

}  // namespace balcora::app
