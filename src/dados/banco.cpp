#include "dados/banco.hpp"
#include "dados/diario.hpp"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "dados/demonstracao.hpp"
#include "dados/migracoes.hpp"

namespace balcora::dados {

namespace {

// How long a connection waits on another's lock before answering busy (the
// pool's reserved connection does not wait at all).
constexpr int ESPERA_MS = static_cast<int>(LimitesPool{}.trava.count());

Resultado<Conexao> conexao_arquivo(const std::string& caminho) {
    auto c = Conexao::abrir(caminho, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!c) return c;
    sqlite3_busy_timeout(c->bruto(), ESPERA_MS);
    static const std::string limite_diario = "PRAGMA journal_size_limit = " + std::to_string(LIMITE_DIARIO);
    const char* pragmas[] = {
        "PRAGMA journal_mode = WAL",  "PRAGMA foreign_keys = ON",      "PRAGMA synchronous = FULL",
        "PRAGMA cache_size = -32768", "PRAGMA mmap_size = 2147418112", limite_diario.c_str(),
    };
    for (const char* p : pragmas) {
        auto r = c->executar_script(p);
        // Switching a new file to WAL needs it alone for a moment, and SQLite
        // answers "busy" at once there instead of waiting: a second copy of the
        // program starting at the same time waits for the first like any writer.
        for (int i = 0; !r && (r.error().codigo & 0xff) == SQLITE_BUSY && i < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            r = c->executar_script(p);
        }
        if (!r) return std::unexpected(ErroDados::abrir(r.error()));
    }
    return c;
}

Resultado<Banco> migrar_e_montar(std::shared_ptr<Pool> pool) {
    {
        auto c = pool->emprestar();
        if (!c) return std::unexpected(ErroDados::abrir(c.error()));
        if (auto r = aplicar_migracoes(**c); !r) return std::unexpected(r.error());
    }
    return Banco{std::move(pool), std::make_shared<SlotChaveSelo>()};
}

}  // namespace

Resultado<Banco> abrir_banco(const std::string& caminho) {
    auto pool = std::make_shared<Pool>([caminho] { return conexao_arquivo(caminho); }, LimitesPool{});
    if (auto r = pool->abrir_primeira(); !r) return std::unexpected(ErroDados::abrir(r.error()));
    return migrar_e_montar(std::move(pool));
}

Resultado<bool> esvaziar_diario(const Conexao& c) {
    sqlite3* db = c.bruto();
    const char* arquivo = sqlite3_db_filename(db, "main");
    if (!arquivo || !*arquivo) return true;
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(std::string(arquivo) + "-wal", ec);
    if (ec || static_cast<std::int64_t>(tamanho) <= LIMITE_DIARIO) return true;
    auto falha = [&](int rc) { return std::unexpected(ErroDados::consulta(sqlite3_errmsg(db), rc)); };
    // Copies what no reader still needs, taking no lock that a writer waits on.
    int no_diario = 0, copiadas = 0;
    if (int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &no_diario, &copiadas);
        rc != SQLITE_OK && rc != SQLITE_BUSY)
        return falha(rc);
    if (copiadas < no_diario) return false;
    // Emptied only if nobody is on the log right now: with no wait, a reader
    // or a writer just makes this answer busy.
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db, ESPERA_MS);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return false;
    if (rc != SQLITE_OK) return falha(rc);
    return true;
}

Resultado<Banco> abrir_memoria_sem_dados(std::span<const std::uint8_t> esquema) {
    auto fabrica = [esquema] {
        auto c = Conexao::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        if (!c) return c;
        if (!esquema.empty()) {
            // SQLite owns (and may grow) its copy of the image.
            auto* copia = static_cast<unsigned char*>(sqlite3_malloc64(esquema.size()));
            if (!copia) return Resultado<Conexao>(std::unexpected(ErroDados::abrir("sem memória para o esquema")));
            std::memcpy(copia, esquema.data(), esquema.size());
            const auto n = static_cast<sqlite3_int64>(esquema.size());
            if (int rc = sqlite3_deserialize(c->bruto(), "main", copia, n, n,
                                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
                rc != SQLITE_OK)
                return Resultado<Conexao>(std::unexpected(ErroDados::abrir(sqlite3_errstr(rc), rc)));
        }
        if (auto r = c->executar_script("PRAGMA foreign_keys = ON"); !r)
            return Resultado<Conexao>(std::unexpected(ErroDados::abrir(r.error())));
        return c;
    };
    // One connection for the life of the process: the in-memory database ends with it.
    LimitesPool limites{.maximo = 1,
                        .espera = std::chrono::seconds(30),
                        .ociosa = std::chrono::milliseconds(0),
                        .vida = std::chrono::milliseconds(0)};
    auto pool = std::make_shared<Pool>(fabrica, limites);
    if (auto r = pool->abrir_primeira(); !r) return std::unexpected(ErroDados::abrir(r.error()));
    return migrar_e_montar(std::move(pool));
}

Resultado<Banco> abrir_demonstracao(std::span<const std::uint8_t> esquema) {
    auto banco = abrir_memoria_sem_dados(esquema);
    if (!banco) return banco;
    if (auto r = semear_demonstracao(*banco); !r) return std::unexpected(r.error());
    return banco;
}

}  // namespace balcora::dados
