#pragma once
// Backups as the program runs them: the store key (made once, kept sealed in
// the vault), making a backup from a snapshot of the live database, the
// status the backup screen reads, the automatic schedule, preparing a restore
// and finishing it at the next start.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/comandos.hpp"
#include "app/estado.hpp"
#include "app/relogio.hpp"
#include "app/runtime.hpp"
#include "backup/chave.hpp"
#include "backup/formato.hpp"
#include "backup/pastas.hpp"
#include "cofre/cofre.hpp"
#include "dados/pool.hpp"

namespace balcora::app {

inline constexpr std::string_view FRASE_DEMONSTRACAO_SEM_BACKUP =
    "No modo demonstração não há backup (os dados não ficam gravados).";
inline constexpr std::string_view FRASE_CHAVE_NAO_ABRE =
    "A chave do backup não abre neste computador. Use a chave de recuperação.";
inline constexpr std::string_view FRASE_RESTAURACAO_ESPERANDO =
    "A restauração do backup ainda não foi feita: o Balcora está aberto em outra janela deste computador, com os "
    "mesmos dados. Feche todas as janelas do Balcora e abra o programa de novo para terminar a restauração.";
inline constexpr std::string_view VERSAO_PROGRAMA = "1.2.1";

// The data folder; in demonstration mode, where there is none, the refusal.
std::expected<std::filesystem::path, std::string> exigir_pasta_de_dados(const Estado& estado);
// Only the owner: "Só o dono pode fazer isso." for every other profile.
std::expected<void, std::string> exigir_dono(const CopiaSessao& sessao);

// What the backup operations borrow from the running program.
struct MeiosBackup {
    std::shared_ptr<cofre::Cofre> cofre = cofre::cofre_do_sistema();
    std::shared_ptr<Relogio> relogio = relogio_do_sistema();
    backup::OpcoesGravacao gravacao{};
};
// The program's: the system vault, the state's clock, zstd on two threads.
MeiosBackup meios_do_programa(const Estado& estado);

// The store's backup key; made, sealed and stored on first use. Two first
// uses at once store one key and both get it.
std::expected<backup::Chave, std::string> chave_do_backup(
    dados::Pool& pool, cofre::Cofre& cofre,
    const backup::FonteAleatoria& aleatorio = backup::aleatorio_do_sistema);

// A time-ordered UUID (version 7), lower case with hyphens: names of short-lived files.
std::string uuid_v7(std::chrono::system_clock::time_point agora);

struct BackupFeito {
    std::filesystem::path arquivo;
    std::optional<std::string> aviso;
};

// Snapshot, integrity check, manifest, the file written and checked, retention
// and the extra copy. Blocking: run it off the command workers.
std::expected<BackupFeito, std::string> fazer_backup(const std::filesystem::path& pasta_dados,
                                                     const std::string& computador, dados::Pool& pool,
                                                     backup::MotivoBackup motivo, const MeiosBackup& meios);

// The cloud copy of a new backup. Its outcome is recorded by itself, never reported.
class EnvioNuvem {
  public:
    virtual ~EnvioNuvem() = default;
    virtual void enviar(const std::string& computador, dados::Pool& pool, const BackupFeito& feito,
                        backup::MotivoBackup motivo) {}
};
// The program's: through the state's cloud account (app/nuvem/envio.cpp).
std::shared_ptr<EnvioNuvem> envio_nuvem_do_programa(Estado& estado);

// Records a finished backup of the schedule or of the command in the status:
// not running, and its error or its notice.
void registrar_resultado_backup(Estado& estado, const std::expected<BackupFeito, std::string>& feito);

// The status record of the backup screen. The folder listing (a header read
// per file) runs on the blocking pool when a runtime is given.
Retorno<> montar_situacao_backup(Estado& estado, Runtime* runtime = nullptr);

// One pass of the automatic schedule; `acordada` when a shift closing woke it.
// True when a backup was attempted.
bool passo_backup_automatico(Estado& estado, bool acordada, const MeiosBackup& meios, EnvioNuvem& nuvem);
// The background task: a pass every 300 seconds or when woken.
void iniciar_backup_automatico(std::shared_ptr<Estado> estado, Runtime& runtime);

// The backup as the program ends, on the store server or a standalone
// computer with automatic backups on: a closing backup with the usual name,
// folders, retention and cloud copy, unless the store's snapshot is the one
// its newest backup holds. True when a file was made.
bool passo_backup_ao_sair(Estado& estado, const MeiosBackup& meios, EnvioNuvem& nuvem);
// The same on a thread of its own, waited for at most `prazo`: false when the
// time ran out and the backup still runs (the caller ends the process without
// tearing the state down under it).
inline constexpr std::chrono::seconds PRAZO_BACKUP_AO_SAIR{30};
bool backup_ao_sair(std::shared_ptr<Estado> estado, std::chrono::milliseconds prazo, MeiosBackup meios,
                    std::shared_ptr<EnvioNuvem> nuvem);

// Turns a backup file into "loja.db.restaurar" and its key file beside the
// open database, after a safety backup of the current one. The manifest.
// `da_nuvem`: the file is a copy downloaded from the cloud.
std::expected<backup::Manifesto, std::string> restaurar_backup(
    const std::filesystem::path& arquivo, dados::Pool& pool, const std::string& computador,
    const std::filesystem::path& pasta_dados, const backup::Chave& chave, const MeiosBackup& meios,
    bool da_nuvem = false);

// Start-up: installs the restored key and drops a network identity that does
// not open here. Absorbs every failure. `posto_agora`: this start put the
// restored database in place; otherwise the key file is installed only when
// the database in use names its key.
void aplicar_restauracao_pendente(const std::filesystem::path& pasta_dados, dados::Pool& pool,
                                  cofre::Cofre& cofre, bool posto_agora);

// Runs f on the blocking pool and waits for it; none when it ended abnormally.
template <class F>
auto no_bloqueio(Runtime& runtime, F&& f) -> std::optional<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    auto promessa = std::make_shared<std::promise<std::optional<T>>>();
    auto futuro = promessa->get_future();
    runtime.bloqueante([promessa, f = std::forward<F>(f)]() mutable {
        try {
            promessa->set_value(std::optional<T>(f()));
        } catch (...) {
            promessa->set_value(std::nullopt);
        }
    });
    try {
        return futuro.get();
    } catch (...) {
        return std::nullopt;  // the pool stopped before running it
    }
}

}  // namespace balcora::app
