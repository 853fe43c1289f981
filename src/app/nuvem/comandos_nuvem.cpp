// The cloud-backup commands: switching the cloud copy on and off, signing the
// owner in by code to list the restore points, and restoring one of them.
#include <sodium.h>

#include <fstream>

#include "app/backup/backup_app.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/guarda.hpp"
#include "app/janelas.hpp"
#include "app/nuvem/conta.hpp"
#include "app/nuvem/entrada.hpp"
#include "app/nuvem/envio.hpp"
#include "dados/nuvem/nuvem_dados.hpp"
#include "dominio/texto.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view FRASE_RESPOSTA_BACKUP = "Resposta inesperada do servidor de backup.";
constexpr std::string_view FRASE_NAO_CONFERE =
    "O backup baixado não confere (arquivo incompleto ou alterado). Tente de novo.";

Falha falha(std::string_view f) { return Falha(std::string(f)); }

// The window system of the call; a body called directly has none to show.
Janelas& janelas_de(const Chamada& ch) {
    // Static, because the function returns a reference that has to outlive this call. Calls
    // without an origin all share this one object.
    static JanelasSemTela sem_tela;
    return ch.origem ? ch.origem->app.janelas : sem_tela;
}

// With an origin, f is handed to the runtime through no_bloqueio, and an empty result means it
// gave no value. Without one, f runs right here and the optional is always filled, so callers
// handle both cases the same way.
template <class F>
auto bloqueante(const Chamada& ch, F&& f) -> std::optional<std::invoke_result_t<F>> {
    if (ch.origem) return no_bloqueio(ch.origem->app.runtime, std::forward<F>(f));
    return f();
}

// Null when the body was called directly, without an origin.
Runtime* runtime_de(const Chamada& ch) { return ch.origem ? &ch.origem->app.runtime : nullptr; }

// Turns the cloud copy on in a fixed order: permission checks, the key and this computer's
// identifier, the cloud's agreement, then the local setting and the audit record. A refusal at any
// step leaves the later ones undone, so the local setting never says "on" before the cloud has
// accepted.
Retorno<> backup_nuvem_ativar(const Chamada& ch) {
    auto& estado = ch.estado;
    TRY(exigir_dono(ch.ator()));
    TRY(exigir_pasta_de_dados(estado));
    TRY(exigir_servidor_ou_sozinho(estado));
    auto chave = TRY(chave_do_backup(ch.pool(), *meios_do_programa(estado).cofre));
    // Derived while the key is still in memory, since the buffer is cleared before the request
    // goes out.
    const auto kid = backup::id_da_chave(chave);
    auto& conta = *estado.estado_conta;
    auto dispositivo = TRY(token_nuvem(conta, ch.pool()));
    // The raw key bytes cannot go into JSON as they are, so they travel as base64 text.
    auto chave64 = nuvem::base64(chave.data(), chave.size());
    json corpo{{"chave", chave64},
               {"dispositivoId", dispositivo},
               {"kid", kid},
               {"usuarioApp", ch.ator().login},
               {"versaoTexto", TEXTO_CONSENTIMENTO}};
    // The JSON body already has its own copy of the text, so the two working buffers can be
    // cleared before the network call, which may take many seconds.
    sodium_memzero(chave64.data(), chave64.size());
    sodium_memzero(chave.data(), chave.size());
    // The result is kept instead of being unwrapped with TRY, because an early return here would
    // skip the clearing of the key inside the body.
    auto r = chamar_funcao_nuvem(conta, ch.pool(), "backup-ativar", corpo);
    // A reference into the JSON value is needed: get<std::string>() would return a copy, and
    // clearing that would leave the body's text untouched.
    auto& texto = corpo["chave"].get_ref<std::string&>();
    sodium_memzero(texto.data(), texto.size());
    if (!r) return std::unexpected(Falha(r.error()));
    // Stores the version of the consent text and the login beside the setting, the same values the
    // cloud has just received.
    TRY(dados::com_conexao(ch.pool(), dados::gravar_nuvem_backup_config, true, std::string(TEXTO_CONSENTIMENTO),
                           ch.ator().login));
    TRY(auditar(ch, Auditoria{"backup_nuvem_ativado", {{"chave_id", kid}, {"texto", TEXTO_CONSENTIMENTO}}}));
    return montar_situacao_backup(estado, runtime_de(ch));
}

