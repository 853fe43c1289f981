#pragma once
// An application state over a migrated in-memory store, with a clock the
// test moves by hand, and helpers to open a session without paying for a login.
#include <boost/asio/io_context.hpp>

#include "app/autorizar.hpp"
#include "app/estado.hpp"
#include "dados/usuarios_apoio.hpp"

namespace balcora::teste {

// Named apart from the shell tests' clock: both headers end up in one test program.
class RelogioDosUsuarios : public app::Relogio {
public:
    std::chrono::steady_clock::time_point monotonico() const override { return agora; }
    void avancar(std::chrono::seconds s) { agora += s; }
    std::chrono::steady_clock::time_point agora{std::chrono::hours(1000)};
};

struct EstadoDeTeste {
    boost::asio::io_context io;
    std::shared_ptr<RelogioDosUsuarios> relogio = std::make_shared<RelogioDosUsuarios>();
    app::Estado estado{io.get_executor()};

    EstadoDeTeste() {
        estado.computador = "CAIXA-1";
        estado.banco = *dados::abrir_memoria_sem_dados();
        estado.relogio = relogio;
    }

    // Puts a session for a user of that profile (default permissions) in the slot.
    void sessao(const std::string& login, app::Perfil perfil,
                std::optional<std::vector<app::Permissao>> lista = std::nullopt) {
        auto p = app::permissoes_do_usuario(perfil, lista);
        (void)estado.sessao_equipe.trocar(
            app::SessaoEquipe{std::nullopt, login, "Nome de " + login, p, perfil, relogio->agora});
    }
    void papel(app::Papel p) {
        (void)estado.estado_rede->com([&](app::EstadoRede& r) { r.papel = static_cast<std::uint8_t>(p); });
    }
    std::string texto(const std::string& consulta) {
        auto c = estado.banco.pool->emprestar();
        auto st = (*c)->preparar(consulta);
        return st && *st->passo() ? st->texto(0) : std::string{};
    }
};

// The answer's sentence, or "ok:" followed by the result's JSON.
template <class R>
std::string resultado(const R& r) {
    if (!r) return r.error();
    if constexpr (requires { r->dump(); }) return "ok:" + r->dump();
    else return "ok";
}

}  // namespace balcora::teste
