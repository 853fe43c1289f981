#pragma once
// The staff session of this computer as the application state keeps it, the
// copy the guard hands to a command, and the outcome of the start-up seal
// check. The users' area owns their rules; these are only the shapes that the
// application state stores.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/permissao.hpp"

namespace balcora::app {

// What the guard gives a command: the session without its activity time.
struct CopiaSessao {
    std::optional<std::int64_t> vendedor_id;
    std::string login;
    std::string nome;
    std::vector<Permissao> permissoes;
    Perfil perfil = Perfil::operador;
};

// The session itself: the copy's fields plus the moment of the last activity.
struct SessaoEquipe : CopiaSessao {
    // Monotonic clock only: changing the computer's date neither ends nor prolongs a session.
    std::chrono::steady_clock::time_point ultima_atividade{};

    CopiaSessao copia() const { return static_cast<const CopiaSessao&>(*this); }
};

struct SituacaoSelo {
    enum class Tipo : std::uint8_t { intacto, falhou, violados };
    Tipo tipo = Tipo::intacto;
    std::vector<std::int64_t> violados;  // ids of the users whose seal failed (Tipo::violados)
};

}  // namespace balcora::app