// Mirrors the activation: the cloud is told first and the local setting changes only after it
// agrees. With excluir true the cloud is also asked to delete, and the audit action becomes
// backup_nuvem_excluido instead of backup_nuvem_desativado.
Retorno<> backup_nuvem_desativar(const Chamada& ch, const bool& excluir) {
    auto& estado = ch.estado;
    TRY(exigir_dono(ch.ator()));
    TRY(exigir_servidor_ou_sozinho(estado));
    auto& conta = *estado.estado_conta;
    auto dispositivo = TRY(token_nuvem(conta, ch.pool()));
    TRY(chamar_funcao_nuvem(conta, ch.pool(), "backup-desativar",
                            json{{"dispositivoId", dispositivo},
                                 {"excluir", excluir},
                                 {"usuarioApp", ch.ator().login},
                                 {"versaoTexto", TEXTO_CONSENTIMENTO}}));
    TRY(dados::com_conexao(ch.pool(), dados::gravar_nuvem_backup_config, false, std::string(TEXTO_CONSENTIMENTO),
                           ch.ator().login));
    TRY(auditar(ch, Auditoria{excluir ? "backup_nuvem_excluido" : "backup_nuvem_desativado",
                              {{"texto", TEXTO_CONSENTIMENTO}}}));
    return montar_situacao_backup(estado, runtime_de(ch));
}

// The steps every cloud-restore command takes first; the gate's actor.
Retorno<std::string> portas_da_restauracao(Estado& estado) {
    TRY(exigir_pasta_de_dados(estado));
    TRY(exigir_servidor_ou_sozinho(estado));
    // This gate works from the program's state, not from ch.ator() as the on and off commands do,
    // and its result names who is acting.
    return TRY(exigir_dono_se_houver_usuarios(estado));
}

Retorno<std::string> backup_nuvem_pedir_codigo(const Chamada& ch, const std::optional<std::string>& digitado) {
    auto& estado = ch.estado;
    TRY(portas_da_restauracao(estado));
    std::optional<std::string> celular;
    // A blank entry counts as nothing typed: "   " falls back to the phone of the account, while
    // any other text is passed on just as it was typed.
    if (digitado && !dominio::aparar(*digitado).empty()) celular = *digitado;
    else celular = celular_da_conta(*estado.estado_conta);
    if (!celular) return std::unexpected(falha("Digite o celular do dono, o mesmo da conta PM."));
    // The confirmation window comes first because the code request needs the token it yields.
    auto token = TRY(abrir_confirmacao(janelas_de(ch), *estado.estado_conta));
    TRY(pedir_codigo(token, *estado.estado_conta, *celular));
    return nuvem::celular_para_exibir(*celular);
}

// Confirms the code, then answers with the list of restore points exactly as the cloud sent it.
// The order matters: token_nuvem fails when the account has no session, so the code has to be
// accepted first.
Retorno<> backup_nuvem_confirmar(const Chamada& ch, const std::string& celular, const std::string& codigo) {
    auto& estado = ch.estado;
    TRY(portas_da_restauracao(estado));
    auto& conta = *estado.estado_conta;
    if (auto r = confirmar_codigo(conta, ch.pool(), celular, codigo); !r) return std::unexpected(Falha(r.error().frase));
    auto dispositivo = TRY(token_nuvem(conta, ch.pool()));
    auto lista = TRY(chamar_funcao_nuvem(conta, ch.pool(), "backup-listar", json{{"dispositivoId", dispositivo}}));
    return Json(std::move(lista));
}

