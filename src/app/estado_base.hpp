#pragma once
// The application state: one record built at the end of the setup sequence,
// alive until the process ends and handed to every command. Fixed fields need
// no lock; each changing part sits behind a lock of its own that answers a
// fixed sentence once a holder failed while holding it.
//
// This header is light (no Boost.Asio): each area's part is declared here
// and defined in the area's own header (app/rede/estado_rede.hpp, …), so a
// change to one part rebuilds only the files of that area. app/estado.hpp
// gathers every part for the few places that need them all.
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
#include "dados/banco.hpp"
#include "plataforma/travas.hpp"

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

class Sinal;
struct EstadoRede;
struct SituacaoBackup;
struct EstadoConta;
struct EstadoAtualizacao;
struct EstadoSuporte;
struct ServicosRede;

// A signal on the program's executor; defined beside Sinal (app/sinal.hpp).
template <class Executor>
std::shared_ptr<Sinal> criar_sinal(const Executor& executor);

struct Estado {
    // The signals run on the executor given; the parts are made in estado.cpp.
    template <class Executor>
    explicit Estado(Executor executor) : Estado(criar_sinal(executor), criar_sinal(executor)) {}
    Estado(std::shared_ptr<Sinal> sincronizacao, std::shared_ptr<Sinal> backup);
    ~Estado();
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;

    // Fixed after setup.
    std::string computador;
    std::optional<std::filesystem::path> pasta_dados;  // none in demonstration mode
    // The data folder's lock file ("loja.db.travas"): byte 0 held shared for as
    // long as this program has the store open (a restore is put in place only
    // by a start that holds it alone), byte 1 + a user's id for that user's
    // password check. None in demonstration mode or when it cannot be made.
    // Declared before the database so that it is let go after it.
    std::shared_ptr<plataforma::Travas> travas;
    dados::Banco banco;

    // The areas' parts.
    std::shared_ptr<Protegido<EstadoRede>> estado_rede;
    std::shared_ptr<Sinal> sinal_sincronizacao;
    std::shared_ptr<Protegido<SituacaoBackup>> situacao_backup;
    std::shared_ptr<Sinal> sinal_backup;
    std::shared_ptr<EstadoConta> estado_conta;
    std::shared_ptr<Protegido<EstadoAtualizacao>> estado_atualizacao;
    std::shared_ptr<EstadoSuporte> estado_suporte;
    // The responder and the firewall; set before the first command, fixed after.
    std::shared_ptr<ServicosRede> servicos_rede;

    Protegido<std::optional<SessaoEquipe>> sessao_equipe{std::string(FRASE_SESSAO_INDISPONIVEL)};
    Protegido<std::optional<SituacaoSelo>> situacao_selo{std::string(FRASE_SELO_INDISPONIVEL)};
    // None: a session never expires for idleness.
    Protegido<std::optional<std::chrono::seconds>> tempo_sessao{std::string(FRASE_SESSAO_INDISPONIVEL)};
    bool demonstracao = false;

    // The clocks every command reads (tests replace them).
    std::shared_ptr<Relogio> relogio = relogio_do_sistema();
};

// Makes SQLite's 'now' (the business date, the time stamps written by SQL)
// follow this clock on every connection of the process.
void usar_relogio_no_banco(const std::shared_ptr<Relogio>& relogio);

// The role byte, read under the network lock for the moment of the read; an
// unusable lock answers 2, so the computer is treated as a station.
std::uint8_t papel_na_rede(Protegido<EstadoRede>& rede);
std::uint8_t papel_na_rede(Estado& e);

}  // namespace balcora::app
