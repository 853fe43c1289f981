#pragma once
// Opening the store database: the file in normal mode, or a private in-memory
// database in demonstration mode.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>

#include "dados/pool.hpp"

namespace balcora::dados {

using ChaveSelo = std::array<std::uint8_t, 32>;

// The users' seal key, filled only by the start-up seal check.
class SlotChaveSelo {
public:
    std::optional<ChaveSelo> ler() const {
        std::shared_lock lk(m_);
        return chave_;
    }
    void gravar(std::optional<ChaveSelo> chave) {
        std::unique_lock lk(m_);
        chave_ = chave;
    }

private:
    mutable std::shared_mutex m_;
    std::optional<ChaveSelo> chave_;
};

// The database handle kept by the application state for the life of the process.
struct Banco {
    std::shared_ptr<Pool> pool;
    std::shared_ptr<SlotChaveSelo> chave_selo;
};

// Opens (creating when missing) the file, checks one connection and migrates.
Resultado<Banco> abrir_banco(const std::string& caminho);
// The in-memory database, migrated and seeded with the fictitious store.
// `esquema`, when given, is the image of the empty database already migrated
// (made once per build, see esquema_demonstracao.hpp): the start then only
// checks the migration records instead of running every migration.
Resultado<Banco> abrir_demonstracao(std::span<const std::uint8_t> esquema = {});
// Same, without the seed (for tests of the schema and of the seed itself).
Resultado<Banco> abrir_memoria_sem_dados(std::span<const std::uint8_t> esquema = {});

}  // namespace balcora::dados
