#pragma once
// The setup sequence: from a bare process to a running store system. Each
// step ends before the next begins; only the data folder, the database and
// the tray are fatal.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/estado.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "plataforma/travas.hpp"

namespace balcora::app {

// Launch arguments (the program's own path first) and environment, read
// through this so tests never touch the process environment.
struct Ambiente {
    std::vector<std::string> argumentos;
    std::function<std::optional<std::string>(const std::string&)> variavel;
    // This machine's host name (the name of a computer without COMPUTERNAME); none reads the system's.
    std::function<std::optional<std::string>()> host;

    static Ambiente do_processo(int argc, char** argv);
    static Ambiente de(std::vector<std::string> argumentos, std::map<std::string, std::string> variaveis);
};

// The steps that belong to later areas (restore, network role, seal, the
// background tasks). The program's first wiring does nothing in each; each
// area replaces its own.
struct Subsistemas {
    // Stores the restored backup key, removes its file, and makes the computer
    // standalone when the restored network key does not open here. The flag:
    // this start put the restored database in place.
    std::function<void(Estado&, const std::filesystem::path& pasta, bool posto_agora)> aplicar_restauracao_pendente =
        [](Estado&, const std::filesystem::path&, bool) {};
    // Sets the role from the stored settings and starts the server or the loop
    // (on the runtime's workers).
    std::function<std::expected<void, std::string>(Estado&, Runtime&)> restaurar_papel_na_rede =
        [](Estado&, Runtime&) -> std::expected<void, std::string> { return {}; };
    // Loads the seal key into the handle's slot and checks every user's seal.
    std::function<SituacaoSelo(Estado&, const std::filesystem::path& pasta)> conferir_selos =
        [](Estado&, const std::filesystem::path&) { return SituacaoSelo{}; };
    // The cloud account outside demonstration mode: ready, or unusable with its sentence.
    std::function<std::shared_ptr<EstadoConta>(Estado&, const Ambiente&)> preparar_conta =
        [](Estado&, const Ambiente&) { return std::make_shared<EstadoConta>(); };
    std::function<void(std::shared_ptr<Estado>, Runtime&)> tarefa_atualizacoes = [](std::shared_ptr<Estado>, Runtime&) {};
    // The support area's services and its 5-second task.
    std::function<void(std::shared_ptr<Estado>, Runtime&, Janelas&)> tarefa_suporte = [](std::shared_ptr<Estado>, Runtime&,
                                                                                          Janelas&) {};
    std::function<void(std::shared_ptr<Estado>, Runtime&)> tarefa_backup_automatico =
        [](std::shared_ptr<Estado>, Runtime&) {};
    // The backup as the program ends, bounded in time: false when the time
    // ran out with the backup still running.
    std::function<bool(std::shared_ptr<Estado>)> backup_ao_sair = [](std::shared_ptr<Estado>) { return true; };
};

// The production wiring of the later areas.
Subsistemas subsistemas_do_programa();

// "--demo" among the arguments, or BALCORA_DEMO exactly "1".
bool modo_demonstracao(const Ambiente& amb);
// COMPUTERNAME (else the host name) kept to ASCII letters, digits and "-",
// at most 40; "ESTACAO" when nothing is left.
std::string nome_do_computador(const Ambiente& amb);
std::string reduzir_nome_computador(std::string_view bruto);
// BALCORA_PASTA_DADOS when set and not empty, else the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) with the application identifier.
std::expected<std::filesystem::path, std::string> escolher_pasta_dados(const Ambiente& amb);
// Puts loja.db.restaurar in place of loja.db, keeping the old files under a
// stamped name; any failed move is undone. True when the restore was applied.
bool trocar_banco_restaurado(const std::filesystem::path& pasta, std::chrono::system_clock::time_point agora);
// The same with the renaming given (tests make a move fail); true when it moved.
using Renomear = std::function<bool(const std::filesystem::path& de, const std::filesystem::path& para)>;
bool trocar_banco_restaurado(const std::filesystem::path& pasta, std::chrono::system_clock::time_point agora,
                             const Renomear& renomear);
// The data folder's lock file (see Estado::travas).
inline constexpr std::string_view ARQUIVO_TRAVAS = "loja.db.travas";
inline constexpr std::uint64_t TRAVA_LOJA_ABERTA = 0;
// What a start did with a pending restore.
enum class TrocaRestauracao { nenhuma, aplicada, esperando };
// Takes the store for this program (byte 0 of the lock file, shared, held as
// long as `travas` lives) and, when a restore is pending, puts it in place
// first, but only while no other program has the store open: a program
// running beside this one would go on writing into the store moved aside.
// Without a lock file the swap goes on as it did before there was one.
TrocaRestauracao tomar_loja(const std::filesystem::path& pasta, plataforma::Travas* travas,
                            std::chrono::system_clock::time_point agora);
// "2025-03-14T18-05-09Z"; before 1970, the stamp of 1970-01-01 at midnight.
std::string carimbo_restauracao(std::chrono::system_clock::time_point t);

// Runs the whole sequence. Fails with the text to write on the error stream.
std::expected<std::shared_ptr<Estado>, std::string> preparar_aplicacao(const Ambiente& amb, Subsistemas& sub,
                                                                        Janelas& janelas, Runtime& runtime,
                                                                        std::shared_ptr<Relogio> relogio = nullptr);

// Exit code of a failed setup sequence.
inline constexpr int SAIDA_FALHA_PREPARACAO = 2;

}  // namespace balcora::app
