#pragma once
// Where backup files live and how they are named, listed and trimmed, and
// the UTC time text every moment of the backups is written in.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/formato.hpp"

namespace balcora::backup {

// The kind of a backup; its word goes into the file name.
enum class MotivoBackup : std::uint8_t {
    automatico = 0,
    fechamento = 1,
    manual = 2,
    antes_de_restaurar = 3,
    antes_de_atualizar = 4
};
std::string_view palavra(MotivoBackup m);

inline constexpr std::string_view PRODUTO = "balcora";
inline constexpr std::string_view EXTENSAO = ".pmbk";
inline constexpr int MANTER_SEMPRE = 5;
inline constexpr std::int64_t RETENCAO_SEGUNDOS = 30LL * 86'400;

// A count of 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = std::int64_t;
inline constexpr FileTime FILETIME_1970 = 116'444'736'000'000'000LL;
FileTime filetime_de(std::chrono::system_clock::time_point t);
// "2025-03-14T09:05:07Z"; anything before 1970 gives 1970-01-01T00:00:00Z.
std::string data_hora_de_filetime(FileTime t);
inline std::string data_hora(std::chrono::system_clock::time_point t) {
    return data_hora_de_filetime(filetime_de(t));
}

// The store name as it appears in file names: "Loja São João & Cia." gives "Loja-Sao-Joao---Cia".
std::string slug_da_loja(std::string_view loja);
// "Balcora_<slug>_<2025-03-14_09-05-07>_<kind>.pmbk".
std::string nome_do_arquivo_backup(std::string_view loja, std::string_view criado_em, MotivoBackup motivo);
// The default folder inside the data folder.
std::filesystem::path pasta_padrao(const std::filesystem::path& pasta_dados);

struct ArquivoBackup {
    std::string arquivo;
    std::string nome;
    std::string local;  // "padrao" or "extra"
    std::string criado_em;
    std::string motivo;
    std::uint64_t tamanho = 0;
    std::string loja;
    std::string computador;
    std::string app;
    std::string chave_id;
};

// The kind read back from a file name: after its last "_", without ".pmbk".
std::string motivo_do_nome(std::string_view nome);

// One folder's backups in the order the system lists them; never fails.
std::vector<ArquivoBackup> listar_pasta_de_backups(const std::filesystem::path& pasta,
                                                   std::string_view local);
// Both folders, newest first; for equal moments "extra" before "padrao".
std::vector<ArquivoBackup> listar_backups(const std::filesystem::path& padrao,
                                          const std::optional<std::filesystem::path>& extra);
// Deletes "Balcora_" backups older than 30 days, always keeping the five newest.
void aplicar_retencao(const std::filesystem::path& pasta, std::chrono::system_clock::time_point agora);
// After a new file passed its check: retention of the default folder, the
// copy to the extra folder and its retention. The notice when the copy failed.
std::optional<std::string> concluir_gravacao(const std::filesystem::path& arquivo,
                                             const std::filesystem::path& padrao,
                                             const std::optional<std::filesystem::path>& extra,
                                             std::chrono::system_clock::time_point agora);

// Where the live database's snapshot that a backup is made from is written
// ("pasta/.copia-<id>/banco.db"): the whole store in the clear. Its folder is
// made for this user only (0700) before anything is written into it, and held
// under an exclusive lock for as long as this object lives; it is removed at
// the end. A killed program's lock goes with it, so its snapshot is what
// `apagar_copias_esquecidas` removes.
class CopiaDoBanco {
  public:
    // None when the folder could not be made (or a sweep took it as it was made).
    static std::optional<CopiaDoBanco> criar(const std::filesystem::path& pasta, std::string_view id);
    ~CopiaDoBanco();
    CopiaDoBanco(CopiaDoBanco&& o) noexcept;
    CopiaDoBanco& operator=(CopiaDoBanco&&) = delete;
    CopiaDoBanco(const CopiaDoBanco&) = delete;
    CopiaDoBanco& operator=(const CopiaDoBanco&) = delete;
    // The file the snapshot goes to: empty, 0600.
    std::filesystem::path arquivo() const { return pasta_ / "banco.db"; }
    const std::filesystem::path& pasta() const { return pasta_; }

  private:
    CopiaDoBanco(std::filesystem::path pasta, int fd) : pasta_(std::move(pasta)), fd_(fd) {}
    std::filesystem::path pasta_;
    int fd_ = -1;
    bool remover_ = true;
};
// Removes the snapshots ".copia-*" in the folder that no running backup holds
// (of this program or of another one on the same folder): the ones a kill or a
// power cut left. Never fails.
void apagar_copias_esquecidas(const std::filesystem::path& pasta);

}  // namespace balcora::backup
