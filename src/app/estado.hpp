#pragma once
// The application state: one record built at the end of the setup sequence,
// alive until the process ends and handed to every command. Fixed fields need
// no lock; each changing part sits behind a lock of its own that answers a
// fixed sentence once a holder failed while holding it.
//
// Lock order, for any operation that needs more than one of these:
// sessao_equipe, then tempo_sessao, then estado_rede; the inner two are held
// only to read or replace one value. No lock is held while waiting for the
// database, the disk, the network or a timer.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/protegido.hpp"
#include "app/relogio.hpp"
#include "app/sessao.hpp"
#include "app/sinal.hpp"
#include "dados/banco.hpp"

namespace balcora::app {

inline constexpr std::string_view FRASE_SESSAO_INDISPONIVEL = "A sessão ficou indisponível. Entre de novo.";
inline constexpr std::string_view FRASE_REDE_INDISPONIVEL = "A rede ficou indisponível. Feche e abra o programa.";
inline constexpr std::string_view FRASE_SELO_INDISPONIVEL = "Selo indisponível.";
inline constexpr std::string_view FRASE_ATUALIZACAO_INDISPONIVEL =
    "Atualização indisponível. Feche e abra o programa.";
inline constexpr std::string_view FRASE_BACKUP_INDISPONIVEL = "O backup ficou indisponível. Feche e abra o programa.";
inline constexpr std::string_view FRASE_CONTA_INDISPONIVEL =
    "A conta na nuvem ficou indisponível. Feche e abra o programa.";
inline constexpr std::string_view FRASE_SUPORTE_INDISPONIVEL =
    "O suporte remoto ficou indisponível. Feche e abra o programa.";

// This computer's place in the shop's network, stored as one byte.
enum class Papel : std::uint8_t { sozinho = 0, servidor = 1, caixa = 2 };

// The network state. The network area adds the running server, the
// synchronisation loop, the pairing code and its pending pairings, contact
// times and the network warning.
struct EstadoRede {
    std::uint8_t papel = static_cast<std::uint8_t>(Papel::sozinho);
};

// The automatic backup's status: whether one is running, the last error and the last notice.
struct SituacaoBackup {
    bool em_andamento = false;
    std::optional<std::string> erro;
    std::optional<std::string> aviso;
};

// The cloud account; it keeps its own lock inside (the cloud area fills it in).
struct EstadoConta {
    Protegido<std::optional<std::string>> sessao{std::string(FRASE_CONTA_INDISPONIVEL)};
};

// The release found by the last update check, and whether an installation runs.
struct EstadoAtualizacao {
    std::optional<std::string> versao_encontrada;
    bool instalando = false;
};

// Remote support; its records keep locks of their own inside (the support area fills it in).
struct EstadoSuporte {
    Protegido<std::uint8_t> fase{std::string(FRASE_SUPORTE_INDISPONIVEL)};
};

struct Estado {
    explicit Estado(boost::asio::any_io_executor executor)
        : sinal_sincronizacao(std::make_shared<Sinal>(executor)), sinal_backup(std::make_shared<Sinal>(executor)) {}
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;

    // Fixed after setup.
    std::string computador;
    std::optional<std::filesystem::path> pasta_dados;  // none in demonstration mode
    dados::Banco banco;

    std::shared_ptr<Protegido<EstadoRede>> estado_rede =
        std::make_shared<Protegido<EstadoRede>>(std::string(FRASE_REDE_INDISPONIVEL));
    std::shared_ptr<Sinal> sinal_sincronizacao;
    std::shared_ptr<Protegido<SituacaoBackup>> situacao_backup =
        std::make_shared<Protegido<SituacaoBackup>>(std::string(FRASE_BACKUP_INDISPONIVEL));
    std::shared_ptr<Sinal> sinal_backup;
    std::shared_ptr<EstadoConta> estado_conta = std::make_shared<EstadoConta>();
    std::shared_ptr<Protegido<EstadoAtualizacao>> estado_atualizacao =
        std::make_shared<Protegido<EstadoAtualizacao>>(std::string(FRASE_ATUALIZACAO_INDISPONIVEL));
    std::shared_ptr<EstadoSuporte> estado_suporte = std::make_shared<EstadoSuporte>();
    Protegido<std::optional<SessaoEquipe>> sessao_equipe{std::string(FRASE_SESSAO_INDISPONIVEL)};
    Protegido<std::optional<SituacaoSelo>> situacao_selo{std::string(FRASE_SELO_INDISPONIVEL)};
    // None: a session never expires for idleness.
    Protegido<std::optional<std::chrono::seconds>> tempo_sessao{std::string(FRASE_SESSAO_INDISPONIVEL)};
    bool demonstracao = false;

    // The clocks every command reads (tests replace them).
    std::shared_ptr<Relogio> relogio = relogio_do_sistema();
};

// The role byte, read under the network lock for the moment of the read; an
// unusable lock answers 2, so the computer is treated as a station.
std::uint8_t papel_na_rede(Protegido<EstadoRede>& rede);
inline std::uint8_t papel_na_rede(Estado& e) { return papel_na_rede(*e.estado_rede); }

}  // namespace balcora::app