// The size the cloud announces: a whole number from 0 to the cloud's limit.
std::optional<std::uint64_t> tamanho_anunciado(const nlohmann::ordered_json& r) {
    if (!r.is_object()) return std::nullopt;
    auto it = r.find("tamanho");
    // is_number_integer accepts both signed and unsigned JSON integers but no fractions, so 10
    // passes while 10.0 and "10" do not.
    if (it == r.end() || !(it->is_number_integer())) return std::nullopt;
    // The sign has to be checked before the conversion below, where -1 would turn into
    // 18446744073709551615.
    if (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) return std::nullopt;
    const auto v = it->get<std::uint64_t>();
    if (v > TAMANHO_MAXIMO_NUVEM) return std::nullopt;
    return v;
}

// Fetches one restore point and puts it in place: ask the cloud for the key and the download
// address, check the key, download, check size and hash, write a temporary file, restore from it,
// record it and restart. The existing database is not touched until the downloaded bytes have
// matched the announced ones.
Retorno<void> backup_nuvem_restaurar(const Chamada& ch, const std::string& backup_id) {
    auto& estado = ch.estado;
    // These are the same gates, in the same order, as portas_da_restauracao. They are spelled out
    // because the data folder is needed below as well, and that helper returns only the actor.
    auto pasta = TRY(exigir_pasta_de_dados(estado));
    TRY(exigir_servidor_ou_sozinho(estado));
    auto ator = TRY(exigir_dono_se_houver_usuarios(estado));
    // A malformed identifier stops here, before any request is made.
    if (!nuvem::uuid_valido(backup_id)) return std::unexpected(falha("Escolha um ponto de restauração da lista."));
    auto& conta = *estado.estado_conta;
    auto dispositivo = TRY(token_nuvem(conta, ch.pool()));
    auto r = TRY(chamar_funcao_nuvem(conta, ch.pool(), "backup-restaurar",
                                     json{{"backupId", backup_id}, {"dispositivoId", dispositivo}}));
    auto tamanho = tamanho_anunciado(r);
    if (!tamanho) return std::unexpected(falha(FRASE_RESPOSTA_BACKUP));
    auto chave64 = TRY(ler_resposta_backup_nuvem(r, "chave"));
    auto decodificada = nuvem::de_base64_estrito(chave64);
    // Cleared before the decoding result is examined, so the text is wiped whether or not it
    // decoded.
    sodium_memzero(chave64.data(), chave64.size());
    if (!decodificada) return std::unexpected(falha(FRASE_RESPOSTA_BACKUP));
    // The copy below takes its length from the source and writes into a fixed-size key, so exactly
    // 32 bytes are required; 31 or 33 end here.
    if (decodificada->size() != 32) {
        sodium_memzero(decodificada->data(), decodificada->size());
        return std::unexpected(falha("Chave de recuperação inválida: confira as letras e os números."));
    }
    backup::Chave chave{};
    std::copy(decodificada->begin(), decodificada->end(), chave.begin());
    sodium_memzero(decodificada->data(), decodificada->size());
    // Clears the key on every return from here on, including each failure. It holds a reference,
    // so it must stay declared after chave: locals are destroyed in reverse order, and the key
    // still exists when the destructor runs.
    struct Apagar {
        backup::Chave& c;
        ~Apagar() { sodium_memzero(c.data(), c.size()); }
    } apagar_chave{chave};
    auto kid = TRY(ler_resposta_backup_nuvem(r, "kid"));
    // The identifier is computed again from the received key, so a key belonging to another backup
    // is caught before the long download starts.
    if (kid != backup::id_da_chave(chave))
        return std::unexpected(falha("A chave recebida não confere com o backup. Fale com a PM."));
    auto url = TRY(ler_resposta_backup_nuvem(r, "url"));
    auto config = TRY(contexto_da_conta(conta));
    // The address arrives in the cloud's answer, so it is checked against the configured base
    // before anything is requested from it.
    if (!nuvem::url_do_armazenamento(config.base, url)) return std::unexpected(falha(nuvem::FRASE_RESPOSTA_INESPERADA));

    nuvem::PedidoHttp get;
    get.url = url;
    // Fifteen minutes, because a whole backup can take far longer than the 20 seconds the
    // account's HTTP client is created with.
    get.total = std::chrono::seconds(900);
    // The announced size is also the cap on the body. A shorter body is caught by the exact
    // comparison after the download, before any time is spent on the hash.
    get.limite = *tamanho;
    auto baixado = config.http->enviar(get);
    if (!baixado) return std::unexpected(Falha(nuvem::mensagem_erro_nuvem(nuvem::erro_de_transporte(baixado.error()))));
    if (baixado->status < 200 || baixado->status > 299)
        return std::unexpected(falha("Não foi possível baixar o backup da nuvem. Tente de novo."));
    if (baixado->corpo.size() != *tamanho) return std::unexpected(falha(FRASE_NAO_CONFERE));
    auto sha = TRY(ler_resposta_backup_nuvem(r, "sha256"));
    if (backup::sha256_hex({reinterpret_cast<const std::uint8_t*>(baixado->corpo.data()), baixado->corpo.size()}) != sha)
        return std::unexpected(falha(FRASE_NAO_CONFERE));

    const auto padrao = backup::pasta_padrao(pasta);
    std::error_code ec;
    fs::create_directories(padrao, ec);
    if (ec) return std::unexpected(falha("Não foi possível criar a pasta de backups."));
    // A fresh UUID in the name keeps two downloads from writing to the same file.
    const auto arquivo = padrao / (".nuvem-" + uuid_v7(estado.relogio->utc()) + ".pmbk");
    // Removes the download on every way out, even when writing it stops halfway, because the guard
    // exists before the file is opened. The error_code overload is used so that the destructor
    // does not throw.
    struct ApagarArquivo {
        fs::path p;
        ~ApagarArquivo() {
            std::error_code e;
            fs::remove(p, e);
        }
    } apagar_arquivo{arquivo};
    {
        std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
        f.write(baixado->corpo.data(), static_cast<std::streamsize>(baixado->corpo.size()));
        // Closed before the state is tested: buffered bytes may reach the disk only now, so a full
        // disk can show up at this point and not at write.
        f.close();
        if (!f) return std::unexpected(falha("Não foi possível gravar o backup baixado."));
    }
    baixado->corpo.clear();
    const auto meios = meios_do_programa(estado);
    // Two failures fold into one result: the restore's own error text, or an interruption when
    // bloqueante comes back empty.
    auto manifesto = bloqueante(ch, [&] {
                         return restaurar_backup(arquivo, ch.pool(), estado.computador, pasta, chave, meios, true);
                     }).value_or(std::unexpected(std::string("A restauração foi interrompida.")));
    // Deleted as soon as the restore ends, before its outcome is examined. The guard then finds
    // nothing to remove, which is no error.
    fs::remove(arquivo, ec);
    if (!manifesto) return std::unexpected(Falha(manifesto.error()));
    TRY(auditar(ch, Auditoria{"backup_nuvem_restaurado",
                              {{"backup_id", backup_id},
                               {"computador", manifesto->computador},
                               {"criado_em", manifesto->criado_em},
                               {"loja", manifesto->loja}},
                              ator}));
    // The restored database takes over at the next start; the call gets no answer.
    if (ch.origem) ch.origem->app.janelas.reiniciar();
    // Without an origin there is no program to restart, so a direct call simply gets this empty
    // success.
    return {};
}

}  // namespace

// The bodies are local to this translation unit, so these names are the only way to reach them.
// Changing a name here breaks whoever calls the command by it.
void registrar_comandos_nuvem(Comandos& c) {
    c.implementar("backup_nuvem_ativar", backup_nuvem_ativar);
    c.implementar("backup_nuvem_desativar", backup_nuvem_desativar);
    c.implementar("backup_nuvem_pedir_codigo", backup_nuvem_pedir_codigo);
    c.implementar("backup_nuvem_confirmar", backup_nuvem_confirmar);
    c.implementar("backup_nuvem_restaurar", backup_nuvem_restaurar);
}

}  // namespace balcora::app
